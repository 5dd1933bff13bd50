// taskkill stand-in, limited to the processes of its own host root (those
// whose environment names the same root); nothing outside it is ever
// touched:
//   taskkill /F /IM IMAGE       every process of that program ("netsh.exe"
//                               or "netsh", letter case ignored)
//   taskkill /F /T /PID N       that process and its children
// Prints "SUCCESS: ..." per process, or "ERROR: The process ... not found."
// and exits 128.
#pragma once

#include <string>
#include <vector>

namespace taskkill {

int RunTaskkill(const std::vector<std::string>& args);

}  // namespace taskkill
