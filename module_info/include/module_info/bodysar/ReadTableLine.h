// The read table's text form: the module's AT+BODYSARCFG? lines become rows of
// the body SAR read table, one text line per row ("cell,cell,...;"), where a
// cell is the shown text followed by its tooltip ("23.0@Please add/reduce
// ..."), and the antenna cells run in the order 0, 2, 1, 3. On the extended
// firmware rows carry the target power texts, HPUE bands are named so and
// get a second, normal-power row.
#pragma once

#include <vector>

#include "controls/QV_EditListExRow.h"
#include "mfc/cstring.h"
#include "module_info/sar/SarTextTools.h"

inline constexpr const wchar_t* kSarValueTip = L"Please add/reduce by 0.5dBm per unit for the power edit";

// The band name of a mask for a RAT text holding "WCDMA", "LTE" or "NR";
// empty when no table holds it.
CStringW SarBandMaskToName(const CStringW& mask, const CStringW& rat, bool extFirmware);

// The text of the rows the reply lines (prefix already dropped) give.
CStringW ReadTableText(const std::vector<CStringW>& lines, bool extFirmware);

// The band names (texts 2 and 14) of an AT+BODYSARCFG= command.
void ParseSarCfgCommand(const CStringW& command, QV_EditListExRow& row);

// The rows of a read-table text, as the read table shows them.
std::vector<QV_EditListExRow> ReadTableRows(const CStringW& text, bool extFirmware);
