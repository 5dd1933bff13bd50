// The MBIM side of the module's network-adapter row: the interface of the
// MBIM endpoint class whose node is the device's pty, the net-adapter control
// interface that takes the reset requests, and the adapter's interface id.
#pragma once

#include <string>

#include "win32/device_table.h"

namespace sim {

// The Mobile Broadband interface id the module's adapter reports.
inline constexpr const char* kMbimInterfaceId = "{3F2B7C1E-8A4D-4B6E-9C05-71D2E8A4B390}";

// Adds the two interfaces (the endpoint's with `node`, empty while the
// device is closed, in which case the endpoint interface is left out).
win32::devices::DeviceRow WithMbimInterfaces(win32::devices::DeviceRow row, const std::string& node);

}  // namespace sim
