// CreateFile's openers for serial ports: "COMn" and "\\.\COMn", and the
// device-interface paths of the port rows of the device table.
#pragma once

#include <memory>

#include "tty_device.h"

namespace serial::detail {

// The tty of COM<comNumber>; null with the last error set
// (ERROR_FILE_NOT_FOUND when the table has no present row for it).
std::shared_ptr<TtyDevice> OpenComPort(int comNumber);

// Registers the openers once; runs when the program starts.
void EnsureDeviceOpeners();

}  // namespace serial::detail

// Referenced by the link options of the `serial` library so that this
// object file, and with it the registration, is in every program using it.
extern "C" void orvessa_serial_device_openers();
