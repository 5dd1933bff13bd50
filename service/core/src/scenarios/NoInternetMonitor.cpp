// The no-internet-access monitor: one connectivity-test download per cycle;
// three failures in a row confirm the scenario.
#include "ScenarioRun.h"
#include "service/EventRecorder.h"
#include "service/InstallDir.h"
#include "service/PowerState.h"
#include "service/ScenarioDetectors.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/files.h"
#include "win32/systime.h"
#include "win32/threads.h"
#include "win32/urlmon.h"

// Read again in each cycle, so a new value applies from the next wait.
std::atomic<DWORD> g_niaCycleMs{20000};

namespace {

std::wstring InstallFile(const wchar_t* name) {
  std::wstring dir = InstallDir();
  while (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  return dir + L"\\" + name;
}

}  // namespace

std::wstring ConnectTestPath() { return InstallFile(L"connecttest.txt"); }
std::wstring PingOutputPath() { return InstallFile(L"ping.txt"); }

// Each cycle waits before it tests, so with 20 s cycles the third failure in a row comes after 60
// s at the earliest. One success sets the count back to 0.
void NIAScenarioMonitorThread(const ScenarioRun& run) {
  constexpr const char* name = "NIAScenarioMonitorThread";
  VyxLog("%s --> started\n", name);
  const std::wstring path = ConnectTestPath();
  // Without a stop event the loop is not entered, and the run only cleans up.
  while (run.stopEvent) {
    const DWORD cycle = g_niaCycleMs;
    const StopWait result = WaitForStop(run, cycle);
    if (result == StopWait::kStopped) {
      run.Clear();
      VyxLog("%s <-- Timer stop due to event triggered\n", name);
      return;
    }
    if (result == StopWait::kFailed) {
      // Never a busy loop: the cycle passes all the same.
      Sleep(cycle);
      continue;
    }
    // With modern standby set and screen state 0 the test is skipped, which neither raises nor
    // resets the failure count.
    if (g_bModernStandby != 0 && g_dwScreenState == 0) continue;
    // A file left from the last cycle would pass for a success, as only its presence is checked
    // below.
    DeleteFileW(path.c_str());
    // The download is bounded; its result is told by the file alone.
    URLDownloadToFileW(nullptr, kConnectivityTestUrl, path.c_str(), 0, nullptr);
    if (PathExists(path.c_str())) {
      g_niaFailures = 0;
      continue;
    }
    const std::uint32_t failures = ++g_niaFailures;
    WriteHistoryLine("***** connecttest.txt download failed time: %d\n", static_cast<int>(failures));
    VyxLog("%s: ***** connecttest.txt download failed time: %d\n", name, static_cast<int>(failures));
    if (failures >= 3) {
      WriteHistoryLine("***** Detected show \"No internet access\"...\n");
      VyxLog("%s: Detected show \"No internet access\"...\n", name);
      g_niaFailures = 0;
      StartConditionalSaveThread(kScenarioNoInternetAccess);
      break;
    }
  }
  g_niaFailures = 0;
  run.Clear();
  VyxLog("%s <-- Timer stop\n", name);
}
