// Profile (INI) files with the Windows profile functions' behaviour, on real
// files under the host root.
//
// - The file name goes through the host's path mapping; a bare name without a
//   folder is in the Windows folder (C:\Windows\<name>), a null name is
//   "win.ini" there.
// - Sections and keys ignore ASCII letter case; the first matching section
//   and key win. Blanks around keys and values are ignored, and one pair of
//   enclosing quotes ('...' or "...") around a value is removed on reading.
// - A missing file, section or key reads as the default (a null default is
//   ""; blanks at the end of the default are dropped). A line without "=" in
//   a section counts as a key without a value: it is listed, and reading it
//   gives the default.
// - Reads copy at most nSize - 1 characters and a terminating zero; when the
//   value is cut the result is nSize - 1. The list forms (null section: all
//   section names; null key: all keys of a section; a section's entries)
//   give zero-terminated strings followed by one more zero; when the list is
//   cut the result is nSize - 2.
// - Writes create the file and the section when needed and change the file
//   in place: other lines (comments, blank lines, lines without "=") keep
//   their text and order. A null value deletes the key, a null key deletes
//   the section. Sections, keys and values that hold a line break (and keys
//   holding "=" or starting with "[" or ";", sections holding "]") are
//   refused with ERROR_INVALID_PARAMETER, since they would change the file's
//   structure.
// - Files may be UTF-8 (with or without BOM) or UTF-16LE with BOM and are
//   written back in the encoding found; a new file is UTF-8 without BOM with
//   CRLF line ends. Wide functions convert through UTF-8.
// - Every write is a locked read-modify-write (this process's lock of the
//   file's folder and an flock of the folder) that replaces the file
//   atomically, so writers in several threads and processes lose nothing and
//   a reader never sees half a file. Another process's flock is waited for at
//   most a second; past that the write fails with ERROR_SHARING_VIOLATION.
//   Writers of different folders never wait for each other.
// - Files are opened without blocking and only a regular file is read: a
//   FIFO, device, socket or folder at the name reads as a missing file and
//   is never written (ERROR_ACCESS_DENIED). A symbolic link at the name is
//   followed for reading, but a write refuses it (ERROR_ACCESS_DENIED), so
//   no write ever reaches the file a link names.
#pragma once

#include "win32/types.h"

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// The leading decimal number of the value (a sign allowed; saturated at the
// int range); the default when the key is missing or the value has no
// leading number. A negative number comes back as its UINT image.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Every entry of the section as "key=value" (a key without "=" alone).
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

// Replaces the section's body with the given lines (zero-terminated strings
// followed by one more zero); a null list deletes the section.
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName);
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);

inline DWORD GetPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                                     LPCWSTR fileName) {
  return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  return GetPrivateProfileIntW(section, key, defaultValue, fileName);
}
inline BOOL WritePrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  return WritePrivateProfileStringW(section, key, value, fileName);
}
inline DWORD GetPrivateProfileSection(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  return GetPrivateProfileSectionW(section, buffer, size, fileName);
}
inline DWORD GetPrivateProfileSectionNames(LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  return GetPrivateProfileSectionNamesW(buffer, size, fileName);
}
inline BOOL WritePrivateProfileSection(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
  return WritePrivateProfileSectionW(section, lines, fileName);
}
