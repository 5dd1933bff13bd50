/*
 * Keeps the rows of g_monitoredDevices in step with the devices that Windows reports.
 * InitializeMonitor fills a row from a scan, then registers for its interface class with the row
 * itself as context. OnDeviceNotification passes a later event on only when it would change the
 * row's DeviceState; the arrival and removal handlers then scan again to learn whether it concerns
 * the row's hardware id. They update the row, wake waiters and run the hooks for the row's number,
 * all under g_csDeviceMonitor. CancelDeviceNotifications ends the registrations.
 */
#include "service/DeviceMonitor.h"

#include <cwchar>
#include <mutex>

#include "DeviceRowSignal.h"
#include "service/EventRecorder.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/YellowBang.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/threads.h"

namespace {

constexpr DWORD kNetAdapterRow = 1;
constexpr DWORD kMdLoggingRow = 3;
constexpr DWORD kGnssClassRow = 9;
constexpr DWORD kGnssPortRow = 10;

using Lock = std::lock_guard<std::recursive_mutex>;

// Copies at most N - 1 characters and always ends the field with a null; a longer text is cut, and
// a null pointer gives an empty field.
template <std::size_t N>
void Put(wchar_t (&field)[N], const wchar_t* text) {
  std::wcsncpy(field, text ? text : L"", N - 1);
  field[N - 1] = 0;
}

DWORD ModemTraceStopThread(LPVOID) {
  CallHook(Hooks().VyxModemTraceStopThread);
  return 0;
}

// The modem trace's start, handed to its worker when one is installed: the
// handler holds g_csDeviceMonitor, and the start may send MBIM commands.
void StartModemTrace() {
  const ServiceHooks& h = Hooks();
  if (h.QueueStartThreadModemTrace)
    h.QueueStartThreadModemTrace();
  else
    CallHook(h.StartThreadModemTrace);
}

// The modem trace ends on a thread of its own, not waited for, when it runs.
void StopModemTraceWhenRunning(const char* caller) {
  const ServiceHooks& h = Hooks();
  // Without a ModemTraceRunning hook the trace counts as not running, and no thread is started.
  if (!h.ModemTraceRunning || !h.ModemTraceRunning()) return;
  VyxLog("%s: STOP Modem trace thread created\n", caller);
  // Closing the handle does not end the thread, it only gives up this reference to it.
  if (HANDLE t = CreateThread(nullptr, 0, ModemTraceStopThread, nullptr, 0, nullptr)) CloseHandle(t);
}

}  // namespace

// Returns 0 for a handle outside the table or a failed registration. A missing device is no
// failure: the row is still filled, with DeviceState 0, and waits for an arrival.
int DeviceMonitor::InitializeMonitor(DWORD handle, GUID classGuid, const wchar_t* hwId, const wchar_t* name) {
  constexpr const char* kName = "DeviceMonitor::InitializeMonitor";
  if (handle >= static_cast<DWORD>(kDeviceTableSize)) {
    VyxLog("%s: handle %u is outside the device table\n", kName, static_cast<unsigned>(handle));
    return 0;
  }
  MonitoredDevice& row = g_monitoredDevices[handle];
  // A row filled again first ends its earlier registration.
  HCMNOTIFICATION earlier = nullptr;
  {
    // The old registration is taken out of the row under the lock but ended after it is released,
    // because unregistering waits for running callbacks and these take the same lock.
    Lock lock(g_csDeviceMonitor);
    earlier = row.notification;
    row.notification = nullptr;
  }
  if (earlier) CM_Unregister_Notification(earlier);

  std::wstring interfaceId;
  int state = 0;
  {
    Lock lock(g_csDeviceMonitor);
    row.handle = handle;
    row.classGuid = classGuid;
    row.HwId = hwId ? hwId : L"";
    Put(row.name, name);
    row.DeviceState = 0;
    wchar_t path[kDeviceTextChars] = {};
    // Looks for a present device first. Failing that, a search of all known interfaces can still
    // give the path and problem code of one that is not present, while DeviceState stays 0.
    if (SetDeviceInterfaceId(path, classGuid, row.HwId.c_str(), CM_GET_DEVICE_INTERFACE_LIST_PRESENT) == 1) {
      row.DeviceState = 1;
      Put(row.InterfaceId, path);
      SetDeviceVersion(path, row.driverVersion);
      SetDriverFriendlyName(path, row.friendlyName);
    } else if (SetDeviceInterfaceId(path, classGuid, row.HwId.c_str(), CM_GET_DEVICE_INTERFACE_LIST_ALL_DEVICES) ==
               1) {
      Put(row.InterfaceId, path);
      DWORD code = 0;
      if (GetDeviceProblemCode(path, &code) == 1) row.ProblemCode = code;
    }
    row.filled = true;
    interfaceId = row.InterfaceId;
    state = row.DeviceState;
  }

  CM_NOTIFY_FILTER filter{};
  filter.cbSize = sizeof filter;
  filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
  filter.u.DeviceInterface.ClassGuid = classGuid;
  HCMNOTIFICATION notification = nullptr;
  int result = 1;
  // The filter names only the class, so events of other devices in that class arrive too. The
  // row's address is the context and must stay valid as long as the registration. An event may
  // come before the handle is stored below, which does no harm because the handlers do not use it.
  const CONFIGRET cr = CM_Register_Notification(&filter, &row, OnDeviceNotification, &notification);
  if (cr != CR_SUCCESS) {
    VyxLog("%s: CM_Register_Notification failed, error %lu\n", kName, static_cast<unsigned long>(cr));
    result = 0;
  } else {
    Lock lock(g_csDeviceMonitor);
    row.notification = notification;
  }
  VyxLog("%s: handle: %d, HwId: %ls, DeviceState: %d, InterfaceId: %ls\n", kName, static_cast<int>(handle),
         hwId ? hwId : L"", state, interfaceId.c_str());
  return result;
}

DWORD DeviceMonitor::OnDeviceNotification(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action,
                                          PCM_NOTIFY_EVENT_DATA, DWORD) {
  auto* row = static_cast<MonitoredDevice*>(context);
  if (!row) return ERROR_SUCCESS;
  // Several rows watch one class: each decides by its own hardware id.
  if (action == CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL && row->DeviceState == 0)
    OnDeviceInterfaceArrival(row);
  else if (action == CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL && row->DeviceState == 1)
    OnDeviceInterfaceRemoval(row);
  return ERROR_SUCCESS;
}

void DeviceMonitor::OnDeviceInterfaceArrival(MonitoredDevice* row) {
  constexpr const char* kName = "DeviceMonitor::OnDeviceInterfaceArrival";
  if (!row) return;
  // Held to the end, the hooks included. The mutex is recursive, so code called from here on this
  // thread may take it again.
  Lock lock(g_csDeviceMonitor);
  wchar_t path[kDeviceTextChars] = {};
  if (SetDeviceInterfaceId(path, row->classGuid, row->HwId.c_str(), CM_GET_DEVICE_INTERFACE_LIST_PRESENT) != 1)
    return;  // another device's interface
  VyxLog("%s CM_NOTIFY_ACTION_DEVICEINTERFACE - %ls ARRIVAL\n", kName, row->name);
  WriteHistoryLine("   DeviceState changed: ***** %ls <--- ARRIVAL\n", row->name);
  row->DeviceState = 1;
  Put(row->InterfaceId, path);
  SetDriverFriendlyName(path, row->friendlyName);
  SetDeviceVersion(path, row->driverVersion);
  VyxLog("%s %ls: %ls\n", kName, row->name, row->driverVersion);
  WriteHistoryLine("   DeviceState changed: %ls: %ls\n", row->name, row->driverVersion);
  // Must come after DeviceState is set: a waiter woken by it, such as WaitForAdbPort, tests that
  // state and would otherwise go back to sleep.
  SignalDeviceRowChange();
  UpdatePortStatus();
  const ServiceHooks& h = Hooks();
  switch (row->handle) {
    case kNetAdapterRow:
      CallHook(h.QueryNetAdapterDeviceState);
      CallHook(h.GetNetApaterDeviceVersion);
      StartModemTrace();
      break;
    case kMdLoggingRow:
      StartModemTrace();
      break;
    case kGnssClassRow:
    case kGnssPortRow:
      CallHook(h.SystemInfoGetGNSSVer);
      break;
    default:
      break;
  }
}

void DeviceMonitor::OnDeviceInterfaceRemoval(MonitoredDevice* row) {
  constexpr const char* kName = "DeviceMonitor::OnDeviceInterfaceRemoval";
  if (!row) return;
  Lock lock(g_csDeviceMonitor);
  wchar_t path[kDeviceTextChars] = {};
  // Asks only for present interfaces: a hit means that one matching this row's hardware id
  // remains, so the row keeps its state.
  if (SetDeviceInterfaceId(path, row->classGuid, row->HwId.c_str(), CM_GET_DEVICE_INTERFACE_LIST_PRESENT) == 1)
    return;  // the device is still there: another interface went
  VyxLog("%s CM_NOTIFY_ACTION_DEVICEINTERFACE - %ls REMOVAL\n", kName, row->name);
  WriteHistoryLine("   DeviceState changed: ***** %ls ---> REMOVAL\n", row->name);
  row->DeviceState = 0;  // InterfaceId keeps the old path
  SignalDeviceRowChange();
  // A node left in the tree tells why its device went.
  DWORD code = 0;
  // The removed interface is no longer listed as present, so this search has to cover all known
  // ones to find its path again.
  if (SetDeviceInterfaceId(path, row->classGuid, row->HwId.c_str(), CM_GET_DEVICE_INTERFACE_LIST_ALL_DEVICES) == 1 &&
      GetDeviceProblemCode(path, &code) == 1) {
    VyxLog("%s: %ls Problem Code: %d\n", kName, row->name, static_cast<int>(code));
    WriteHistoryLine("   DeviceState changed: ***** %ls Problem Code: %d\n", row->name, static_cast<int>(code));
    CheckYellowBang(code);
  }
  UpdatePortStatus();
  const ServiceHooks& h = Hooks();
  switch (row->handle) {
    case kNetAdapterRow:
      CallHook(h.QueryNetAdapterDeviceState);
      CallHook(h.GetNetApaterDeviceVersion);
      StopModemTraceWhenRunning(kName);
      break;
    case kMdLoggingRow:
      StopModemTraceWhenRunning(kName);
      break;
    case kGnssClassRow:
    case kGnssPortRow:
      CallHook(h.SystemInfoGetGNSSVer);
      break;
    default:
      break;
  }
}

void DeviceMonitor::CancelDeviceNotifications() {
  for (MonitoredDevice& row : g_monitoredDevices) {
    HCMNOTIFICATION notification = nullptr;
    {
      Lock lock(g_csDeviceMonitor);
      notification = row.notification;
      row.notification = nullptr;
    }
    // Outside the lock: the cancel waits for a callback that may want it.
    if (notification) CM_Unregister_Notification(notification);
  }
}
