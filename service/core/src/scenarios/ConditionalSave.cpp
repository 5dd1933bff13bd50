/*
 * Packs the logs into a folder of their own when a failure scenario has been detected.
 * StartConditionalSaveThread counts the save and starts a thread that checks the package limit and
 * the scenario's switches, makes a time-stamped folder, gathers the logs there and compresses
 * them. g_saves, guarded by g_saveLock, is the number of saves under way, which lets
 * WaitConditionalSaves wait without thread handles. g_packageCount is a separate tally of the
 * places taken against MaxSaveFailurePackage.
 */
#include "service/ConditionalSave.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "logs/CommandRunner.h"
#include "logs/HostTraces.h"
#include "logs/LogFiles.h"
#include "logs/LogGather.h"
#include "logs/StoreFolders.h"
#include "service/ConfigFile.h"
#include "service/EventRecorder.h"
#include "service/LinkFreePath.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace {

// With the terminating null this makes 260, the classic Windows MAX_PATH.
constexpr std::size_t kMaxPathChars = 259;
constexpr const char* kLimitLine = "%s: Conditional save package reached maximum file number, will not package.\n";

std::mutex g_saveLock;
std::condition_variable g_saveEnded;
int g_saves = 0;

// Must run exactly once for each increment of g_saves; the waiters are woken only when the last
// save ends.
void EndSave() {
  std::lock_guard<std::mutex> lock(g_saveLock);
  if (--g_saves == 0) g_saveEnded.notify_all();
}

// The scenario code travels in the pointer value itself, so there is nothing to allocate or free.
// EndSave stands here because the handler has several early returns.
DWORD SaveThread(LPVOID arg) {
  HandleConditionalSaveThread(static_cast<ScenarioType>(reinterpret_cast<std::uintptr_t>(arg)));
  EndSave();
  return 0;
}

using Switch = std::atomic<int> ServiceSettings::*;
// Unused switch slots are null and are skipped by ConditionalSwitchesOn.
struct Reason {
  const wchar_t* text;
  Switch switches[3];
};

// Indexed by scenario code, so the order of the rows must follow the codes 1 to 9. Row 0 serves
// all other codes and has no switches.
const Reason kReasons[] = {
    {L"DETECTED_UNKNOWN_REASON_", {}},
    {L"DETECTED_NO_SERVICE_", {&ServiceSettings::NoServiceScenario, &ServiceSettings::NormalUseCase}},
    {L"DETECTED_NotConnected_", {&ServiceSettings::DisconnectScenario, &ServiceSettings::NormalUseCase}},
    {L"DETECTED_CELLULAR_MISSING_", {&ServiceSettings::CellularMisScenario}},
    {L"DETECTED_NO_INTERNET_ACCESS_", {&ServiceSettings::NIAScenario, &ServiceSettings::NormalUseCase}},
    {L"DETECTED_MODEM_COREDUMP_", {&ServiceSettings::CDScenario}},
    {L"DETECTED_YELLOW_BANG_", {&ServiceSettings::YBScenario}},
    {L"DETECTED_MBIM_TIMEOUT_",
     {&ServiceSettings::CheckAfterPower, &ServiceSettings::CheckMBIMDetect, &ServiceSettings::StressTestUseCase}},
    {L"DETECTED_PING_FAILED_",
     {&ServiceSettings::CheckAfterPower, &ServiceSettings::CheckPingDetect, &ServiceSettings::StressTestUseCase}},
    {L"DETECTED_NO_SIM_", {&ServiceSettings::SimLostScenario, &ServiceSettings::NormalUseCase}},
};

const Reason& ReasonOf(ScenarioType code) { return code >= 1 && code <= 9 ? kReasons[code] : kReasons[0]; }

// Takes a place in the package count: one atomic step, never past the limit.
bool TakePackagePlace(std::uint32_t limit) {
  // A failed exchange reloads count, so the limit is tested again. With a limit of 3 and a count
  // of 2, one of two competing threads takes the last place; the other then reads 3 and gets
  // false.
  std::uint32_t count = g_packageCount.load();
  while (count < limit)
    if (g_packageCount.compare_exchange_weak(count, count + 1)) return true;
  return false;
}

}  // namespace

const wchar_t* ConditionalReasonText(ScenarioType code) { return ReasonOf(code).text; }

// Each listed switch must be 1: code 5 depends on CDScenario alone, code 7 on three settings. An
// unknown code lists none and so passes.
bool ConditionalSwitchesOn(ScenarioType code) {
  for (Switch s : ReasonOf(code).switches)
    if (s && g_settings.*s != 1) return false;
  return true;
}

void StartConditionalSaveThread(ScenarioType code) {
  if (g_settings.AutoDetectFeature != 1 || g_settings.isServiceLogging != 1) return;
  {
    // Counted before the thread exists, so the thread cannot end its save first, and a wait begun
    // after this call returns already sees it.
    std::lock_guard<std::mutex> lock(g_saveLock);
    ++g_saves;
  }
  HANDLE thread = CreateThread(nullptr, 0, SaveThread, reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(code)),
                               0, nullptr);
  // Closing the handle leaves the thread running. If none was created, SaveThread will not give
  // the count back, so it is done here.
  if (thread)
    CloseHandle(thread);
  else
    EndSave();
}

void HandleConditionalSaveThread(ScenarioType code) {
  constexpr const char* name = "HandleConditionalSaveThread";
  const std::uint32_t limit = static_cast<std::uint32_t>(static_cast<int>(g_settings.MaxSaveFailurePackage));
  VyxLog("%s: Packaged conditional scenario: %d, maximum: %d\n", name, static_cast<int>(g_packageCount.load()),
         static_cast<int>(limit));
  // An early way out that takes no place; the binding test is TakePackagePlace below, as other
  // saves may run at the same time.
  if (g_packageCount.load() >= limit) {
    VyxLog(kLimitLine, name);
    return;
  }
  const std::wstring timeText = MakeTimeText();
  std::printf("%ls\n", timeText.c_str());
  if (!ConditionalSwitchesOn(code)) return;
  const std::wstring packageName = std::wstring(ConditionalReasonText(code)) + timeText;
  const std::wstring folder = GetLogRoot() + L"\\" + packageName;
  VyxLog("%s: folder: %ls\n", name, folder.c_str());
  WriteHistoryLine("   ***** Save conditional package: %ls\n", folder.c_str());
  // Taken only after the switches allowed the package, and not given back if the folder then
  // cannot be made.
  if (!TakePackagePlace(limit)) {
    VyxLog(kLimitLine, name);
    return;
  }
  // A path that would pass the limit is not made (nor cut).
  if (folder.size() > kMaxPathChars || !MakeFolderWithoutLinks(folder, false)) {
    VyxLog("%s: folder Create FAILED: %ls\n", name, folder.c_str());
    return;
  }
  WriteConfigValue(L"AutoDetection", L"DetectedErrorCode", std::to_wstring(code).c_str());
  const ServiceSettings& s = g_settings;
  if (s.WindowsEvents == 1) ExportWindowsEventLogs();
  if (s.WmiTrace == 1) StartMBBLogConditionalPackage();
  CopyCrashDumpFolder();
  CopyEventRecorderFile(folder);
  if (s.NetshTrc == 1) RunCommand(L"copy /y \"" + GetStoreBase() + L"Netsh\\netsh_mbn.etl\" \"" + folder + L"\"");
  CopyLogFiles(folder);
  // Compression has to come after the copies above, or the package would lack their files.
  LogFiles::CompressFolderFiles(folder, packageName, 90000, 1);
  // The stop is asked for through the config file alone; g_settings is not changed here.
  if (s.StopAfterTrigger == 1) {
    WriteHistoryLine("   ***** Stop logging After Trigger failure scenario!\n");
    VyxLog("\t ***** Stop logging After Trigger failure scenario!\n");
    WriteConfigValue(L"Modembroadbandlog", L"isServiceLogging", L"0");
    WriteConfigValue(L"ServiceParameter", L"PleaseRead", L"1");
    WriteConfigValue(L"Modembroadbandlog", L"LogStartFinish", L"1");
    Sleep(100);
  }
}

// False when the target path fails the link check or the copy fails. An Event_Recorder.txt already
// in the folder is overwritten.
bool CopyEventRecorderFile(const std::wstring& folder) {
  const std::wstring source = GetLogRoot() + L"\\Event_Recorder.txt";
  const std::wstring target = folder + L"\\Event_Recorder.txt";
  if (!IsLinkFreePath(target)) return false;
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

// The size argument is ignored: buffer must have room for 80 characters whatever is passed.
int MakeTimeText(wchar_t* buffer, int) {
  const std::wstring text = MakeTimeText();
  std::swprintf(buffer, 80, L"%ls", text.c_str());
  std::printf("%ls\n", buffer);
  return 1;
}

// The buffer must have room for 260 characters. 1 May 2024, 08:03:09 becomes 2024_0501_080309.
int FormatCompactTimeStamp(wchar_t* buffer, const SYSTEMTIME& t) {
  std::swprintf(buffer, 260, L"%04hu_%02hu%02hu_%02hu%02hu%02hu", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return 1;
}

int FormatCompactTimeStamp(wchar_t* buffer) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return FormatCompactTimeStamp(buffer, t);
}

// True once no save is running, even with a bound of 0; false when the bound passes first. The
// wait is cut into steps of at most one second, with progress called after each step that leaves
// saves running: 2500 ms gives steps of 1 s, 1 s and about 0.5 s.
bool WaitConditionalSaves(DWORD boundMs, const std::function<void()>& progress) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  std::unique_lock<std::mutex> lock(g_saveLock);
  while (g_saves > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    const auto step = std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::seconds(1));
    if (!g_saveEnded.wait_for(lock, step, [] { return g_saves == 0; }) && progress) {
      // Released for the callback, so that saves can end meanwhile and progress may itself call
      // RunningConditionalSaves; the mutex is not recursive.
      lock.unlock();
      progress();
      lock.lock();
    }
  }
  return true;
}

int RunningConditionalSaves() {
  std::lock_guard<std::mutex> lock(g_saveLock);
  return g_saves;
}
