#include "service/ScenarioTimers.h"

int isServiceLogging = 0;

void StartCellularMissingTimer() {}
void StartDisconnectTimer() {}
void StartNIATimer() {}
void StartNoServiceTimer() {}
void StartSimLostTimer() {}
void StopCellularMissingTimer() {}
void StopDisconnectTimer() {}
void StopNIATimer() {}
void StopNoServiceTimer() {}
void StopSimLostTimer() {}
