// Where CreateProcess finds the program a command line names.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32::detail {

// The native path of the program `name` (see win32/process.h for the order of
// the search). Returns ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, or
// ERROR_ACCESS_DENIED when only a file that may not be run was found.
DWORD FindProgram(std::wstring_view name, std::string* nativePath);

}  // namespace win32::detail
