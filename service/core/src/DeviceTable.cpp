/*
 * Keeps the shared table of device rows and copies a row's four texts in or out as one unit under
 * the table lock.
 */
#include "service/DeviceTable.h"

#include <cwchar>

MonitoredDevice g_monitoredDevices[kDeviceTableSize];
std::recursive_mutex g_csDeviceMonitor;

namespace {

// A null text leaves the field as it was. A longer one is cut to N - 1 characters, and the last
// element is set to zero because wcsncpy adds no terminator when it cuts.
template <std::size_t N>
void Put(wchar_t (&field)[N], const wchar_t* text) {
  if (!text) return;
  std::wcsncpy(field, text, N - 1);
  field[N - 1] = 0;
}

}  // namespace

DeviceRowTexts CopyRowTexts(int row) {
  if (row < 0 || row >= kDeviceTableSize) return {};
  std::lock_guard<std::recursive_mutex> lock(g_csDeviceMonitor);
  const MonitoredDevice& d = g_monitoredDevices[row];
  return {d.name, d.InterfaceId, d.driverVersion, d.friendlyName};
}

void SetRowTexts(int row, const wchar_t* name, const wchar_t* interfaceId, const wchar_t* driverVersion,
                 const wchar_t* friendlyName) {
  if (row < 0 || row >= kDeviceTableSize) return;
  std::lock_guard<std::recursive_mutex> lock(g_csDeviceMonitor);
  MonitoredDevice& d = g_monitoredDevices[row];
  Put(d.name, name);
  Put(d.InterfaceId, interfaceId);
  Put(d.driverVersion, driverVersion);
  Put(d.friendlyName, friendlyName);
}
