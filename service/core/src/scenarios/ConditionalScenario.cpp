// The scenario the modem's current state calls for.
#include "service/MbnClient.h"
#include "service/MbnStateQueries.h"
#include "service/ScenarioEngine.h"
#include "service/ServiceLog.h"

// SIM state 1 with registration leads to the NIA or disconnect timer. Without registration, or in
// SIM states 0, 4 and 5, the no-service timer starts if both radios are on.
void StartConditionalScenario() {
  if (ConnectMBIMInterfaceOnce() == 0) {
    VyxLog("%s: MBIM interface is not available\n", "StartConditionalScenario");
    StartCellularMissingTimer();
    return;
  }
  StopCellularMissingTimer();
  const int sim = g_SimState;
  if (sim == 1) {
    if (ModemRegistered()) {
      if (g_activeState == 1) {
        StartNIATimer();
      } else {
        StopNIATimer();
        StopCellularMissingTimer();
        // Asked again, as registration may have been lost during the stops.
        if (ModemRegistered()) StartDisconnectTimer();
      }
      return;
    }
  } else if (sim == 2) {
    StartSimLostTimer();
    return;
  } else if (sim != 0 && sim != 4 && sim != 5) {
    return;
  }
  if (BothRadiosOn()) StartNoServiceTimer();
}
