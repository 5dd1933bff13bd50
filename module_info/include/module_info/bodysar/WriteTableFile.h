// The body SAR write table's own XML file: a fixed head, one "data" element
// per row (tech, power, band), a fixed tail.
#pragma once

#include <vector>

#include "controls/QV_ListRow.h"
#include "mfc/cstring.h"

// Writes the rows to the file at `path` (a Windows path of the host) through
// a temporary file renamed over it; false (and `error` set) when there is no
// row or the file cannot be written.
bool WriteTableXmlFile(const CStringW& path, const std::vector<QV_ListRow>& rows, CStringW& error);

// The file's bytes for the rows.
std::string WriteTableXmlBytes(const std::vector<QV_ListRow>& rows);
