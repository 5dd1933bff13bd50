// The module's SAR table lines (the shape of AT+BODYSARCFG: RAT code, quoted
// band mask, antenna bitmap and one value per set antenna, and for an EN-DC
// line the NR band the same way) turned into rows; the process-wide map of
// the module's default values; and the complementary value an export writes
// beside every antenna value (default minus value).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mfc/cstring.h"
#include "module_info/sar/SarTableRow.h"

// Fills the freshly reset row from the comma fields of one line; false (and
// the row unusable) when the line is short or names no band.
bool SarReplyFieldsToRow(const std::vector<std::string>& fields, SarTableRow& row);

// Replaces the process-wide default-value map with a copy of `values`.
bool LoadSarDefaultValueMap(const std::map<CStringW, CStringW>& values);

// The keys of the default-value map (k: antenna 0 to 3 of band 1, 4 to 7 of
// band 2).
std::string SarDefaultKeySingle(const SarTableRow& row, int k);
std::string SarDefaultKeyEndcBand1(const SarTableRow& row, int k);
std::string SarDefaultKeyEndcBand2(const SarTableRow& row, int k);

// The default value minus the antenna value, or "NA" when the default is
// missing or below the value.
std::string GetComplementaryValue(const std::string& value, int index, const SarTableRow& row);

// The complementary value as a single-band row of Band30, N30, N77 (+8) or
// Band48, N48 (+16) writes it; other rows keep it.
std::string AdjustComplementaryValue(const std::string& value, const SarTableRow& row);
