// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM: the serial ports whose
// devices have started, computed from the device table on every read.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "setupapi_device_row.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace win32::devices {

std::vector<registry::Value> SerialCommValues() {
  std::vector<registry::Value> values;
  // Each port's value is named after its driver service and its ordinal
  // among that service's ports, which keeps the names unique per row.
  std::map<std::string, int> ordinals;
  for (const DeviceRow& row : detail::LoadCleanTable().devices) {
    if (!detail::Started(row)) continue;
    const std::string port = detail::PortNameOf(row);
    if (port.empty()) continue;
    const std::string service = row.service.empty() ? "Serial" : row.service;
    char ordinal[16];
    std::snprintf(ordinal, sizeof ordinal, "%03d", ordinals[service]++);
    values.push_back(registry::Value::String("\\Device\\" + service + ordinal, port));
  }
  return values;
}

void RegisterSerialCommKey() {
  static std::once_flag once;
  std::call_once(once, [] {
    registry::RegisterVirtualKey(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", SerialCommValues);
  });
}

namespace {

// Programs open the key before they make any device call, so it is made
// known when the program starts.
[[maybe_unused]] const bool kSerialCommRegistered = (RegisterSerialCommKey(), true);

}  // namespace

}  // namespace win32::devices
