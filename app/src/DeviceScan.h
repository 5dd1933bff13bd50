// One pass over the present devices, reading each instance id (upper-cased)
// and friendly name into buffers of 260 characters.
#pragma once

#include <functional>

#include "mfc/cstring.h"

namespace device_scan {

struct Device {
  CStringW upperId;
  CStringW friendlyName;
};

enum class ScanResult { kDone, kStopped, kListFailed, kIdFailed };

// Calls `visit` for each device in enumeration order until it returns false.
ScanResult ForEachPresentDevice(const std::function<bool(const Device&)>& visit);

}  // namespace device_scan
