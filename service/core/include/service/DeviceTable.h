// The device table: rows 0 to 10 of the module's functions that the device
// monitor keeps. A row's present flag and problem number are atomic, read
// anywhere without the lock; its texts change under g_csDeviceMonitor and
// readers on other threads copy them out whole under it (CopyRowTexts).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "win32/types.h"

inline constexpr int kDeviceRows = 11;
inline constexpr std::size_t kDeviceTextChars = 260;

struct MonitoredDevice {
  std::atomic<bool> filled{false};
  std::atomic<int> DeviceState{0};
  std::atomic<DWORD> ProblemCode{0};
  wchar_t name[64] = {};
  wchar_t InterfaceId[kDeviceTextChars] = {};
  wchar_t driverVersion[kDeviceTextChars] = {};
  wchar_t friendlyName[kDeviceTextChars] = {};
};

extern MonitoredDevice g_monitoredDevices[kDeviceRows];
extern std::mutex g_csDeviceMonitor;

struct DeviceRowTexts {
  std::wstring name, InterfaceId, driverVersion, friendlyName;
};
DeviceRowTexts CopyRowTexts(int row);

// Sets a row's texts under the lock (a null text leaves its field).
void SetRowTexts(int row, const wchar_t* name, const wchar_t* interfaceId, const wchar_t* driverVersion,
                 const wchar_t* friendlyName);
