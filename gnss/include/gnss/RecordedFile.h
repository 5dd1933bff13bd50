// Opening the files of the NMEA tools. The recorded file is chosen by the
// user, so it is taken only when it is a regular file, and opening it never
// waits (a FIFO or a device is refused at once). The KML and CEP outputs are
// created or replaced, never through a symbolic link.
#pragma once

#include <cstdio>
#include <string>

// The recorded file for reading, or null when it is missing, cannot be read
// or is not a regular file.
std::FILE* OpenRecordedFile(const std::wstring& windowsPath);

// The output file, emptied, or null when it cannot be created or its name is
// a symbolic link or anything but a regular file.
std::FILE* CreateToolOutput(const std::wstring& windowsPath);
