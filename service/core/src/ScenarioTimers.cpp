/*
 * Passes each start or stop of a scenario timer on to the hook of the same name and keeps no timer
 * state itself. The hook is looked up at each call, so one installed later is used from then on.
 */
#include "service/ScenarioTimers.h"

#include "service/ServiceHooks.h"

void StartCellularMissingTimer() { CallHook(Hooks().StartCellularMissingTimer); }
void StartDisconnectTimer() { CallHook(Hooks().StartDisconnectTimer); }
void StartNIATimer() { CallHook(Hooks().StartNIATimer); }
void StartNoServiceTimer() { CallHook(Hooks().StartNoServiceTimer); }
void StartSimLostTimer() { CallHook(Hooks().StartSimLostTimer); }
void StopCellularMissingTimer() { CallHook(Hooks().StopCellularMissingTimer); }
void StopDisconnectTimer() { CallHook(Hooks().StopDisconnectTimer); }
void StopNIATimer() { CallHook(Hooks().StopNIATimer); }
void StopNoServiceTimer() { CallHook(Hooks().StopNoServiceTimer); }
void StopSimLostTimer() { CallHook(Hooks().StopSimLostTimer); }
