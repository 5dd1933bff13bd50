// Libraries loaded at run time and their entries, by name or by ordinal.
#pragma once

#include "win32/cursor.h"  // MAKEINTRESOURCEA: an entry number in place of a name
#include "win32/types.h"

using FARPROC = INT_PTR (*)();

// Loads a library. A bare file name is looked for in the program folder, then
// in the host's C:\Windows\System32, then in the folder of the running
// executable; a name with a folder is
// taken as it is ("C:\..." under the host root). "Name.dll" is found as that
// file or as "libName.so" beside it. Loading the same file again returns the
// same handle and counts one more reference. Failure: null with
// ERROR_MOD_NOT_FOUND (no such file) or ERROR_BAD_EXE_FORMAT (not a library).
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryA(LPCSTR fileName);
inline HMODULE LoadLibrary(LPCWSTR fileName) { return LoadLibraryW(fileName); }

// The entry `procName` of a loaded library; a value below 0x10000
// (MAKEINTRESOURCEA(n)) names entry number n of the library's ordinal table.
// Failure: null with ERROR_PROC_NOT_FOUND (no such entry) or
// ERROR_MOD_NOT_FOUND (a handle that names no loaded library).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// Drops one reference; the library is unloaded with its last one. FALSE with
// ERROR_MOD_NOT_FOUND for a handle that names no loaded library.
BOOL FreeLibrary(HMODULE module);

namespace win32 {

// An entry from GetProcAddress as the function type it has.
template <class Fn>
Fn EntryAs(FARPROC entry) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(entry));
}

}  // namespace win32
