// Version resources of files: the VS_VERSIONINFO block of a PE file's
// RT_VERSION resource, or of the ".rsrc_version" section that the project's
// own shared objects may carry. A bare file name is found as LoadLibrary
// finds it. A file without either fails with ERROR_RESOURCE_TYPE_NOT_FOUND.
#pragma once

#include <string>

#include "win32/types.h"

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// The size of the file's version block, or 0 with the last error set.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies the block into `data` as the size call measured it (a smaller
// buffer takes a front part of the block, cut to itself).
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
// A value of the block: "\" the fixed file information,
// "\VarFileInfo\Translation" the language and code-page pairs,
// "\StringFileInfo\llllcccc\Name" a text (its length in characters with the
// terminating zero). Keys compare without regard to letter case.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

namespace win32 {

// The version block found in the bytes of a file (a PE image or an ELF
// shared object), empty when there is none. Bounded by the bytes given.
std::string VersionBlockOf(const std::string& fileBytes);

}  // namespace win32
