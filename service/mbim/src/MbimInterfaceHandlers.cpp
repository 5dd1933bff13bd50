/*
 * Connects the modem interface when it arrives and tears the connection down when it goes,
 * starting and stopping the service's timers through hooks around that work.
 */
#include "service/MbimInterfaceHandlers.h"

#include "service/ConfigFile.h"
#include "service/MbnClient.h"
#include "service/MbnExports.h"
#include "service/MbnStateQueries.h"
#include "service/PowerState.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"

DWORD HandleMbimArrivalThread() {
  static const char* kName = "HandleMbimArrivalThread";
  VyxLog("%s ++\n", kName);
  const ServiceHooks& h = Hooks();
  CallHook(h.StartCellularMissingTimer);
  // Nonzero means connected; otherwise the timer started above keeps running.
  if (ConnectMBIMInterfaceOnce() != 0) {
    InitHistoryEventState(false);
    CallHook(h.StopCellularMissingTimer);
  }
  CallHook(h.StartThreadModemTrace);  // connected or not
  VyxLog("%s --\n", kName);
  return 0;
}

DWORD HandleMbimRemovalThread() {
  static const char* kName = "HandleMbimRemovalThread";
  VyxLog("Thread: %s -> Started\n", kName);
  // The stored modem values are overwritten before the disconnect, so they do not outlast the
  // modem.
  WriteConfigValue(L"Systeminfo", L"MODEMVERSION", L"N/A");
  WriteConfigValue(L"Systeminfo", L"XGENDATAVER", L"N/A");
  const ServiceHooks& h = Hooks();
  CallHook(h.StopDisconnectTimer);
  CallHook(h.StopNIATimer);
  CallHook(h.StopNoServiceTimer);
  CallHook(h.StopSimLostTimer);
  if (g_dwPowerState == 0) CallHook(h.StartCellularMissingTimer);
  DisconnectInterface();
  VyxLog("%s <- Exit\n", kName);
  return 0;
}
