// File calls of the profile assistant on the Windows-form paths its caller
// hands it ("C:\..." under the host root, or a native path): append, read,
// size, rename and remove, each on the mapped native path. Files are never
// followed through a symbolic link, and a FIFO or device is never opened.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens for appending ("at") or for writing from empty ("wt"); null on failure.
FILE* lpaFileOpenWrite(const char* windowsPath, bool truncate);
// Opens a regular file for reading text; null when missing or not a regular file.
FILE* lpaFileOpenRead(const char* windowsPath);
// The size of a regular file, or -1.
std::int64_t lpaFileSize(const char* windowsPath);
bool lpaFileExists(const char* windowsPath);
// 0 on success, else the errno value.
int lpaFileRename(const char* fromWindowsPath, const char* toWindowsPath);
void lpaFileRemove(const char* windowsPath);
