// What the service asks the Configuration Manager about the module's
// devices: whether an interface of a class whose path holds a hardware id is
// registered (and its path), and the driver version, friendly name or problem
// number of the interface's device node. Static operations only.
#pragma once

#include "win32/types.h"

// Device-interface classes of the module's functions.
inline constexpr GUID kModulePortInterfaceClass{
    0x0fbc87d3, 0x225c, 0x4db1, {0xb3, 0xb8, 0x73, 0xc4, 0x76, 0x63, 0x88, 0x75}};
inline constexpr GUID kGnssInterfaceClass{
    0x3336e5e4, 0x018a, 0x4669, {0x84, 0xc5, 0xbd, 0x05, 0xf3, 0xbd, 0x36, 0x8b}};
inline constexpr GUID kNetInterfaceClass{
    0xcac88484, 0x7515, 0x4c03, {0x82, 0xe6, 0x71, 0xa8, 0x7a, 0xba, 0xc3, 0x61}};

class DeviceMonitor {
 public:
  DeviceMonitor() = delete;

  // 1 when an interface of `classGuid` whose path holds `hwId` (case
  // included) is listed under `flags` (0 present devices, 1 all); its path
  // goes into `out` (260 characters). Otherwise 0 and `out` is untouched.
  static int SetDeviceInterfaceId(wchar_t* out, GUID classGuid, const wchar_t* hwId, DWORD flags);
  // 1 when the property of the interface's device node was read (and copied
  // into `out`, 260 characters, when given), else 0.
  static int SetDeviceVersion(const wchar_t* interfacePath, wchar_t* out);
  static int SetDriverFriendlyName(const wchar_t* interfacePath, wchar_t* out);
  // 1 with the node's problem number (0 for a working device), else 0.
  static int GetDeviceProblemCode(const wchar_t* interfacePath, DWORD* problemCode);
};
