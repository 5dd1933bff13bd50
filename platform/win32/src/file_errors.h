// Turning errno values of file operations into the Win32 codes Windows gives
// for the same failure.
#pragma once

#include <string>

#include "win32/types.h"

namespace win32::detail {

// The Win32 code for `err` from an operation on `nativePath`. A missing entry
// is ERROR_FILE_NOT_FOUND when its folder exists and ERROR_PATH_NOT_FOUND
// when the folder is missing too.
DWORD Win32ErrorFromErrno(int err, const std::string& nativePath = {});

// Sets the thread's last error from `err` and returns FALSE.
BOOL FailWithErrno(int err, const std::string& nativePath = {});
BOOL FailWith(DWORD win32Error);

}  // namespace win32::detail
