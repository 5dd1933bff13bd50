// The read table's rows (texts in dB, antenna cells in the order 0, 2, 1, 3)
// back in the module's terms: SAR table rows in 1/8 dB, the checks of what
// the user typed, the single-row command, the offset of the auto offset, and
// the file rows shown as read-table rows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "controls/QV_EditListExRow.h"
#include "mfc/cstring.h"
#include "module_info/sar/SarTableRow.h"
#include "module_info/sar/SarTextTools.h"

// The mask of a band name for a RAT name (HPUE and WCDMA short names taken
// back on the extended firmware); empty when no table gives one.
CStringW SarBandNameToMask(const CStringW& band, const CStringW& rat, bool ext);

// Whether a cell reads wholly as a non-negative decimal number ("23", "23.5").
bool IsSarNumberText(const CStringW& cell);

// Converts the rows; false at the first bad value, with `message` telling
// which (rows converted so far stay in `out`).
bool ReadRowsToSarTableRows(const std::vector<QV_EditListExRow>& rows, std::vector<SarTableRow>& out, bool ext,
                            CStringW* message = nullptr);

// Whether a row may be written; else `message` says why.
bool CheckReadRowValues(const QV_EditListExRow& row, CStringW& message);

// The AT+BODYSARCFG= command of one checked row.
CStringW BuildRowSetCommand(const QV_EditListExRow& row, bool ext);

// Lowers a value in 1/8 dB by the offset's whole dB (either sign), shown in
// dB: at least 8.0 and at most limit / 8. False when a bound was hit.
bool ApplySarOffset(CStringW& value, const CStringW& offset, int limit);

// Rows of a table file as the read table shows them.
std::vector<QV_EditListExRow> FileRowsToReadRows(const std::vector<SarTableRow>& rows, bool ext);

// Fills the read table's EN-DC rows from its single-RAT rows, lowered by the
// offset in dB.
void AutoOffsetRows(std::vector<QV_EditListExRow>& rows, const CStringW& offset);

// The default values of one row of the module's default table, under the
// keys the default-value map uses.
void AddDefaultRow(std::map<CStringW, CStringW>& values, bool twoBand, SarTableRow row, bool ext);
