// "log.txt" in the install folder: the answer of the last AT request sent
// over MBIM.
#pragma once

#include <cstdio>
#include <string>

// Empties the file, creating it when missing.
void ClearMbimResponseLog();
// Its native path.
std::string MbimResponseLogPath();
// Opens it with a fopen mode; null when it cannot be opened.
std::FILE* OpenMbimResponseLog(const char* mode);
