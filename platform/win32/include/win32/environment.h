// Environment variables of the process. Names are case-insensitive, as on
// Windows; narrow text is UTF-8.
#pragma once

#include "win32/types.h"

// Returns the value's length when it fits (terminator excluded), else the size
// needed (terminator included); 0 with ERROR_ENVVAR_NOT_FOUND when unset.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
inline DWORD GetEnvironmentVariable(LPCWSTR name, LPWSTR buffer, DWORD size) {
  return GetEnvironmentVariableW(name, buffer, size);
}
// A null value removes the variable.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
inline BOOL SetEnvironmentVariable(LPCWSTR name, LPCWSTR value) { return SetEnvironmentVariableW(name, value); }

// Replaces each %NAME% by the variable's value; unknown names and a lone "%"
// stay as written. Returns the size needed, terminator included; the text is
// written only when it fits.
DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size);
DWORD ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size);
inline DWORD ExpandEnvironmentStrings(LPCWSTR src, LPWSTR dst, DWORD size) {
  return ExpandEnvironmentStringsW(src, dst, size);
}
