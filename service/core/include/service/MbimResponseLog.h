// "log.txt" in the install folder: the answer of the last AT request sent
// over MBIM.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Empties the file, creating it when missing.
void ClearMbimResponseLog();
// Its native path.
std::string MbimResponseLogPath();
// Opens it with a fopen mode; null when it cannot be opened.
std::FILE* OpenMbimResponseLog(const char* mode);
// Appends the bytes at its end (creating it when missing); false when it
// cannot be opened or written.
bool AppendToMbimResponseLog(const unsigned char* data, std::size_t size);
