// The operations that the start and stop sequences, the console events and
// the worker threads call in other parts of the service (the device monitor,
// the event recorder, power and screen notifications, system information,
// scenario starters and stoppers, host logging, modem and sAP trace). Each
// entry does nothing until the part that owns it fills it in; tests put
// recorders of the calls in its place. Entries are set before the service
// starts and read afterwards.
#pragma once

#include <functional>
#include <string>

#include "win32/types.h"

struct ServiceHooks {
  // Device monitor: one table row, then the ports' presence.
  std::function<void(int row, const GUID& classGuid, const std::wstring& hardwareId, const wchar_t* name)>
      InitializeMonitor;
  std::function<void()> UpdatePortStatus;
  // The stop: every row's notification cancelled before what its handlers
  // use goes away.
  std::function<void()> CancelDeviceNotifications;
  // What the handlers of the network adapter's row ask of the state queries.
  std::function<void()> QueryNetAdapterDeviceState;
  // The bodies of the threads the Mobile Broadband interface's arrival and
  // removal start (they run one after the other, in the order of events).
  std::function<void()> HandleMbimArrivalThread, HandleMbimRemovalThread;
  // Whether a row's device is present (when unset, the network adapter's
  // presence is looked up directly).
  std::function<bool(int row)> DeviceRowPresent;
  // Event recorder: the initial state of a logging run.
  std::function<void(bool banner)> InitHistoryEventState;
  // Power and screen notifications.
  std::function<void()> RegisterPowerNotification, RegisterScreenNotification, UnregisterPowerNotification,
      UnregisterScreenNotification;
  // System information: each writes its Systeminfo key.
  std::function<void()> GetCPUInfo, SystemInfoGetOsVer, SystemInfoGetBiosVer, SystemInfoGetSysSku,
      SystemInfoGetGNSSVer, GetNetApaterDeviceVersion;
  // Scenarios: the start-up checks and the starters and stoppers that the
  // Mobile Broadband events call.
  std::function<void()> StartMBIMDetectThread, StartPingDetectThread;
  std::function<void()> StartCellularMissingTimer, StartDisconnectTimer, StartNIATimer, StartNoServiceTimer,
      StartSimLostTimer, StopCellularMissingTimer, StopDisconnectTimer, StopNIATimer, StopNoServiceTimer,
      StopSimLostTimer, StartYellowBangTimer, StartConditionalScenario;
  // Host logging and the traces the shutdown saves.
  std::function<void(int)> VyxTraceStop;
  std::function<void()> GeoTraceStop, ExportWindowsEventLogs, CopyServiceLogToLogRoot;
  std::function<bool()> ModemTraceRunning;
  std::function<void()> VyxModemTraceStopThread;
  // What host logging calls in parts built later: the scenario timers, the
  // event recorder's opening and closing, and the modem and sAP traces.
  std::function<void()> InitAllConditionalSaveTimer, DeInitAllConditionalSaveTimer, CloseHistoryEvent,
      StartThreadModemTrace, SapTraceStart, SapTraceStop;
  std::function<int(const std::wstring& root)> InitHistoryEvent;
  // The stops' waits on the scenarios: the wake of the start-up checks that
  // have no stop event, and the wait (bounded, in ms) for the conditional
  // saves still running, calling `progress` now and then; true when none is
  // left.
  std::function<void()> WakeStartupChecks;
  std::function<bool(DWORD boundMs, const std::function<void()>& progress)> WaitConditionalSaves;
  // The service stop's check point while it waits (nothing outside a stop).
  std::function<void()> ReportStopProgress;
  // The modem-trace start as the device monitor's handlers ask for it: handed
  // to a worker, so that no MBIM command waits under the monitor's lock.
  std::function<void()> QueueStartThreadModemTrace;
  // The workers' request bodies: each serves one pending request when its
  // request event is set.
  std::function<void()> ServeFlashRequest, ServePortConfigRequest, ServeTraceRequest;
};

ServiceHooks& Hooks();

// Calls the entry when it is filled in.
template <class Entry, class... Args>
void CallHook(const Entry& entry, Args&&... args) {
  if (entry) entry(std::forward<Args>(args)...);
}
