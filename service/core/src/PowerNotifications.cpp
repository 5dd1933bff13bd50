// The service's power and screen notifications: suspend, standby and resume
// set the power state (a suspend also stops the armed scenarios and the
// modem trace), and on machines with modern standby the display's state is
// followed. Every transition goes to the service log and the event recorder.
#include <atomic>
#include <cstring>

#include "service/DeviceMonitor.h"
#include "service/EventRecorder.h"
#include "service/ModernStandby.h"
#include "service/PowerState.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "win32/handles.h"
#include "win32/power_notify.h"
#include "win32/threads.h"

namespace {

std::atomic<HPOWERNOTIFY> g_hPowerNotify{nullptr};
std::atomic<HPOWERNOTIFY> g_hScreenNotify{nullptr};

struct PowerEventRow {
  ULONG type;
  DWORD powerState;
  const char* name;
};

const PowerEventRow kPowerEvents[] = {
    {PBT_APMSUSPEND, 1, "PBT_APMSUSPEND"},
    {PBT_APMSTANDBY, 1, "PBT_APMSTANDBY"},
    {PBT_APMRESUMESUSPEND, 0, "PBT_APMRESUMESUSPEND"},
    {PBT_APMRESUMESTANDBY, 0, "PBT_APMRESUMESTANDBY"},
    {PBT_APMRESUMEAUTOMATIC, 0, "PBT_APMRESUMEAUTOMATIC"},
};

DWORD WINAPI ModemTraceStopThread(LPVOID) {
  CallHook(Hooks().VyxModemTraceStopThread);
  return 0;
}

bool ModemTraceRunning() {
  const ServiceHooks& h = Hooks();
  return h.ModemTraceRunning && h.ModemTraceRunning();
}

// Stops every armed scenario and, while the modem trace runs, starts its
// stop on a thread of its own; the power state is already 1, so that stop
// leaves the modem's logging port on.
void SuspendActions() {
  const ServiceHooks& h = Hooks();
  CallHook(h.StopCellularMissingTimer);
  CallHook(h.StopSimLostTimer);
  CallHook(h.StopDisconnectTimer);
  CallHook(h.StopNoServiceTimer);
  CallHook(h.StopNIATimer);
  if (!ModemTraceRunning()) return;
  VyxLog("%s: STOP Modem trace thread start\n", "DeviceMonitor::PowerNotifyCallback");
  if (HANDLE t = CreateThread(nullptr, 0, ModemTraceStopThread, nullptr, 0, nullptr)) CloseHandle(t);
}

}  // namespace

void DeviceMonitor::RegisterPowerNotification() {
  VyxLog("%s...\n", "DeviceMonitor::RegisterPowerNotification");
  DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS params{&DeviceMonitor::PowerNotifyCallback, nullptr};
  HPOWERNOTIFY handle = nullptr;
  PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &params, &handle);
  g_hPowerNotify = handle;
}

void DeviceMonitor::RegisterScreenNotification() {
  g_dwScreenState = 2;
  if (!CheckModernStandbyCapability()) return;
  DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS params{&DeviceMonitor::ScreenNotifyCallback, nullptr};
  HPOWERNOTIFY handle = RegisterPowerSettingNotification(&params, &GUID_MONITOR_POWER_ON, DEVICE_NOTIFY_CALLBACK);
  g_hScreenNotify = handle;
  if (!handle) VyxLog("RegisterPowerSettingNotification FAILED!\n");
}

void DeviceMonitor::UnRegisterPowerNotification() {
  VyxLog("%s: ++\n", "DeviceMonitor::UnRegisterPowerNotification");
  if (HPOWERNOTIFY handle = g_hPowerNotify.exchange(nullptr)) PowerUnregisterSuspendResumeNotification(handle);
  VyxLog("%s: --\n", "DeviceMonitor::UnRegisterPowerNotification");
}

void DeviceMonitor::UnRegisterScreenNotification() {
  VyxLog("%s: ++\n", "DeviceMonitor::UnRegisterScreenNotification");
  if (HPOWERNOTIFY handle = g_hScreenNotify.exchange(nullptr)) UnregisterPowerSettingNotification(handle);
  VyxLog("%s: --\n", "DeviceMonitor::UnRegisterScreenNotification");
}

ULONG DeviceMonitor::PowerNotifyCallback(PVOID, ULONG type, PVOID) {
  for (const PowerEventRow& row : kPowerEvents) {
    if (row.type != type) continue;
    g_dwPowerState = row.powerState;
    VyxLog("\t PowerState changed: **** %s!\n", row.name);
    WriteHistoryLine("   PowerState changed: **** %s!\n", row.name);
    if (type == PBT_APMSUSPEND) SuspendActions();
    return 0;
  }
  return 0;
}

ULONG DeviceMonitor::ScreenNotifyCallback(PVOID, ULONG, PVOID setting) {
  const auto* s = static_cast<const POWERBROADCAST_SETTING*>(setting);
  // A record too short for its 32-bit value is not read past its end.
  if (!s || !(s->PowerSetting == GUID_MONITOR_POWER_ON) || s->DataLength < sizeof(DWORD)) return 0;
  DWORD value = 0;
  std::memcpy(&value, s->Data, sizeof value);
  const char* text = value == 0 ? "SCREEN OFF" : value == 1 ? "SCREEN ON" : "UNKNOWN SCREEN STATE";
  // Readers see only the three states, never the raw value.
  g_dwScreenState = value <= 1 ? value : 2;
  WriteHistoryLine("   ScreenState changed: **** %s\n", text);
  VyxLog("ScreenState changed: **** %s\n", text);
  return 0;
}
