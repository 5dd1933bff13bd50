/*
 * Runs the ordered start and stop of the service's work. VyxWorkStart opens the log, resets the
 * config, sets up MBIM, the device table and the notifications, and starts the monitor threads
 * last. VyxWorkClose ends users before the things they use: trace and saves first, then
 * notifications, then threads. The two halves share the stop event and the list of thread handles.
 */
#include "service/WorkSequence.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "service/ConfigFile.h"
#include "service/DeviceInstanceFile.h"
#include "service/DeviceMonitor.h"
#include "service/InstallDir.h"
#include "service/MbnClient.h"
#include "service/RequestChannel.h"
#include "service/SafePath.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLifeCycle.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/console.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/sync.h"
#include "win32/threads.h"
#include "win32/systime.h"

namespace {

// One budget shared by all monitor threads, not a time granted to each.
constexpr DWORD kMonitorStopBoundMs = 30000;
// The conditional saves' wait at the stop, as long as the host-logging joins.
constexpr DWORD kSaveWaitBoundMs = 600000;
// The longest name later placed in the store folder: a scenario package.
constexpr std::size_t kLongestStoreName = 64;

std::mutex g_threadsLock;
// Owns the handles from StartMonitorThread until StopMonitorThreads takes them over and closes
// them; guarded by g_threadsLock.
std::vector<HANDLE> g_monitorThreads;

struct TableCall {
  int row;
  const GUID* classGuid;
  // A pointer to member instead of a text lets the table stay constant while the id is read from
  // the settings at the time of the call.
  std::wstring SettingsTexts::*hardwareId;
  const wchar_t* name;
};

// The first number is the index in the device table, and the entries are set up in the order
// written here. Rows 10 and 9 look for the same hardware id under two different interface classes.
const TableCall kDeviceTable[] = {
    {1, &kNetInterfaceClass, &SettingsTexts::m_NetAdapter, L"ARVEN_WWAN_Q7Z_NETADAPTER"},
    {0, &kModulePortInterfaceClass, &SettingsTexts::m_FlashPort, L"FLASH_PORT_DEVICE"},
    {10, &kModulePortInterfaceClass, &SettingsTexts::m_GNSSPort, L"GNSS_PORT"},
    {9, &kGnssInterfaceClass, &SettingsTexts::m_GNSSPort, L"GNSS_PORT"},
    {4, &kModulePortInterfaceClass, &SettingsTexts::m_sAPLoggingPort, L"SAP_PORT_DEVICE"},
    {3, &kModulePortInterfaceClass, &SettingsTexts::m_MdLoggingPort, L"MD_LOGGING_PORT"},
    {8, &kModulePortInterfaceClass, &SettingsTexts::m_FullRamDumpPort, L"FULL_RAM_DUMP_PORT"},
    {2, &kModulePortInterfaceClass, &SettingsTexts::m_AtPort, L"AT_DEBUG_PORT"},
    {5, &kModulePortInterfaceClass, &SettingsTexts::m_ADBPort, L"ADB_PORT"},
    {7, &kModulePortInterfaceClass, &SettingsTexts::m_MetaPort, L"META_PORT"},
    {6, &kModulePortInterfaceClass, &SettingsTexts::m_NPTPort, L"NPT_PORT"},
};


bool NetAdapterPresent() {
  // Row 1 is the network adapter's entry in kDeviceTable, so InitDeviceTable has to run before
  // this is asked. Without the hook the interface is looked up directly.
  if (Hooks().DeviceRowPresent) return Hooks().DeviceRowPresent(1);
  wchar_t path[260];
  return DeviceMonitor::SetDeviceInterfaceId(path, kNetInterfaceClass,
                                             g_settings.Text(&SettingsTexts::m_NetAdapter).c_str(), 0) == 1;
}

}  // namespace

void ResetConfigStartValues() {
  WriteConfigValue(L"Modemflash", L"StartFlash", L"0");
  WriteConfigValue(L"Modemflash", L"FlashProcess", L"0");
  WriteConfigValue(L"Modemflash", L"FlashResult", L"0");
  WriteConfigValue(L"Systeminfo", L"MODEMVERSION", L"N/A");
  WriteConfigValue(L"Systeminfo", L"XGENDATAVER", L"N/A");
  WriteConfigValue(L"Systeminfo", L"UDEVERSION", L"N/A");
  CallHook(Hooks().GetCPUInfo);
}

void ResetStartFlags() {
  g_bStoreFolderCreated = false;
  g_settings.StartFlash = 0;
  // VyxWorkClose stops the trace only when this is 1, so a value left by an earlier run in the
  // same process must not survive.
  g_settings.g_lastServiceLogging = 0;
}

void PublishSystemInfo() {
  const ServiceHooks& h = Hooks();
  CallHook(h.SystemInfoGetOsVer);
  CallHook(h.SystemInfoGetBiosVer);
  CallHook(h.SystemInfoGetSysSku);
  CallHook(h.SystemInfoGetGNSSVer);
  CallHook(h.GetNetApaterDeviceVersion);
}

void EnsureStorePathFolder() {
  const std::wstring store = g_settings.Text(&SettingsTexts::StorePath);
  if (store.empty() || PathExists(store.c_str())) return;
  std::string why;
  if (!IsSafeConfigPath(store, kLongestStoreName, &why)) {
    VyxLog("%s: StorePath not used (%s): %ls\n", "VyxWorkStart", why.c_str(), store.c_str());
    return;
  }
  // Makes only the last folder of the path; its parents must already exist.
  CreateDirectoryW(store.c_str(), nullptr);
}

int RemoveLocalFile(const wchar_t* path) {
  // Gives 0 once the file is removed and a non-zero value otherwise, also for a null path.
  return path ? std::remove(win32::host::ToNative(path).c_str()) : -1;
}

void InitDeviceTable() {
  for (const auto& call : kDeviceTable)
    CallHook(Hooks().InitializeMonitor, call.row, *call.classGuid, g_settings.Text(call.hardwareId), call.name);
  // Called once, after the loop, so that it finds every row set up.
  CallHook(Hooks().UpdatePortStatus);
}

void StartMonitorThread() {
  // The events must exist before the first thread starts, as a thread may wait on one at once.
  CreateRequestEvents();
  ResetEvent(g_hServiceStopEvent);  // a new run: its threads wait for a stop of their own
  const LPTHREAD_START_ROUTINE threads[] = {ParseConfigThread, MonitorFlashThread, MonitorPortConfigThread,
                                            MonitorTraceThread, ConfigGuardThread,  DiskSpaceThread};
  bool first = true;
  for (auto start : threads) {
    HANDLE h = CreateThread(nullptr, 0, start, nullptr, 0, nullptr);
    // A thread that cannot be created is passed over; with no handle in the list, the stop does
    // not wait for it.
    if (h) {
      std::lock_guard<std::mutex> lock(g_threadsLock);
      g_monitorThreads.push_back(h);
    }
    // ParseConfigThread gets a head start of 200 ms and the other five are followed by 10 ms each,
    // 250 ms in all. This is only a delay and does not prove that a thread has finished any step.
    Sleep(first ? 200 : 10);
    first = false;
  }
  VyxLog("StartMonitorThread all create OK\n");
}

bool StopMonitorThreads(DWORD boundMs) {
  // The flag serves code that polls it; the event wakes a thread blocked in a wait.
  g_bServiceRunning = false;
  if (g_hServiceStopEvent) SetEvent(g_hServiceStopEvent);
  std::vector<HANDLE> threads;
  {
    std::lock_guard<std::mutex> lock(g_threadsLock);
    // With the list swapped out, the long waits below run without the lock, and a second call
    // finds no handles to close twice.
    threads.swap(g_monitorThreads);
  }
  bool allEnded = true;
  DWORD waited = 0;
  for (HANDLE h : threads) {
    DWORD r = WAIT_TIMEOUT;
    // The time waited adds up over all threads. With a bound of 30000, a first thread that hangs
    // uses 30 rounds of 1000 ms and fails on the 31st wait; each thread after it still gets one
    // wait of up to 1000 ms.
    while ((r = WaitForSingleObject(h, 1000)) == WAIT_TIMEOUT && waited < boundMs) {
      waited += 1000;
      ReportStopProgress();
    }
    if (r != WAIT_OBJECT_0) {
      allEnded = false;
      VyxLog("%s: a monitor thread did not stop in %u ms\n", "VyxWorkClose", boundMs);
    }
    // This gives up the handle only; a thread that is still running goes on, which is why the
    // events then stay open.
    CloseHandle(h);
  }
  // An event is closed only when no thread can wait on it any more.
  if (allEnded) CloseRequestEvents();
  return allEnded;
}

int VyxWorkStart() {
  vyx_InitLogFile();
  VyxLog("++ version: %s\n", kServiceVersion);
  // Set before any thread is created, because StopMonitorThreads left it false after an earlier
  // run.
  g_bServiceRunning = true;
  SetConsoleCtrlHandler(HandlerPCRoutine, TRUE);
  InitInstallDir();
  ParserDeviceInstanceCfg();
  ResetConfigStartValues();
  ResetStartFlags();
  // A failed registration does not end the start. It only turns the final status into FAIL and the
  // result into 0.
  bool ok = InitRegisterMBIMInterface() == 0;
  InitDeviceTable();
  if (NetAdapterPresent() && ConnectMBIMInterfaceOnce() == 0)
    VyxLog("%s: MBIM interface is not available\n", "VyxWorkStart");
  CallHook(Hooks().InitHistoryEventState, false);
  CallHook(Hooks().RegisterPowerNotification);
  CallHook(Hooks().RegisterScreenNotification);
  PublishSystemInfo();
  UpdateAllConfigFile();
  EnsureStorePathFolder();
  if (g_settings.AlwaysStartLog == 1) {
    VyxLog("%s: Always start button: ENABLED\n", "VyxWorkStart");
  } else {
    VyxLog("%s: Always start button: DISABLED\n", "VyxWorkStart");
    // Cleared in the file and in memory together, so that a later read of the file does not bring
    // the old value back.
    WriteConfigValue(L"Modembroadbandlog", L"isServiceLogging", L"0");
    g_settings.isServiceLogging = 0;
  }
  const ServiceSettings& s = g_settings;
  if (s.AlwaysStartLog == 1 && s.isServiceLogging == 1 && s.AutoDetectFeature == 1 && s.StressTestUseCase == 1 &&
      s.CheckAfterPower == 1) {
    // At most one detection thread is started; when both checks are set, MBIM wins.
    if (s.CheckMBIMDetect == 1)
      CallHook(Hooks().StartMBIMDetectThread);
    else if (s.CheckPingDetect == 1)
      CallHook(Hooks().StartPingDetectThread);
  }
  StartMonitorThread();
  VyxLog("%s %s with status: %s\n", "VyxWorkStart", "--", ok ? "OK" : "FAIL");
  return ok ? 1 : 0;
}

int VyxWorkClose() {
  VyxLog("%s %s\n", "VyxWorkClose", "++");
  const ServiceHooks& h = Hooks();
  // A start-up check still pausing ends now.
  CallHook(h.WakeStartupChecks);
  if (g_settings.g_lastServiceLogging == 1) CallHook(h.VyxTraceStop, 0);
  // Nothing a conditional save uses goes away while one runs.
  if (h.WaitConditionalSaves && !h.WaitConditionalSaves(kSaveWaitBoundMs, h.ReportStopProgress))
    VyxLog("%s: wait conditional save TIMEOUT\n", "VyxWorkClose");
  DeInitRegisterMBIMInterface();
  // No device, power or display notification runs once these return: each
  // cancel waits for a callback in progress.
  CallHook(Hooks().CancelDeviceNotifications);
  CallHook(Hooks().UnregisterPowerNotification);
  CallHook(Hooks().UnregisterScreenNotification);
  WriteConfigValue(L"Modemflash", L"StartFlash", L"0");
  // Comes after the cancels above, so no notification callback is still running when the request
  // events are closed.
  StopMonitorThreads(kMonitorStopBoundMs);
  // The settings, device-monitor and MD-logging-port locks live as long as
  // the process: a thread that did not stop may still enter them.
  CloseServiceLog();
  VyxLog("%s %s with status: %s\n", "VyxWorkClose", "--", "OK");
  return 1;
}
