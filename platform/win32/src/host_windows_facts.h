// The Windows facts a host root's registry takes from the Linux machine it
// runs on, the first time the root's registry is used: the BIOS and board of
// the DMI tables and the system's release and kernel as the Windows version.
#pragma once

#include <string>
#include <vector>

#include "win32/registry.h"

namespace win32::host::detail {

struct WindowsFact {
  std::string keyPath;  // under HKEY_LOCAL_MACHINE
  win32::registry::Value value;
};

// The values whose sources could be read, in the order they are written.
// A missing or unreadable source leaves its value out.
std::vector<WindowsFact> ReadWindowsFacts();

// The first number after the kernel release's first "-" (0 without one).
unsigned KernelUpdateNumber(const std::string& release);

}  // namespace win32::host::detail
