/*
 * Fills the service's hook table with the scenario engine's functions and the conditional-save
 * entry points, so that callers going through Hooks() reach them.
 */
#include "service/ConditionalSave.h"
#include "service/ScenarioEngine.h"
#include "service/ServiceHooks.h"

// Only assigns entries: it starts no detector and creates no stop event. The coredump start and
// the coredump, yellow-bang and stress-test stops get no entry here.
void InstallScenarioEngine() {
  ServiceHooks& h = Hooks();
  h.StartMBIMDetectThread = StartMBIMDetectThread;
  h.StartPingDetectThread = StartPingDetectThread;
  h.StartCellularMissingTimer = StartCellularMissingTimer;
  h.StartDisconnectTimer = StartDisconnectTimer;
  h.StartNIATimer = StartNIATimer;
  h.StartNoServiceTimer = StartNoServiceTimer;
  h.StartSimLostTimer = StartSimLostTimer;
  h.StopCellularMissingTimer = StopCellularMissingTimer;
  h.StopDisconnectTimer = StopDisconnectTimer;
  h.StopNIATimer = StopNIATimer;
  h.StopNoServiceTimer = StopNoServiceTimer;
  h.StopSimLostTimer = StopSimLostTimer;
  h.StartYellowBangTimer = StartYellowBangTimer;
  h.StartConditionalScenario = StartConditionalScenario;
  h.InitAllConditionalSaveTimer = InitAllConditionalSaveTimer;
  h.DeInitAllConditionalSaveTimer = DeInitAllConditionalSaveTimer;
  h.WakeStartupChecks = WakeStartupChecks;
  h.WaitConditionalSaves = WaitConditionalSaves;
}
