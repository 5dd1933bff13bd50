// The service's install folder: the built-in "C:\Program Files\Arven\Palvenor\"
// until InitInstallDir takes the folder of the running program file.
#pragma once

#include <string>

#include "win32/types.h"

extern wchar_t g_installDir[260];

// Copies the folder into the buffer (cut to size - 1 characters).
void GetInstallDir(wchar_t* buffer, DWORD size);
std::wstring InstallDir();
// The program file's folder: its full path in lower case (the host finds
// names whatever their case), cut before
// "\palvenorservice.exe", or at its last backslash when the file bears
// another name (as it does on Linux, without ".exe").
void InitInstallDir();
// A file under the install folder ("\log.txt", "\Config\config.ini") as a
// native path.
std::string InstallPath(const std::wstring& relative);
