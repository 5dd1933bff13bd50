// The program's own module: its handle and its file's path.
#pragma once

#include "win32/types.h"

// A non-null stand-in handle for the program itself when `moduleName` is null;
// other modules are not known (null, ERROR_MOD_NOT_FOUND).
HMODULE GetModuleHandleW(LPCWSTR moduleName);
inline HMODULE GetModuleHandle(LPCWSTR moduleName) { return GetModuleHandleW(moduleName); }

// The program file's path: the program folder (win32::host::ProgramDir, which
// honours its override variable) and the executable's name; "C:\..." when it
// lies under the host root, otherwise the native path with its leading "/"
// and backslashes after it (so that cutting at the last backslash gives the
// folder, and the text maps back to the same place). Returns the length; when
// the buffer is too small the path is cut to size - 1 characters and ended,
// the result is `size` and the error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size) {
  return GetModuleFileNameW(module, fileName, size);
}
