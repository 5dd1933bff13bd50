// The four detectors that confirm a state a caller found wrong, after their
// own time: cellular interface missing, not connected, no service, no SIM.
#include "ScenarioRun.h"
#include "service/EventRecorder.h"
#include "service/MbnStateQueries.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace {

// Holds what differs between the detectors; the course they share is in RunConfirming.
struct Confirming {
  const char* name;
  ScenarioType code;
  std::atomic<int> ServiceSettings::*seconds;
  void (*stoppers)();
  const char* stoppedLine;
  // Checks the state again: true when the scenario has gone away (its
  // all-clear line logged). Null: the time-out confirms.
  bool (*allClear)(const char* name);
  const char* detectedText;
  const char* detectedLine;
};

constexpr const char* kUnknownReason = "%s <-- Timer stop with unknown reason.\n";

// Stops the rival detectors, waits the configured time, checks the state again, and only then
// reports and starts a save. Each way out calls run.Clear(), so a detector that has ended does not
// keep its slot.
void RunConfirming(const ScenarioRun& run, const Confirming& d) {
  d.stoppers();
  // Read once: a setting changed during the wait applies from the next run.
  const int seconds = g_settings.*d.seconds;
  VyxLog("%s --> Timer (%d s) started\n", d.name, seconds);
  // Without a stop event the wait could not be cancelled, so the detector ends without confirming
  // anything.
  if (!run.stopEvent) {
    run.Clear();
    VyxLog(kUnknownReason, d.name);
    return;
  }
  if (d.code == kScenarioNoService && (ScenarioSlotRunning(ScenarioSlot::kSimLost) || g_SimState == 2)) {
    // The SIM is out: the no-SIM detector watches this.
    run.Clear();
    VyxLog("%s <-- Timer stop due to SIM lost timer in progress.\n", d.name);
    // This detector's slot is already cleared at this point, which matters because the no-SIM
    // detector begins by stopping the no-service one.
    StartSimLostTimer();
    Sleep(20);
    return;
  }
  // Only a wait that runs its full time goes on to the check; a stop or a failed wait ends the run
  // with no report and no save.
  switch (WaitForStop(run, ScenarioSecondsToMs(seconds))) {
    case StopWait::kStopped:
      run.Clear();
      VyxLog(d.stoppedLine, d.name);
      return;
    case StopWait::kFailed:
      run.Clear();
      VyxLog(kUnknownReason, d.name);
      return;
    case StopWait::kTimeUp:
      break;
  }
  if (d.allClear && d.allClear(d.name)) {
    VyxLog("%s <-- Timer stop due to false alarm\n", d.name);
    run.Clear();
    return;
  }
  // detectedText is passed as plain data, while detectedLine is itself a format and must hold one
  // %s for the name.
  WriteHistoryLine("%s", d.detectedText);
  VyxLog(d.detectedLine, d.name);
  StartConditionalSaveThread(d.code);
  run.Clear();
}

// Stops the four other state detectors, since a missing interface leaves them nothing to judge.
void CellularMissingStoppers() {
  StopNIATimer();
  StopDisconnectTimer();
  StopNoServiceTimer();
  StopSimLostTimer();
}
// The no-service detector is left alone here, although that one does stop this detector.
void DisconnectStoppers() {
  StopNIATimer();
  StopSimLostTimer();
}
// The no-SIM detector is deliberately not stopped: RunConfirming tests right afterwards whether it
// runs and, if so, gives way to it.
void NoServiceStoppers() {
  StopDisconnectTimer();
  StopNIATimer();
}
void SimLostStoppers() {
  StopDisconnectTimer();
  StopNoServiceTimer();
  StopNIATimer();
}

// The query comes first so that g_activeState is judged after a refresh, not as it stood when the
// timer started. True means a false alarm, and no package is saved.
bool ConnectedAgain(const char* name) {
  VyxLog("%s: Check cellular connect state again\n", name);
  QueryConnectionState(false);
  if (g_activeState != 1) return false;
  VyxLog("%s: g_activeState is MBN_ACTIVATION_STATE_ACTIVATED\n", name);
  return true;
}
bool RegisteredAgain(const char* name) {
  VyxLog("%s: Check register state again\n", name);
  QueryRegisterState(false);
  if (!ModemRegistered()) return false;
  VyxLog("%s: g_registerState is %d\n", name, static_cast<int>(g_registerState));
  return true;
}
// Only state 1 clears the alarm; a SIM in any other state, not just 2, lets the detection stand.
bool SimBack(const char* name) {
  VyxLog("%s: Check MBN state again\n", name);
  QueryMBNReadyState(false);
  if (g_SimState != 1) return false;
  VyxLog("%s: g_SimState is MBN_READY_STATE_INITIALIZED\n", name);
  return true;
}

}  // namespace

// Has no second check: if nobody stops the timer in time, the interface counts as missing.
void CellularMissingThread(const ScenarioRun& run) {
  RunConfirming(run, {"CellularMissingThread", kScenarioCellularMissing, &ServiceSettings::CellularMissTimer,
                      CellularMissingStoppers, "%s <-- Timer stop\n", nullptr,
                      "***** Detected Cellular icon missing...\n", "%s: Detected Cellular icon missing...\n"});
}

void DisconnectScenarioThread(const ScenarioRun& run) {
  RunConfirming(run, {"DisconnectScenarioThread", kScenarioNotConnected, &ServiceSettings::DisconnectedTimer,
                      DisconnectStoppers, "%s <-- Timer stop due to stop Timer\n", ConnectedAgain,
                      "***** Detected Cellular no data connection...\n",
                      "%s: Detected Cellular no data connection...\n"});
}

// The only one of the four that can end before its wait, when the SIM turns out to be the cause.
void NoServiceScenarioThread(const ScenarioRun& run) {
  RunConfirming(run, {"NoServiceScenarioThread", kScenarioNoService, &ServiceSettings::NoServiceTimer,
                      NoServiceStoppers, "%s <-- Timer stop\n", RegisteredAgain,
                      "***** Detected Cellular show \"No service\"...\n",
                      "%s: Detected Cellular show \"No service\"...\n"});
}

void SimLostThread(const ScenarioRun& run) {
  RunConfirming(run, {"SimLostThread", kScenarioNoSim, &ServiceSettings::SimLostTimer, SimLostStoppers,
                      "%s <-- Timer stop\n", SimBack, "***** Detected Cellular show \"Insert SIM\"...\n",
                      "%s: Detected Cellular show \"Insert SIM\"...\n"});
}
