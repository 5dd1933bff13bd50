// The Windows-form text of a native path, for results that the system's code
// takes apart at backslashes (module file name, current folder).
#pragma once

#include <filesystem>
#include <string>

#include "win32/types.h"

namespace win32::detail {

// "C:\..." for a path under a drive folder of the host root. Any other path
// keeps its leading "/" and has backslashes after it ("/opt\app\Orvessa"):
// cutting it at the last backslash still gives its folder, and the host's path
// mapping takes it back to the same native place.
std::wstring WindowsPathText(const std::filesystem::path& native);

// Copies `text` into a caller buffer of `size` characters the way the
// Windows path queries do: returns the length when it fits, else the size
// needed including the terminator (the buffer is left alone).
DWORD CopyToBuffer(const std::wstring& text, wchar_t* buffer, DWORD size);

}  // namespace win32::detail
