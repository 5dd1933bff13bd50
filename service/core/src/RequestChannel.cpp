/*
 * Turns changes of config.ini into work for other threads. ParseConfigThread watches the config
 * folder, reloads the settings when PleaseRead is 1 and calls DistributeSignal, which sets events
 * by the values just loaded; worker threads sleep on those events and run the matching hook. Two
 * timed threads look after the file itself and the free space of the log drive, and GetDiskSpace
 * closes the circle by writing a stop of logging back through config.ini. g_bServiceRunning must
 * be true before the threads start, or their loops end at once; the stop event then wakes them
 * all.
 */
#include "service/RequestChannel.h"

#include <cstdio>
#include <cwctype>
#include <mutex>

#include "service/ConfigFile.h"
#include "service/EventRecorder.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/change_notify.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/sync.h"
#include "win32/text.h"

std::atomic<bool> g_bServiceRunning{false};
std::atomic<bool> g_bStoreFolderCreated{false};
HANDLE g_hFlashEvent = nullptr;
HANDLE g_hPortConfigEvent = nullptr;
HANDLE g_hTraceEvent = nullptr;
HANDLE g_hServiceStopEvent = nullptr;

namespace {

constexpr DWORD kSettleMs = 200;
constexpr DWORD kWatchRetryMs = 5000;
constexpr DWORD kGuardPeriodMs = 30000;
constexpr DWORD kDiskPeriodMs = 10000;
constexpr long kSmallestSoundConfig = 500;

std::mutex g_logRootLock;
std::wstring g_logRoot = L"c:\\Telephonylogs";

// False when the service is stopping (the wait ended on the stop event).
bool Pause(DWORD ms) { return WaitForSingleObject(g_hServiceStopEvent, ms) == WAIT_TIMEOUT && g_bServiceRunning; }

// GetDiskSpace folds both sides with this, so the drive root "C:\" is found in "c:\telephonylogs".
std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Retries every five seconds until the folder can be watched, so it may appear after the service
// starts. INVALID_HANDLE_VALUE comes back only on a stop; otherwise the caller owns the handle and
// must close it.
HANDLE WatchConfigFolder(const std::wstring& folder) {
  for (;;) {
    // Name changes too: a link, FIFO or folder put at config.ini is seen at
    // once, not at the guard's next round.
    HANDLE h = FindFirstChangeNotificationW(
        folder.c_str(), FALSE,
        FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    if (h != INVALID_HANDLE_VALUE) return h;
    VyxLog("%s: ERROR: FindFirstChangeNotification FAIL, RETRY after 5s\n", "ParseConfigThread");
    if (!Pause(kWatchRetryMs)) return INVALID_HANDLE_VALUE;
  }
}

// One worker: serves a request each time its event is set, until the stop.
DWORD Worker(const char* name, HANDLE event, const std::function<void()>& serve) {
  VyxLog("Thread: %s -> Started, tid: %zu\n", name, LogThreadNumber());
  HANDLE waits[2] = {event, g_hServiceStopEvent};
  while (g_bServiceRunning) {
    const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // When both handles are set, the wait reports the lower index, the request, so the flag is
    // tested again before serving. A failed wait also ends the loop instead of spinning.
    if (r != WAIT_OBJECT_0 || !g_bServiceRunning) break;
    CallHook(serve);
  }
  VyxLog("Thread: %s <- Exit, tid: %zu\n", name, LogThreadNumber());
  return 0;
}

}  // namespace

// Returns a copy made under the lock, so the caller can use it while SetLogRoot runs.
std::wstring GetLogRoot() {
  std::lock_guard<std::mutex> lock(g_logRootLock);
  return g_logRoot;
}

void SetLogRoot(const std::wstring& root) {
  std::lock_guard<std::mutex> lock(g_logRootLock);
  g_logRoot = root;
}

// The request events reset themselves: one set wakes the worker once, and several sets before it
// wakes merge into one. The stop event is manual-reset and stays set, so it releases all waiting
// threads. Handles that already exist are kept, which makes a second call harmless.
void CreateRequestEvents() {
  if (!g_hFlashEvent) g_hFlashEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!g_hPortConfigEvent) g_hPortConfigEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!g_hTraceEvent) g_hTraceEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!g_hServiceStopEvent) g_hServiceStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Call it after the threads have ended, since Worker waits on its own copies of these handles. The
// nulls let CreateRequestEvents make new events later.
void CloseRequestEvents() {
  for (HANDLE* h : {&g_hFlashEvent, &g_hPortConfigEvent, &g_hTraceEvent, &g_hServiceStopEvent}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

// Flash and port requests are sent again at each call while their settings hold, but the trace
// event only when the logging state changes. With g_lastServiceLogging 0, a reload that brings 1
// sets it; the next reload with 1 does not.
void DistributeSignal() {
  const ServiceSettings& s = g_settings;
  if ((s.StartFlash == 1 || s.CleanFolder == 1 || s.FwImageLoaded == 1) && g_hFlashEvent) SetEvent(g_hFlashEvent);
  if ((s.PortSwitch != 0 || s.AtCommandConfirmed == 1 || s.DIPCResult == 1 ||
       !g_settings.Text(&SettingsTexts::ModemFilterBin).empty()) &&
      g_hPortConfigEvent)
    SetEvent(g_hPortConfigEvent);
  const int logging = s.isServiceLogging;
  if ((logging == 0 || logging == 1) && logging != g_settings.g_lastServiceLogging) {
    VyxLog("%s: Detect isServiceLogging change to %d.\n", "DistributeSignal", logging);
    if (g_hTraceEvent) SetEvent(g_hTraceEvent);
    g_settings.g_lastServiceLogging = logging;
  }
}

DWORD ParseConfigThread(LPVOID) {
  VyxLog("Thread: %s -> Started, tid: %zu\n", "ParseConfigThread", LogThreadNumber());
  CreateRequestEvents();
  const std::wstring folder = ConfigFolderPath();
  const std::wstring config = ConfigIniPath();
  VyxLog("%s: Monitor config folder: %ls\n", "ParseConfigThread", folder.c_str());
  HANDLE watch = WatchConfigFolder(folder);
  // Acts once on the settings already in memory; the file is not read here.
  if (watch != INVALID_HANDLE_VALUE) DistributeSignal();
  while (g_bServiceRunning && watch != INVALID_HANDLE_VALUE) {
    HANDLE waits[2] = {watch, g_hServiceStopEvent};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
    if (!Pause(kSettleMs)) break;  // the client finishes writing meanwhile
    RestoreDamagedConfig("ParseConfigThread");
    if (ReadPleaseRead(config.c_str()) == 1) {
      // Cleared before the reload, so a request the client makes during it is not wiped out
      // afterwards. If this write itself wakes the watch, PleaseRead is 0 by then and nothing is
      // loaded twice.
      WriteConfigValue(L"ServiceParameter", L"PleaseRead", L"0");
      UpdateAllConfigFile();
      DistributeSignal();
    }
    // Arms the handle again for the next wait. When that fails, the old handle is closed and a new
    // watch opened; a stop meanwhile gives INVALID_HANDLE_VALUE, which ends the loop and skips the
    // close below.
    if (!FindNextChangeNotification(watch)) {
      FindCloseChangeNotification(watch);
      VyxLog("%s: ERROR: FindNextChangeNotification FAIL\n", "ParseConfigThread");
      watch = WatchConfigFolder(folder);
    }
  }
  if (watch != INVALID_HANDLE_VALUE) FindCloseChangeNotification(watch);
  VyxLog("Thread: %s <- Exit, tid: %zu\n", "ParseConfigThread", LogThreadNumber());
  return 0;
}

DWORD ConfigGuardThread(LPVOID) {
  VyxLog("Thread: %s -> Started, tid: %zu\n", "ConfigGuardThread", LogThreadNumber());
  do {
    // A missing file counts as 0 bytes; a link, anything but a regular file
    // and a file over the bound are damaged whatever their size.
    if (ConfigFileDamage(kSmallestSoundConfig)) {
      VyxLog("Config.ini damaged, backup\n");
      RestoreDamagedConfig("ConfigGuardThread", kSmallestSoundConfig);
    }
  } while (Pause(kGuardPeriodMs));
  VyxLog("Thread: %s <- Exit, tid: %zu\n", "ConfigGuardThread", LogThreadNumber());
  return 0;
}

DWORD DiskSpaceThread(LPVOID) {
  VyxLog("Thread: %s -> Started, tid: %zu\n", "DiskSpaceThread", LogThreadNumber());
  do {
    GetDiskSpace();
  } while (Pause(kDiskPeriodMs));
  VyxLog("Thread: %s <- Exit, tid: %zu\n", "DiskSpaceThread", LogThreadNumber());
  return 0;
}

// The event handle is read once, as the thread starts, so CreateRequestEvents must have run by
// then.
DWORD MonitorFlashThread(LPVOID) { return Worker("MonitorFlashThread", g_hFlashEvent, Hooks().ServeFlashRequest); }
DWORD MonitorPortConfigThread(LPVOID) {
  return Worker("MonitorPortConfigThread", g_hPortConfigEvent, Hooks().ServePortConfigRequest);
}
DWORD MonitorTraceThread(LPVOID) { return Worker("MonitorTraceThread", g_hTraceEvent, Hooks().ServeTraceRequest); }

void GetDiskSpace() {
  wchar_t roots[512] = {};
  const DWORD n = GetLogicalDriveStringsW(511, roots);
  const std::wstring logRoot = Lower(GetLogRoot());
  // The buffer holds strings such as "C:\" one after another, each with its own zero; a step of
  // length plus one reaches the next, and an empty string ends the list.
  for (const wchar_t* root = roots; root < roots + n && *root; root += std::wcslen(root) + 1) {
    ULARGE_INTEGER callerFree{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExW(root, &callerFree, &total, &totalFree)) continue;
    if (logRoot.find(Lower(root)) == std::wstring::npos) continue;
    // Bytes to units of 2^30: 1610612736 free bytes are written as 1.50.
    const double gb = static_cast<double>(totalFree.QuadPart) / static_cast<double>(1ull << 30);
    wchar_t text[64];
    std::swprintf(text, 64, L"%.2f", gb);
    WriteConfigValue(L"Modembroadbandlog", L"FreeDiskSpace", text);
    if (gb <= 1.0) {
      VyxLog("%s: Insufficient disk space (<1GB), stop logging\n", "GetDiskSpace");
      // Once the reload has brought isServiceLogging to 0, later rounds with a full disk no longer
      // write the stop again.
      if (g_settings.isServiceLogging != 0) {
        WriteHistoryLine("   *****  Insufficient disk space (<1GB), stop logging!\n");
        VyxLog("\t *****  Insufficient disk space (<1GB), stop logging!\n");
        WriteConfigValue(L"Modembroadbandlog", L"isServiceLogging", L"0");
        // Comes after isServiceLogging, so a reload started by this request already finds the 0.
        WriteConfigValue(L"ServiceParameter", L"PleaseRead", L"1");
        WriteConfigValue(L"Modembroadbandlog", L"LogStartFinish", L"1");
      }
    }
    break;
  }
}
