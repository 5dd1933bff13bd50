// The two detectors whose confirmation is the mere passing of their time:
// modem core dump and yellow bang.
#include "ScenarioRun.h"
#include "service/EventRecorder.h"
#include "service/ScenarioDetectors.h"
#include "service/ServiceLog.h"

// Read once at the start of a run, so a change does not affect a wait already begun.
std::atomic<DWORD> g_fixedDetectorWaitMs{5000};

namespace {

// Stops the five other detectors, then waits. A full wait is reported and saved; a stop, a failed
// wait or a missing stop event ends the run without a report. The slot is cleared on both ways
// out.
void RunFixedTime(const ScenarioRun& run, const char* name, ScenarioType code, const char* detectedText,
                  const char* detectedLine) {
  const DWORD ms = g_fixedDetectorWaitMs;
  VyxLog("%s --> Timer (%d ms) started\n", name, static_cast<int>(ms));
  StopNoServiceTimer();
  StopDisconnectTimer();
  StopCellularMissingTimer();
  StopNIATimer();
  StopSimLostTimer();
  // Without an event there is no wait at all, and so no detection.
  if (run.stopEvent) {
    const StopWait result = WaitForStop(run, ms);
    if (result == StopWait::kStopped) {
      run.Clear();
      VyxLog("%s <-- Timer stop due to time stop\n", name);
      return;
    }
    if (result == StopWait::kTimeUp) {
      WriteHistoryLine("%s", detectedText);
      VyxLog(detectedLine, name);
      StartConditionalSaveThread(code);
    }
  }
  VyxLog("%s <-- Timer stop\n", name);
  run.Clear();
}

}  // namespace

// Neither this detector nor the yellow-bang one is among those RunFixedTime stops, so it does not
// cancel its sibling.
void ModemCoredumpScenarioThread(const ScenarioRun& run) {
  RunFixedTime(run, "ModemCoredumpScenarioThread", kScenarioModemCoredump, "***** Detected Modem CoreDump...\n",
               "%s: Detected Modem CoreDump...\n");
}

void YellowBangScenarioThread(const ScenarioRun& run) {
  RunFixedTime(run, "YellowBangScenarioThread", kScenarioYellowBang, "***** Detected Device Yellow Bang...\n",
               "%s: Detected Device Yellow Bang...\n");
}
