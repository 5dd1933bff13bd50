// Where a profile file lives on the host, and the locked read-modify-write
// cycle that every profile write goes through.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ini_document.h"
#include "win32/types.h"

namespace win32::detail {

// The native path of a profile file named as Windows names it: a bare file
// name (no folder) is in the Windows folder, C:\Windows; anything else maps
// through the host's path mapping.
std::string ProfilePath(std::string_view windowsName);

// The file's content now; nullopt when it cannot be read (missing included).
std::optional<IniDocument> LoadProfile(const std::string& nativePath);

// Reads the file (a missing file is an empty document), applies `edit` and,
// when it reports a change, replaces the file atomically. The cycle runs under
// this process's lock of the folder and an flock of the folder (waited for at
// most a second), so concurrent writers in this and other processes never
// lose each other's keys, and a writer never waits on another folder's. Returns
// ERROR_SUCCESS or the Win32 error of the failure; a file that exists but
// cannot be read is never overwritten.
DWORD EditProfile(const std::string& nativePath, const std::function<bool(IniDocument&)>& edit);

}  // namespace win32::detail
