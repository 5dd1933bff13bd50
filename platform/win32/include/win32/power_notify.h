// Power notifications for callback recipients: the host's suspend and resume
// events (PBT_APM* types) and power-setting changes (PBT_POWERSETTINGCHANGE
// with a POWERBROADCAST_SETTING), raised from the host event channel's
// "power" and "display"/"setting" events (win32/power_events.h).
//
// Callbacks run on one thread of the layer, one at a time, in the order the
// events were posted. A registration gets the events posted after it was
// made. A registration for GUID_MONITOR_POWER_ON is first answered with the
// host's current display state, as Windows does. Unregistering returns once
// the registration's callback is not running any more (a call from inside
// the callback returns at once).
#pragma once

#include "win32/types.h"

struct HPOWERNOTIFY__;
using HPOWERNOTIFY = HPOWERNOTIFY__*;
using PHPOWERNOTIFY = HPOWERNOTIFY*;

// Only callback recipients are offered.
constexpr DWORD DEVICE_NOTIFY_CALLBACK = 0x00000002;

// Power event types.
constexpr ULONG PBT_APMSUSPEND = 0x0004;
constexpr ULONG PBT_APMSTANDBY = 0x0005;
constexpr ULONG PBT_APMRESUMESUSPEND = 0x0007;
constexpr ULONG PBT_APMRESUMESTANDBY = 0x0008;
constexpr ULONG PBT_APMRESUMEAUTOMATIC = 0x0012;
constexpr ULONG PBT_POWERSETTINGCHANGE = 0x8013;

// The display's power state: data 0 off, 1 on (2 dimmed on some machines).
inline constexpr GUID GUID_MONITOR_POWER_ON{
    0x02731015, 0x4510, 0x4526, {0x99, 0xE6, 0xE5, 0xA1, 0x7E, 0xBD, 0x1A, 0xEA}};

// (context, event type, setting): the setting is a POWERBROADCAST_SETTING for
// PBT_POWERSETTINGCHANGE and null otherwise; it lives for the call only.
using DEVICE_NOTIFY_CALLBACK_ROUTINE = ULONG(PVOID context, ULONG type, PVOID setting);
using PDEVICE_NOTIFY_CALLBACK_ROUTINE = DEVICE_NOTIFY_CALLBACK_ROUTINE*;

struct DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS {
  PDEVICE_NOTIFY_CALLBACK_ROUTINE Callback;
  PVOID Context;
};
using PDEVICE_NOTIFY_SUBSCRIBE_PARAMETERS = DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS*;

struct POWERBROADCAST_SETTING {
  GUID PowerSetting;
  DWORD DataLength;
  UCHAR Data[1];
};
using PPOWERBROADCAST_SETTING = POWERBROADCAST_SETTING*;

// `recipient` is a DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS (copied). ERROR_SUCCESS
// with the handle, or ERROR_INVALID_PARAMETER (other flags, no callback, no
// handle pointer).
DWORD PowerRegisterSuspendResumeNotification(DWORD flags, HANDLE recipient, PHPOWERNOTIFY registrationHandle);
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle that is not registered
// (one unregistered already, say).
DWORD PowerUnregisterSuspendResumeNotification(HPOWERNOTIFY registrationHandle);

// The changes of one power setting. Null with the last error set on failure.
HPOWERNOTIFY RegisterPowerSettingNotification(HANDLE recipient, const GUID* powerSettingGuid, DWORD flags);
// FALSE with ERROR_INVALID_HANDLE for a handle that is not registered.
BOOL UnregisterPowerSettingNotification(HPOWERNOTIFY handle);
