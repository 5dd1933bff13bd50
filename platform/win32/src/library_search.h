// Where a library name is found: a name with a folder as it stands under the
// host root; a bare name in the program's folder, then in the host's
// C:\Windows\System32, then beside the running executable. "Name.dll" is
// also found as "libName.so". Empty when it is nowhere.
#pragma once

#include <filesystem>
#include <string>

namespace win32::detail {

std::filesystem::path LocateLibrary(const std::string& name);

}  // namespace win32::detail
