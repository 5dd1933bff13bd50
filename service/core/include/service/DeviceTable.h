// The device table: 32 rows, of which the service fills rows 0 to 10 with the
// module's functions that the device monitor keeps. A row's present flag and
// problem number are atomic, read anywhere without the lock; its texts
// change under g_csDeviceMonitor and readers on other threads copy them out
// whole under it (CopyRowTexts). The lock is re-entrant, as the handlers
// that hold it call parts that read rows.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "win32/cfgmgr.h"
#include "win32/types.h"

inline constexpr int kDeviceTableSize = 32;
inline constexpr int kDeviceRows = 11;  // the rows the service fills
inline constexpr std::size_t kDeviceTextChars = 260;

struct MonitoredDevice {
  std::atomic<bool> filled{false};
  std::atomic<int> DeviceState{0};
  std::atomic<DWORD> ProblemCode{0};
  // Set when the row is filled, before its notification is registered.
  DWORD handle = 0;
  GUID classGuid{};
  std::wstring HwId;
  HCMNOTIFICATION notification = nullptr;
  wchar_t name[64] = {};
  wchar_t InterfaceId[kDeviceTextChars] = {};
  wchar_t driverVersion[kDeviceTextChars] = {};
  wchar_t friendlyName[kDeviceTextChars] = {};
};

extern MonitoredDevice g_monitoredDevices[kDeviceTableSize];
extern std::recursive_mutex g_csDeviceMonitor;

struct DeviceRowTexts {
  std::wstring name, InterfaceId, driverVersion, friendlyName;
};
DeviceRowTexts CopyRowTexts(int row);

// Sets a row's texts under the lock (a null text leaves its field).
void SetRowTexts(int row, const wchar_t* name, const wchar_t* interfaceId, const wchar_t* driverVersion,
                 const wchar_t* friendlyName);
