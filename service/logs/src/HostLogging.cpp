/*
 * Runs the start and the stop of host logging, one at a time under one lock. A start makes the
 * store folder, launches the trace sessions on parallel threads and waits for them within a bound.
 * A stop first waits for start threads that came late, then stops the enabled sessions in turn,
 * and at the end joins the pack threads, the event-log monitor and the rollover. ServeTraceRequest
 * picks one of the two from the isServiceLogging setting, and InstallHostLogging puts the entry
 * points into the hook table.
 */
#include "logs/HostLogging.h"

#include <mutex>
#include <string>
#include <vector>

#include "logs/HostTraces.h"
#include "logs/LogFiles.h"
#include "logs/LogGather.h"
#include "logs/ModemTraceComponent.h"
#include "logs/SapTrace.h"
#include "logs/PackThreads.h"
#include "logs/StoreFolders.h"
#include "logs/TraceSessions.h"
#include "service/ConfigFile.h"
#include "service/LinkFreePath.h"
#include "service/Registry.h"
#include "service/RequestChannel.h"
#include "service/SafePath.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/threads.h"

std::atomic<bool> g_bTraceStopping{false};
DWORD g_startJoinBoundMs = 50000;
DWORD g_stopJoinBoundMs = 600000;

namespace {

constexpr const char* kStartName = "VyxTraceStart";
constexpr const char* kStopName = "VyxTraceStop";
constexpr const wchar_t* kDefaultRoot = L"c:\\Telephonylogs";
constexpr const wchar_t* kTraceFolder = L"\\trace_folder\\";
// "trace_folder\", the time text and a backslash come between a custom
// base and the names placed in the store folder.
constexpr std::size_t kBelowCustomBase = 13 + 19 + 1 + kLongestStoreEntry;

// One sequence at a time.
std::mutex g_hostLoggingLock;

// Start threads that outlived their join; a stop waits for them first.
std::vector<HANDLE> g_lateStartThreads;

// The rollover thread of the current run and its stop event.
HANDLE g_rolloverThread = nullptr;
// Closed only after the rollover thread has ended, because that thread was given this handle to
// wait on.
HANDLE g_rolloverStop = nullptr;

struct StartThread {
  LPTHREAD_START_ROUTINE body;
  const char* failed;
};
// The second column is passed to VyxLog as the format, so each text needs exactly one %s, for the
// name of the sequence.
const StartThread kStartThreads[8] = {
    {NetadapterTraceStart, "%s: NetadapterTraceStart thread create FAILED\n"},
    {AcpiEtlStart, "%s: AcpiEtlStart thread create FAILED\n"},
    {WwanRelatedTraceStart, "%s: WwanRelatedTraceStart thread create FAILED\n"},
    {WdfTraceStart, "%s: WdfTraceStart thread create FAILED\n"},
    {GeoTraceStart, "%s: GeoTraceStart thread create FAILED\n"},
    {WindowsEventsStart, "%s: WindowsEventsStart thread create FAILED\n"},
    {NetWwanStart, "%s: NetWwanStart thread create FAILED\n"},
    {NetshStart, "%s: NetshStart thread create FAILED\n"},
};

// Static storage matters here: the detached waiter threads keep the pointer after VyxTraceStart
// has returned.
const wchar_t kBootNetFile[] = L"boot_WwanNetTrc.etl";
const wchar_t kBootRilFile[] = L"boot_ril.etl";

// Waits for all the handles within one bound; the ones still running are
// returned, the ended ones closed.
std::vector<HANDLE> JoinAll(std::vector<HANDLE> threads, DWORD boundMs) {
  // One deadline serves the whole list: with a bound of 50000 ms and a first thread that takes
  // 30000, the second has 20000 left. Past the deadline the rest are still polled with a wait of
  // 0, so a thread that has already ended is closed and not reported as running.
  const ULONGLONG deadline = GetTickCount64() + boundMs;
  std::vector<HANDLE> running;
  for (HANDLE t : threads) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    if (WaitForSingleObject(t, left) == WAIT_OBJECT_0)
      CloseHandle(t);
    else
      running.push_back(t);
  }
  return running;
}

void StartDetached(LPTHREAD_START_ROUTINE body, LPVOID arg) {
  // Closing the handle does not end the thread; it only means that nobody can join it later.
  if (HANDLE t = CreateThread(nullptr, 0, body, arg, 0, nullptr)) CloseHandle(t);
}

// One rollover thread per logging run.
void StartRollover() {
  // A rollover that still runs is kept together with its event. Otherwise the old handles are
  // closed and a new pair is made.
  if (g_rolloverThread && WaitForSingleObject(g_rolloverThread, 0) == WAIT_TIMEOUT) return;
  if (g_rolloverThread) CloseHandle(g_rolloverThread);
  if (g_rolloverStop) CloseHandle(g_rolloverStop);
  // Manual reset: once set, the event stays set, so the thread finds it however late it looks.
  g_rolloverStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_rolloverThread = CreateThread(nullptr, 0, LogFiles::MonitorLogFileNumberThread, g_rolloverStop, 0, nullptr);
}

// Sets the rollover's stop event; its thread (to join) or null.
HANDLE WakeRollover() {
  if (g_rolloverStop) SetEvent(g_rolloverStop);
  return g_rolloverThread;
}

void ForgetEndedRollover() {
  // While the thread still runs, both handles stay for a later call to clear.
  if (g_rolloverThread && WaitForSingleObject(g_rolloverThread, 0) == WAIT_OBJECT_0) {
    CloseHandle(g_rolloverThread);
    g_rolloverThread = nullptr;
    CloseHandle(g_rolloverStop);
    g_rolloverStop = nullptr;
  }
}

void TurnLoggingOff() {
  // The configuration file and the settings in memory are changed together, so that both say
  // logging is off.
  WriteConfigValue(L"Modembroadbandlog", L"isServiceLogging", L"0");
  g_settings.isServiceLogging = 0;
  g_settings.g_lastServiceLogging = 0;
}

}  // namespace

// Tries the folder under SpecialPath first and then the default root; 1 when one of them worked, 0
// when neither did.
int CreateLogFolder() {
  constexpr const char* name = "CreateLogFolder";
  // The flag stays set until a stop clears it, so a second start within the same run goes on using
  // the folder it has.
  if (g_bStoreFolderCreated) return 1;
  const std::wstring special = g_settings.Text(&SettingsTexts::SpecialPath);
  if (!special.empty()) {
    const std::wstring base = special + kTraceFolder;
    VyxLog("%s: customized folder path: %ls\n", name, base.c_str());
    std::string why;
    // The second argument is 13 + 19 + 1 + 56 = 89, the characters that may still follow the
    // custom base.
    if (!IsSafeConfigPath(special, kBelowCustomBase, &why)) {
      VyxLog("%s: SpecialPath not used (%s)\n", name, why.c_str());
    } else if (CreateTraceStoreFolder(base.c_str())) {
      g_bStoreFolderCreated = true;
      return 1;
    }
    VyxLog("%s: CreateTraceStoreFolder FAILED try default folder\n", name);
    // A custom path that failed is erased from the file and from memory, so the next start goes
    // straight to the default folder.
    WriteConfigValue(L"Modembroadbandlog", L"SpecialPath", L"");
    g_settings.SetText(&SettingsTexts::SpecialPath, std::wstring());
  }
  std::string why;
  // A failure here is only logged; whether the store folder can be made below decides the result.
  if (!MakeFolderWithoutLinks(kDefaultRoot, true, &why))
    VyxLog("%s: %ls not usable (%s)\n", name, kDefaultRoot, why.c_str());
  const std::wstring base = std::wstring(kDefaultRoot) + kTraceFolder;
  VyxLog("%s: default folder path: %ls\n", name, base.c_str());
  if (CreateTraceStoreFolder(base.c_str())) {
    g_bStoreFolderCreated = true;
    return 1;
  }
  VyxLog("%s: CreateTraceStoreFolder FAILED with default folder\n", name);
  return 0;
}

// Returns 1 in both outcomes. The LogStartFinish value tells the client that the sequence is over,
// and the closing log line tells how it went.
int VyxTraceStart() {
  std::lock_guard<std::mutex> lock(g_hostLoggingLock);
  VyxLog("%s %s\n", kStartName, "++");
  ServiceHooks& h = Hooks();
  Registry::RegisterCrashDump();
  if (!CreateLogFolder()) {
    // The client waits for the answer; logging is off, so no stop runs for
    // a run that never began.
    TurnLoggingOff();
    WriteConfigValue(L"Modembroadbandlog", L"LogStartFinish", L"1");
    VyxLog("%s %s with status: %s\n", kStartName, "--", "FAIL");
    return 1;
  }
  WriteConfigValue(L"AutoDetection", L"DetectedErrorCode", L"0");
  BackupConfigFile(0);
  StartRollover();
  g_packageCount = 0;
  CallHook(h.InitAllConditionalSaveTimer);
  CallHook(h.InitHistoryEvent, GetLogRoot());
  CallHook(h.StartCellularMissingTimer);
  CallHook(h.InitHistoryEventState, true);
  CopyServiceLogToLogRoot();

  std::vector<HANDLE> threads;
  for (const StartThread& t : kStartThreads) {
    // A thread that cannot be created costs only its own trace; the others still start.
    HANDLE handle = CreateThread(nullptr, 0, t.body, nullptr, 0, nullptr);
    if (handle)
      threads.push_back(handle);
    else
      VyxLog(t.failed, kStartName);
  }
  CallHook(h.StartThreadModemTrace);
  CallHook(h.SapTraceStart);
  // Not joined: a waiter may check for its file for some 20 seconds, which the start does not wait
  // for.
  StartDetached(WaitBootTraceFile, const_cast<wchar_t*>(kBootNetFile));
  StartDetached(WaitBootTraceFile, const_cast<wchar_t*>(kBootRilFile));
  std::vector<HANDLE> late = JoinAll(std::move(threads), g_startJoinBoundMs);
  if (!late.empty()) {
    VyxLog("%s: Log start thread TIMEOUT\n", kStartName);
    // These handles stay open for the next stop, which waits for them before it stops the
    // sessions.
    g_lateStartThreads.insert(g_lateStartThreads.end(), late.begin(), late.end());
  }
  WriteConfigValue(L"Modembroadbandlog", L"LogStartFinish", L"1");
  VyxLog("%s %s with status: %s\n", kStartName, "--", "OK");
  return 1;
}

int VyxTraceStop() {
  std::lock_guard<std::mutex> lock(g_hostLoggingLock);
  // Raised only once the lock is held, so after a start sequence in progress has returned, and
  // lowered as the last step of the stop.
  g_bTraceStopping = true;
  VyxLog("%s %s\n", kStopName, "++");
  ServiceHooks& h = Hooks();
  const ServiceSettings& s = g_settings;
  if (!g_lateStartThreads.empty()) {
    // No session may be created after its stop.
    g_lateStartThreads = JoinAll(std::move(g_lateStartThreads), g_startJoinBoundMs);
    if (!g_lateStartThreads.empty()) VyxLog("%s: start threads still run\n", kStopName);
  }
  // Runs beside the steps below because its commands have no time limit; only the join further
  // down is bounded.
  HANDLE netshStop = CreateThread(nullptr, 0, NetshStop, nullptr, 0, nullptr);
  if (!netshStop) VyxLog("%s: NetshStop thread create FAILED. \n", kStopName);
  BackupConfigFile(0);
  g_settings.g_lastServiceLogging = 0;
  // Lets the next start make a new folder. The log root is not changed here, so the steps below
  // still write into the folder of this run.
  g_bStoreFolderCreated = false;
  CallHook(h.DeInitAllConditionalSaveTimer);
  // A conditional save copies and packs what this stop stops and packs: it
  // ends first (each reaches its end within its own bounded steps).
  if (h.WaitConditionalSaves && !h.WaitConditionalSaves(g_stopJoinBoundMs, h.ReportStopProgress))
    VyxLog("%s: wait conditional save TIMEOUT\n", kStopName);
  if (s.UsbTrace == 1 || s.UsbVerboseTrc == 1) WwanRelatedTraceStop(false);
  HANDLE monitor = nullptr;
  if (s.WindowsEvents == 1) {
    // The monitor is told to end before the last export. Its handle is only borrowed, and is
    // waited for together with the pack threads at the end.
    monitor = SignalWindowsEventMonitor();
    ExportWindowsEventLogs();
    // Started after the export has returned, so that the pattern finds the final files.
    if (s.AutoCompress == 1)
      StartPackThread({{GetLogRoot() + L"\\Windows-*.evtx", L"Windows-Events", 10000, 2}});
  }
  if (s.ACPI == 1) AcpiEtlStop(false);
  if (s.UdeRilTrace == 1) NetadapterTraceStop();
  if (s.WdfTrace == 1) WdfTraceStop(false);
  // With true, the pack thread is among those that JoinPackThreads waits for below.
  if (s.GeolocationTrace == 1) GeoTraceStop(true);
  if (s.SAPLOGGING == 1) CallHook(h.SapTraceStop);
  if (s.HostBootTrace == 1) BootTraceStop();
  if (s.ModemTrace == 1) CallHook(h.VyxModemTraceStopThread);
  if (s.NetWwanTrace == 1) NetWwanStop();
  if (s.WmiTrace == 1) CreateMBBLogGatherPackageThread();
  CallHook(h.CloseHistoryEvent);
  CopyServiceLogToLogRoot();
  const std::wstring crashDump = GetLogRoot() + L"\\CrashDump";
  if (s.AutoCompress != 0 && PathExists(crashDump.c_str()))
    LogFiles::CompressFolderFiles(crashDump, L"Crash_dump", 30000, 1);
  Registry::DeleteRegistryCrashDump();
  if (netshStop) {
    if (WaitForSingleObject(netshStop, g_stopJoinBoundMs) != WAIT_OBJECT_0)
      VyxLog("%s: wait Netsh stop TIMEOUT or other FAILURE\n", kStopName);
    CloseHandle(netshStop);
  }
  // Written before the pack threads are joined, so the client need not wait for the archives.
  WriteConfigValue(L"Modembroadbandlog", L"LogStartFinish", L"1");
  VyxLog("%s %s with status: %s\n", kStopName, "--", "OK");
  // The second copy brings in the lines logged since the first, up to the closing status.
  CopyServiceLogToLogRoot();
  // The pack threads, the event-log monitor and the rollover end together.
  HANDLE rollover = WakeRollover();
  const ULONGLONG begin = GetTickCount64();
  JoinPackThreads(g_stopJoinBoundMs, monitor);
  const ULONGLONG spent = GetTickCount64() - begin;
  if (rollover)
    WaitForSingleObject(rollover, spent >= g_stopJoinBoundMs ? 0 : static_cast<DWORD>(g_stopJoinBoundMs - spent));
  ForgetEndedRollover();
  ReleaseWindowsEventMonitor();
  g_bTraceStopping = false;
  return 1;
}

void ServeTraceRequest() {
  // Read once, so both tests see the same value; a value other than 0 and 1 does nothing.
  const int logging = g_settings.isServiceLogging;
  if (logging == 1) {
    VyxLog("%s: Start Trace button triggered...\n", "MonitorTraceThread");
    VyxTraceStart();
  } else if (logging == 0) {
    VyxLog("%s: Stop Trace button triggered...\n", "MonitorTraceThread");
    VyxTraceStop();
  }
}

void InstallHostLogging() {
  ServiceHooks& h = Hooks();
  h.ServeTraceRequest = ServeTraceRequest;
  h.VyxTraceStop = [](int) { VyxTraceStop(); };
  // The hook passes false because its callers run outside the stop sequence's join, so the pack
  // thread runs detached.
  h.GeoTraceStop = [] { GeoTraceStop(false); };
  h.ExportWindowsEventLogs = ExportWindowsEventLogs;
  h.CopyServiceLogToLogRoot = CopyServiceLogToLogRoot;
  InstallModemTrace();
  InstallSapTrace();
}
