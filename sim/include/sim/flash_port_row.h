// The module's flash port, the one port of a module in download mode: a
// port function under its own USB id with an interface of the module-port
// class. The simulated module runs normally, so the row is there only while
// a test orders it ("restore flash"), without a tty, or while the module is
// in download mode, with the tty of its flash port.
#pragma once

#include <string>

#include "win32/device_table.h"

namespace sim {

inline constexpr int kFlashPortCom = 28;

win32::devices::DeviceRow MakeFlashPortRow(const std::string& tty = "");

}  // namespace sim
