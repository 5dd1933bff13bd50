/*
 * Ties the process to the Windows service manager: registers a control handler, reports state
 * changes and keeps the service thread blocked on a stop event while the work runs. ServiceMain
 * registers first, because a status report needs the handle, and RunServiceWork then starts the
 * work, waits and closes it. The control handler only reports STOP_PENDING and sets the event, so
 * the slow shutdown runs on the ServiceMain thread.
 */
#include "service/ServiceLifeCycle.h"

#include <atomic>
#include <mutex>

#include "service/EventRecorder.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "service/WorkSequence.h"
#include "win32/console.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/service.h"
#include "win32/sync.h"

namespace {

// How long the manager is told to wait between two stop reports.
constexpr DWORD kStopWaitHint = 3000;

std::mutex g_statusLock;
SERVICE_STATUS g_status{};
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
// Guarded by g_statusLock like the status itself; ServiceMain sets it back to 1 for each run.
int g_checkPoint = 1;
std::atomic<HANDLE> g_stopEvent{nullptr};

}  // namespace

void ReportServiceStatus(DWORD currentState, DWORD win32ExitCode, DWORD waitHint) {
  std::lock_guard<std::mutex> lock(g_statusLock);
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = currentState;
  g_status.dwWin32ExitCode = win32ExitCode;
  g_status.dwWaitHint = waitHint;
  g_status.dwControlsAccepted = currentState == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP;
  // The manager reads a rising check point as progress. A run sends 1 with START_PENDING, 0 with
  // RUNNING, 2 with the first STOP_PENDING, then 3, 4 and so on.
  g_status.dwCheckPoint =
      currentState == SERVICE_RUNNING || currentState == SERVICE_STOPPED ? 0 : static_cast<DWORD>(g_checkPoint++);
  if (!SetServiceStatus(g_statusHandle, &g_status)) ReportDebugError(L"SetServiceStatus failed!!");
}

void ReportStopProgress() {
  {
    std::lock_guard<std::mutex> lock(g_statusLock);
    // The block ends here to release the lock, because ReportServiceStatus takes it again and
    // std::mutex is not recursive.
    if (!g_statusHandle || g_status.dwCurrentState != SERVICE_STOP_PENDING) return;
  }
  ReportServiceStatus(SERVICE_STOP_PENDING, 0, kStopWaitHint);
}

void ServiceCtrlHandler(DWORD control) {
  if (control != SERVICE_CONTROL_STOP) return;
  // The stop waits for the threads; the manager is told to expect check points.
  ReportServiceStatus(SERVICE_STOP_PENDING, 0, kStopWaitHint);
  if (HANDLE e = g_stopEvent.load()) SetEvent(e);
}

void RunServiceWork() {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stop) {
    ReportServiceStatus(SERVICE_STOPPED, 0, 0);
    return;
  }
  // Set before RUNNING is reported, since that report is the first to accept a stop. The event is
  // manual-reset, so a stop that arrives during VyxWorkStart is still there for the wait below.
  g_stopEvent = stop;
  ReportServiceStatus(SERVICE_RUNNING, 0, 0);
  VyxWorkStart();
  WaitForSingleObject(stop, INFINITE);
  VyxWorkClose();
  ReportServiceStatus(SERVICE_STOPPED, 0, 0);
  // Cleared before the handle is closed, so that a later control finds null.
  g_stopEvent = nullptr;
  CloseHandle(stop);
}

void ServiceMain(DWORD, LPWSTR*) {
  SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerW(kServiceName, ServiceCtrlHandler);
  if (!handle) {
    ReportDebugError(L"RegisterServiceCtrlHandler failed!!");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_statusLock);
    g_statusHandle = handle;
    g_checkPoint = 1;
  }
  ReportServiceStatus(SERVICE_START_PENDING, 0, 3000);
  RunServiceWork();
  std::lock_guard<std::mutex> lock(g_statusLock);
  g_statusHandle = nullptr;
}

void HandlePCShutdown() {
  if (g_settings.isServiceLogging != 1) return;
  const ServiceHooks& h = Hooks();
  // Traces stop before the export and the copy, and the service log is copied last, after the
  // steps that may add to it.
  if (g_settings.GeolocationTrace == 1) CallHook(h.GeoTraceStop);
  if (h.ModemTraceRunning && h.ModemTraceRunning()) {
    VyxLog("%s: STOP Modem trace when PC is shutting down...\n", "HandlePCShutdown");
    CallHook(h.VyxModemTraceStopThread);
  }
  if (g_settings.WindowsEvents == 1) CallHook(h.ExportWindowsEventLogs);
  CallHook(h.CopyServiceLogToLogRoot);
}

BOOL HandlerPCRoutine(DWORD ctrlType) {
  if (ctrlType == CTRL_LOGOFF_EVENT) {
    WriteHistoryLine("   *****Current USER logoff...\n");
    VyxLog("%s CTRL_LOGOFF_EVENT\n", "HandlerPCRoutine");
  } else if (ctrlType == CTRL_SHUTDOWN_EVENT) {
    WriteHistoryLine("   *****Computer is shutting down...\n");
    VyxLog("%s CTRL_SHUTDOWN_EVENT\n", "HandlerPCRoutine");
    HandlePCShutdown();
  }
  // TRUE marks the event as handled, so the default handler, which would end the process, does not
  // run.
  return TRUE;
}

int RunInUserSession(const wchar_t* application, wchar_t* commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(application, commandLine, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                     nullptr, nullptr, &si, &pi)) {
    // Closing both handles does not end the new process; it goes on alone and nobody waits for it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return 1;
}
