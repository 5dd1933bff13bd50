// Words for a device node the user may not open: the node, "permission
// denied", and the group that owns it when that group may read and write it
// (on most machines "dialout" for serial and WWAN ports).
#pragma once

#include <string>

namespace win32::devices {

std::string NoPermissionText(const std::string& path);

}  // namespace win32::devices
