// The service control manager of the host. Its database is the registry of
// the host root (HKLM\SYSTEM\CurrentControlSet\Services\<name>: ImagePath,
// Type, Start, ErrorControl, ObjectName, DisplayName, Description and the
// failure actions), so an installed service stays installed across runs.
// The run-time state of each service lives in <host root>/Services/<name>/:
// "status" (the last status the service reported, with its process id),
// "status.log" (every report, one line each: state, check point, wait hint),
// "control.sock" (the control channel of the running service process) and
// "output.log" (the service process's standard output and error).
//
// StartService starts the registered program as a service process: detached
// from the caller, in its own session, with the caller's environment less the
// program-folder override, and told its service name so that the dispatcher
// connects. The process has ERROR_SERVICE_REQUEST_TIMEOUT's 30 s to connect.
// A service whose process has ended counts as stopped whatever it reported
// last. A service process that ends without having reported stopped (a
// crash, a kill; not SIGTERM, which stands for the machine going down) is
// restarted as its failure actions say, counting failures anew after their
// reset period.
//
// Access masks are checked against what a handle was opened with.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "win32/types.h"

struct ScHandleObject;
using SC_HANDLE = ScHandleObject*;
struct ScStatusHandleObject;
using SERVICE_STATUS_HANDLE = ScStatusHandleObject*;

constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;

constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;
#ifndef DELETE
constexpr DWORD DELETE = 0x00010000;
#endif

constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010;
constexpr DWORD SERVICE_AUTO_START = 0x00000002;
constexpr DWORD SERVICE_DEMAND_START = 0x00000003;
constexpr DWORD SERVICE_DISABLED = 0x00000004;
constexpr DWORD SERVICE_ERROR_NORMAL = 0x00000001;

constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
constexpr DWORD SERVICE_PAUSE_PENDING = 6;
constexpr DWORD SERVICE_PAUSED = 7;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
constexpr DWORD SERVICE_CONTROL_SHUTDOWN = 5;

constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;
constexpr DWORD SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2;
constexpr DWORD SERVICE_ACCEPT_SHUTDOWN = 0x4;

constexpr DWORD SERVICE_CONFIG_DESCRIPTION = 1;
constexpr DWORD SERVICE_CONFIG_FAILURE_ACTIONS = 2;

constexpr DWORD ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr DWORD ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;
constexpr DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
constexpr DWORD ERROR_PROCESS_ABORTED = 1067;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

struct SERVICE_DESCRIPTIONW {
  LPWSTR lpDescription;
};

enum SC_ACTION_TYPE { SC_ACTION_NONE = 0, SC_ACTION_RESTART = 1, SC_ACTION_REBOOT = 2, SC_ACTION_RUN_COMMAND = 3 };

struct SC_ACTION {
  SC_ACTION_TYPE Type;
  DWORD Delay;
};

struct SERVICE_FAILURE_ACTIONSW {
  DWORD dwResetPeriod;
  LPWSTR lpRebootMsg;
  LPWSTR lpCommand;
  DWORD cActions;
  SC_ACTION* lpsaActions;
};

using LPSERVICE_MAIN_FUNCTIONW = void (*)(DWORD argc, LPWSTR* argv);
using LPHANDLER_FUNCTION = void (*)(DWORD control);

struct SERVICE_TABLE_ENTRYW {
  LPWSTR lpServiceName;
  LPSERVICE_MAIN_FUNCTIONW lpServiceProc;
};

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess);
// ERROR_SERVICE_EXISTS when the name is taken, ERROR_INVALID_PARAMETER for an
// empty name or binary path.
SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR password);
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess);
BOOL CloseServiceHandle(SC_HANDLE handle);
BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info);
// ERROR_SERVICE_ALREADY_RUNNING, ERROR_SERVICE_DISABLED, ERROR_FILE_NOT_FOUND
// for a program that cannot be run, ERROR_SERVICE_REQUEST_TIMEOUT when the
// process does not connect to its dispatcher in time.
BOOL StartServiceW(SC_HANDLE service, DWORD numArgs, LPCWSTR* args);
// Sends the control to the service process and returns once its handler has
// run, with the status it reported by then. ERROR_SERVICE_NOT_ACTIVE when it
// is not running, ERROR_INVALID_SERVICE_CONTROL for a control it does not
// accept.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// Removes the service from the database now when it is stopped, otherwise as
// soon as it reports stopped; ERROR_SERVICE_MARKED_FOR_DELETE the second time.
BOOL DeleteService(SC_HANDLE service);

// Connects the process to the service manager and runs the service's main
// function on a thread of its own; the calling thread then carries the
// control requests to the registered handler. Returns when the service has
// reported stopped and its main function has returned.
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when the process was not started
// by the service manager.
BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* serviceTable);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR serviceName, LPHANDLER_FUNCTION handler);
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS serviceStatus);

inline SC_HANDLE OpenSCManager(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess) {
  return OpenSCManagerW(machineName, databaseName, desiredAccess);
}
inline SC_HANDLE OpenService(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess) {
  return OpenServiceW(manager, serviceName, desiredAccess);
}
inline BOOL StartService(SC_HANDLE service, DWORD numArgs, LPCWSTR* args) {
  return StartServiceW(service, numArgs, args);
}

namespace win32::services {

// The folder of a service's run-time files.
std::filesystem::path RunFolder(const std::wstring& serviceName);
// The names of the installed services whose start type is automatic, in name
// order: what the service manager starts at boot.
std::vector<std::wstring> AutoStartServices();

}  // namespace win32::services
