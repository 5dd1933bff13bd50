// The failure-scenario starters and stoppers that the Mobile Broadband events
// call; each goes to its entry of the service hooks.
#pragma once

void StartCellularMissingTimer();
void StartDisconnectTimer();
void StartNIATimer();
void StartNoServiceTimer();
void StartSimLostTimer();
void StopCellularMissingTimer();
void StopDisconnectTimer();
void StopNIATimer();
void StopNoServiceTimer();
void StopSimLostTimer();
