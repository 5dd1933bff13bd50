// The modem side of log collection: while host logging runs with the modem
// trace wanted, the modem's MD logging port is switched on (over the
// trace-port device service) and, once it is present, the trace is marked
// running; a stop marks it stopped, switches the port off again when this
// component switched it on, and has the modem logs packed. Starts and stops
// may come from several threads at once: one lock of the component orders
// them, and no MBIM command is sent while the device monitor's lock is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "win32/types.h"

struct ModemSystemTime;
struct TraceLevelRecord;

extern std::atomic<bool> g_bModemTraceRunning;
extern std::atomic<bool> g_bMdLoggingPortEnabled;

// The MBIM calls the modem and sAP traces make; tests put fakes in place.
struct TracePortLinks {
  std::function<int()> ConnectOnce;  // 1 when an interface is connected
  std::function<HRESULT(std::uint32_t portNum, std::uint32_t portStatus)> TracePort;
};
TracePortLinks& TraceMbim();

class ModemTraceComponent {
 public:
  ModemTraceComponent() = delete;

  // How long a stop waits for the start thread.
  static constexpr DWORD kStartThreadJoinMs = 5000;

  static void StartThreadModemTrace();
  // The same call from the device monitor's handlers: queued for the
  // component's worker, which runs the calls in the order they came; returns
  // at once.
  static void QueueStartThreadModemTrace();
  // Waits until the worker has run every queued call; false after the bound.
  static bool WaitQueuedStarts(DWORD boundMs);
  static DWORD VyxModemTraceStartThread(LPVOID generation);
  static DWORD VyxModemTraceStopThread(LPVOID parameter);
  static DWORD CompressModemLogs(LPVOID);
  static DWORD CompressModemEELogs(LPVOID);
  static int CreateModemTraceFolder();

  // The time and trace-level group (no road calls it).
  static bool SetModemTraceTime();
  static std::uint32_t SyncModemSystemTime(ModemSystemTime time);
  static std::uint32_t QueryModemSystemTime();
  static void SetModemTraceLevel();
  static std::uint32_t SetModemTraceConfig(TraceLevelRecord config);
  static std::uint32_t QueryModemTraceConfig(std::uint32_t TraceSetCmd, BYTE* answer);
};

// Fills the modem-trace entries of the service hooks.
void InstallModemTrace();
