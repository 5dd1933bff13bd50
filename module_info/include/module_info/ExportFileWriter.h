// Writing an export file the user asked for: the whole text at the Windows
// path given, replacing a regular file of that name, never through a
// symbolic link and never blocking on a FIFO or device of that name.
#pragma once

#include <string>

#include "mfc/cstring.h"

bool WriteExportFile(const CStringW& windowsPath, const std::string& text);

// The export file name "<folder>\<stem>_YYYYMMDDhhmmss.xml" for the local time.
CStringW TimestampedExportName(const CStringW& folder, const wchar_t* stem);
