// What the service asks the Configuration Manager about the module's
// devices: whether an interface of a class whose path holds a hardware id is
// registered (and its path), and the driver version, friendly name or problem
// number of the interface's device node. And the device monitor that keeps
// the device table current from the Configuration Manager's notifications,
// and the power and screen notifications. Static operations only.
#pragma once

#include "service/DeviceTable.h"
#include "win32/cfgmgr.h"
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
  // goes into `out` (260 characters). Otherwise 0 and `out` is untouched. A
  // path of 260 characters or more does not fit and counts as not found.
  static int SetDeviceInterfaceId(wchar_t* out, GUID classGuid, const wchar_t* hwId, DWORD flags);
  // 1 when the property of the interface's device node was read (and copied
  // into `out`, 260 characters, when given), else 0.
  static int SetDeviceVersion(const wchar_t* interfacePath, wchar_t* out);
  static int SetDriverFriendlyName(const wchar_t* interfacePath, wchar_t* out);
  // 1 with the node's problem number (0 for a working device), else 0.
  static int GetDeviceProblemCode(const wchar_t* interfacePath, DWORD* problemCode);

  // Fills row `handle` (below 32) with its class, hardware id and name, looks
  // its device up and registers the row's notification: 1, or 0 when the
  // registration failed (the row is filled all the same) or the handle is
  // out of the table (nothing is filled).
  static int InitializeMonitor(DWORD handle, GUID classGuid, const wchar_t* hwId, const wchar_t* name);
  // The notification callback; the context is the row.
  static DWORD OnDeviceNotification(HCMNOTIFICATION notify, PVOID context, CM_NOTIFY_ACTION action,
                                    PCM_NOTIFY_EVENT_DATA eventData, DWORD eventDataSize);
  // An interface of the row's class came or went: the row follows when it
  // was the row's own device. A null row does nothing.
  static void OnDeviceInterfaceArrival(MonitoredDevice* row);
  static void OnDeviceInterfaceRemoval(MonitoredDevice* row);
  // Cancels every row's registration; returns once no callback runs any
  // more, so that the stop can go on to what the handlers use.
  static void CancelDeviceNotifications();
  // Asks for the device tree to be enumerated again from its root.
  static bool ScanForHardwareChanges();

  // Power and screen notifications (PowerNotifications.cpp): registered by
  // the start sequence, cancelled by the stop sequence; the callbacks run on
  // a thread of the platform.
  static void RegisterPowerNotification();
  static void RegisterScreenNotification();
  static void UnRegisterPowerNotification();
  static void UnRegisterScreenNotification();
  static ULONG PowerNotifyCallback(PVOID context, ULONG type, PVOID setting);
  static ULONG ScreenNotifyCallback(PVOID context, ULONG type, PVOID setting);
};

// Publishes the present debug ports as [DebugPortControl] PortStatus: "0"
// while the network adapter is absent, else the DebugPortMask in decimal.
void UpdatePortStatus();
// True as soon as the ADB port (row 5) is present, false after the time-out
// (at least 10 ms, in steps of 10 ms). Wakes when the port arrives.
bool WaitForAdbPort(DWORD timeoutMs);
