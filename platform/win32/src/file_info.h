// What Windows tells about a file (attributes, times, size), read from the
// native file's status.
#pragma once

#include <string>

#include "win32/files.h"

namespace win32::detail {

// Fills `out` for a path (following links; a dangling link describes the link
// itself). Returns 0 or an errno value.
int QueryFileInfo(const std::string& nativePath, WIN32_FILE_ATTRIBUTE_DATA* out);
// The same for an open descriptor.
int QueryFileInfoFd(int fd, WIN32_FILE_ATTRIBUTE_DATA* out);

FILETIME ToFileTime(long long unixNanos);
long long FromFileTime(const FILETIME& ft);

}  // namespace win32::detail
