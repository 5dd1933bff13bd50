// The failure-scenario threads the Mobile Broadband events start and stop.
// Host logging and auto-detection are not part of this build yet, so
// `isServiceLogging` stays 0 and every starter and stopper does nothing.
#pragma once

extern int isServiceLogging;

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
