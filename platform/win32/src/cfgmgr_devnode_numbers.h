// Device-node numbers (DEVINST): each instance id gets one number for the
// life of the process, the first time it is named; the root node is 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/cfgmgr.h"

namespace win32::devices::detail {

constexpr DEVINST kRootDevInst = 1;
inline constexpr const char* kRootInstanceId = "HTREE\\ROOT\\0";

// Letter case of the id is ignored.
DEVINST DevInstFor(std::string_view instanceId);
// The id (as first named) behind a number, or nothing.
std::optional<std::string> InstanceIdFor(DEVINST devInst);

}  // namespace win32::devices::detail
