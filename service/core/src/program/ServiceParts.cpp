/*
 * Fills the hook table with the service's own functions, so that code such as the work sequence
 * reaches them through Hooks() instead of calling them directly. A slot is written only while it
 * is empty: a hook set earlier stays, and a second call changes nothing. It has to run before
 * VyxWorkStart for the start sequence to find these functions.
 */
#include "service/ServiceParts.h"

#include "service/DeviceMonitor.h"
#include "service/EventRecorder.h"
#include "service/MbimInterfaceHandlers.h"
#include "service/MbnStateQueries.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLifeCycle.h"
#include "service/SystemInfo.h"

void InstallServiceParts() {
  ServiceHooks& h = Hooks();
  if (!h.InitHistoryEvent) h.InitHistoryEvent = InitHistoryEvent;
  if (!h.CloseHistoryEvent) h.CloseHistoryEvent = CloseHistoryEvent;
  if (!h.InitHistoryEventState) h.InitHistoryEventState = InitHistoryEventState;
  if (!h.HandleMbimArrivalThread) h.HandleMbimArrivalThread = [] { HandleMbimArrivalThread(); };
  if (!h.HandleMbimRemovalThread) h.HandleMbimRemovalThread = [] { HandleMbimRemovalThread(); };
  if (!h.InitializeMonitor)
    h.InitializeMonitor = [](int row, const GUID& classGuid, const std::wstring& hardwareId, const wchar_t* name) {
      // The text pointer passed on is valid only as long as the caller's string lives.
      DeviceMonitor::InitializeMonitor(static_cast<DWORD>(row), classGuid, hardwareId.c_str(), name);
    };
  if (!h.UpdatePortStatus) h.UpdatePortStatus = UpdatePortStatus;
  if (!h.DeviceRowPresent)
    h.DeviceRowPresent = [](int row) {
      // The range is tested before the table is indexed, so a row below 0 or at kDeviceTableSize
      // and above counts as absent.
      return row >= 0 && row < kDeviceTableSize && g_monitoredDevices[row].DeviceState == 1;
    };
  if (!h.CancelDeviceNotifications) h.CancelDeviceNotifications = DeviceMonitor::CancelDeviceNotifications;
  if (!h.QueryNetAdapterDeviceState) h.QueryNetAdapterDeviceState = QueryNetAdapterDeviceState;
  if (!h.RegisterPowerNotification) h.RegisterPowerNotification = DeviceMonitor::RegisterPowerNotification;
  if (!h.RegisterScreenNotification) h.RegisterScreenNotification = DeviceMonitor::RegisterScreenNotification;
  if (!h.UnregisterPowerNotification) h.UnregisterPowerNotification = DeviceMonitor::UnRegisterPowerNotification;
  if (!h.UnregisterScreenNotification) h.UnregisterScreenNotification = DeviceMonitor::UnRegisterScreenNotification;
  if (!h.GetCPUInfo) h.GetCPUInfo = [] { GetCPUInfo(); };
  if (!h.SystemInfoGetOsVer) h.SystemInfoGetOsVer = SystemInfoGetOsVer;
  if (!h.SystemInfoGetBiosVer) h.SystemInfoGetBiosVer = SystemInfoGetBiosVer;
  if (!h.SystemInfoGetSysSku) h.SystemInfoGetSysSku = SystemInfoGetSysSku;
  if (!h.SystemInfoGetGNSSVer) h.SystemInfoGetGNSSVer = SystemInfoGetGNSSVer;
  // VyxWorkClose hands this hook to the wait for conditional saves, so that a long save can keep
  // the manager's check points moving.
  if (!h.ReportStopProgress) h.ReportStopProgress = ReportStopProgress;
  if (!h.GetNetApaterDeviceVersion) h.GetNetApaterDeviceVersion = GetNetApaterDeviceVersion;
}
