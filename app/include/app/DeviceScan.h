// One pass over the present devices, reading each instance id (upper-cased)
// and friendly name into buffers of 260 characters.
#pragma once

#include <functional>

#include "mfc/cstring.h"
#include "win32/setupapi.h"

namespace device_scan {

struct Device {
  CStringW upperId;
  CStringW friendlyName;
  // The "PortName" of the device's hardware key, upper-cased; empty when it
  // has none. Only during the visit.
  CStringW HardwarePortName() const;

  HDEVINFO set = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA* info = nullptr;
};

enum class ScanResult { kDone, kStopped, kListFailed, kIdFailed };

// Calls `visit` for each device in enumeration order until it returns false.
ScanResult ForEachPresentDevice(const std::function<bool(const Device&)>& visit);

}  // namespace device_scan
