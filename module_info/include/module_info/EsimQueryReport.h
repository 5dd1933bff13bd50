// The eSIM page's query report "QueryInfo.txt": the save time and eight
// labelled values, each line ended by CR LF, in the ANSI code page,
// rewritten whole on every save.
#pragma once

#include <array>

#include "mfc/cstring.h"
#include "win32/types.h"

inline constexpr int kEsimReportValues = 8;

// The report's text for these values (CR and LF taken out of each).
std::string EsimQueryReportText(const SYSTEMTIME& saved, const std::array<CStringW, kEsimReportValues>& values);
// Writes it to the Windows-form path; false when the file cannot be
// written whole.
bool WriteEsimQueryReport(const CStringW& path, const std::string& text);
