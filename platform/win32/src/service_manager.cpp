// The manager's side: handles, the database calls and the start of a
// service process.

#include <chrono>
#include <cstring>
#include <cwchar>
#include <thread>

#include "environment_lock.h"
#include "program_search.h"
#include "service_control_channel.h"
#include "service_records.h"
#include "service_supervisor.h"
#include "win32/cmdline.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/registry.h"
#include "win32/service.h"
#include "win32/text.h"

// What an SC_HANDLE points to, for the manager and for a service alike. `access` holds the rights
// as they were asked for; opening does not judge them, and later calls test them through Granted.
struct ScHandleObject {
  bool manager = false;
  std::wstring name;  // the service's, empty for the manager
  DWORD access = 0;
};

namespace {

using namespace win32::detail;

constexpr auto kConnectBound = std::chrono::seconds(30);
constexpr int kControlBoundMs = 30000;

// Every bit of `need` must be held: a handle opened with SERVICE_START (0x10) and asked for
// SERVICE_STOP (0x20) gives 0, not 0x20, and is denied. The last error is set here, so callers
// just return.
bool Granted(SC_HANDLE h, DWORD need) {
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if ((h->access & need) != need) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Reads the database afresh on each call, because a handle can outlive its service; the result is
// then empty and the last error set.
std::optional<ServiceConfig> ConfigOf(SC_HANDLE h) {
  auto c = LoadServiceConfig(h->name);
  if (!c) SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
  return c;
}

// The failure actions the database keeps for the service ("restart 5000"
// strings) and their reset period.
void LoadFailureActions(const std::wstring& name, SupervisedStart& start) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  wchar_t list[1024] = {};
  // One character is held back from the zeroed buffer, so a list that fills the rest is still
  // followed by a NUL. A longer list fails the query and leaves the service without actions.
  DWORD size = sizeof list - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(key, L"FailureActions", nullptr, &type, reinterpret_cast<BYTE*>(list), &size) ==
          ERROR_SUCCESS &&
      type == REG_MULTI_SZ) {
    // Each string ends in a NUL, and an empty string ends the list.
    for (const wchar_t* item = list; *item; item += std::wcslen(item) + 1) {
      const std::wstring text = item;
      FailureAction a;
      // "restart 5000" gives restart with a delay of 5000, taken from after the blank at index 7.
      // "none", "reboot" and "run" all come out as no restart.
      a.restart = text.rfind(L"restart ", 0) == 0;
      const auto blank = text.find(L' ');
      if (blank != std::wstring::npos) a.delayMs = std::wcstol(text.c_str() + blank + 1, nullptr, 10);
      start.actions.push_back(a);
    }
  }
  DWORD reset = 0;
  // The query overwrites the size with what it read, so it must be set again for the DWORD.
  size = sizeof reset;
  if (RegQueryValueExW(key, L"FailureResetPeriod", nullptr, &type, reinterpret_cast<BYTE*>(&reset), &size) ==
      ERROR_SUCCESS)
    start.resetPeriodSeconds = static_cast<long>(reset);
  RegCloseKey(key);
}

// The environment for the service process: a copy of this one without the variables that are
// private to this process, then the root and the service's name set anew. Dropping the old entries
// first keeps a name from appearing twice.
std::vector<std::string> ServiceEnvironment(const std::wstring& name) {
  std::vector<std::string> env;
  for (auto& e : EnvironmentSnapshot()) {
    const std::string key = e.substr(0, e.find('='));
    if (key == win32::host::kProgramDirVariable || key == win32::host::kRootVariable || key == "KT590_SERVICE_NAME")
      continue;
    env.push_back(std::move(e));
  }
  // Made absolute because the service may start in another working folder, where a relative root
  // would point elsewhere.
  env.push_back(std::string(win32::host::kRootVariable) + "=" +
                std::filesystem::absolute(win32::host::Root()).string());
  env.push_back("KT590_SERVICE_NAME=" + win32::WideToUtf8(name));
  return env;
}

}  // namespace

// Only the local manager exists: a null or empty machine name is accepted, any other refused.
SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR, DWORD desiredAccess) {
  if (machineName && *machineName) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return new ScHandleObject{true, L"", desiredAccess};
}

// Adds a service to the database and returns a handle to it; nothing is started. The unnamed
// parameters are ignored.
SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR, LPDWORD, LPCWSTR, LPCWSTR serviceStartName, LPCWSTR) {
  if (!manager || !manager->manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!Granted(manager, SC_MANAGER_CREATE_SERVICE)) return nullptr;
  // The name becomes part of a registry key path and of the run folder's path, where a slash of
  // either kind would act as a separator.
  if (!serviceName || !*serviceName || std::wcschr(serviceName, L'\\') || std::wcschr(serviceName, L'/') ||
      !binaryPathName || !*binaryPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Names are compared without regard to ASCII case, so "Spooler" and "SPOOLER" clash. A service
  // marked for deletion keeps its name taken until it is removed, and gets its own error code.
  for (const auto& existing : ServiceNames()) {
    if (win32::WideToUtf8(existing).size() == win32::WideToUtf8(serviceName).size() &&
        ::strcasecmp(win32::WideToUtf8(existing).c_str(), win32::WideToUtf8(serviceName).c_str()) == 0) {
      auto c = LoadServiceConfig(existing);
      SetLastError(c && c->deletePending ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
      return nullptr;
    }
  }
  ServiceConfig c;
  c.name = serviceName;
  c.displayName = displayName && *displayName ? displayName : serviceName;
  c.imagePath = binaryPathName;
  c.type = serviceType;
  c.startType = startType;
  c.errorControl = errorControl;
  c.objectName = serviceStartName ? serviceStartName : L"LocalSystem";
  // Zero means success, so the branch is entered only with an error code.
  if (DWORD r = SaveServiceConfig(c)) {
    SetLastError(r);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return new ScHandleObject{false, serviceName, desiredAccess};
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess) {
  if (!manager || !manager->manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!serviceName || !LoadServiceConfig(serviceName)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return new ScHandleObject{false, serviceName, desiredAccess};
}

// Frees the handle only; the service and its database entry stay as they are.
BOOL CloseServiceHandle(SC_HANDLE handle) {
  if (!handle) return Fail(ERROR_INVALID_HANDLE);
  delete handle;
  return TRUE;
}

// Stores the settings as plain values under the service's key. LoadFailureActions reads the
// failure actions back at the next start, so a change does not reach a run that was started
// earlier.
BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info) {
  if (!Granted(service, SERVICE_CHANGE_CONFIG) || !ConfigOf(service)) return FALSE;
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  DWORD r = ERROR_INVALID_PARAMETER;
  if (infoLevel == SERVICE_CONFIG_DESCRIPTION) {
    const auto* d = static_cast<SERVICE_DESCRIPTIONW*>(info);
    // A null description is stored as an empty string. The size passed on is in bytes and counts
    // the final NUL.
    const std::wstring text = d->lpDescription ? d->lpDescription : L"";
    r = SetServiceValue(service->name, L"Description", REG_SZ, text.c_str(),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  } else if (infoLevel == SERVICE_CONFIG_FAILURE_ACTIONS) {
    const auto* f = static_cast<SERVICE_FAILURE_ACTIONSW*>(info);
    // Kept readable: "restart 5000", one action a string.
    std::wstring actions;
    for (DWORD i = 0; f->lpsaActions && i < f->cActions; ++i) {
      static const wchar_t* kNames[] = {L"none", L"restart", L"reboot", L"run"};
      // Unsigned, so that a negative type also fails the range test below and is stored as "none".
      const auto type = static_cast<unsigned>(f->lpsaActions[i].Type);
      actions += std::wstring(type < 4 ? kNames[type] : L"none") + L" " + std::to_wstring(f->lpsaActions[i].Delay);
      actions.push_back(L'\0');
    }
    // The empty string that ends the list: a restart after 5000 and a none of 0 give "restart
    // 5000\0none 0\0\0". With no actions, this NUL alone is stored and reads back as an empty
    // list.
    actions.push_back(L'\0');
    r = SetServiceValue(service->name, L"FailureActions", REG_MULTI_SZ, actions.c_str(),
                        static_cast<DWORD>(actions.size() * sizeof(wchar_t)));
    // Each value is written only if the one before it succeeded; those already written stay. A
    // null command leaves the stored one alone.
    if (!r)
      r = SetServiceValue(service->name, L"FailureResetPeriod", REG_DWORD, &f->dwResetPeriod,
                          sizeof f->dwResetPeriod);
    if (!r && f->lpCommand) {
      const std::wstring command = f->lpCommand;
      r = SetServiceValue(service->name, L"FailureCommand", REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (r) return Fail(r);
  return TRUE;
}

// Starts the service's process under supervision and waits until it has connected. The arguments
// come from the image path alone; those passed by the caller are ignored.
BOOL StartServiceW(SC_HANDLE service, DWORD, LPCWSTR*) {
  if (!Granted(service, SERVICE_START)) return FALSE;
  auto c = ConfigOf(service);
  if (!c) return FALSE;
  if (c->deletePending) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (c->startType == SERVICE_DISABLED) return Fail(ERROR_SERVICE_DISABLED);
  // The pending states count as running too, so a second start during a slow one is refused.
  if (CurrentStatus(c->name).dwCurrentState != SERVICE_STOPPED) return Fail(ERROR_SERVICE_ALREADY_RUNNING);

  const auto words = win32::SplitCommandLine(c->imagePath);
  if (words.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  std::string program;
  if (DWORD r = FindProgram(words[0], &program)) return Fail(r);
  // The first argument is the program as found, not the first word of the image path.
  std::vector<std::string> args{program};
  for (std::size_t i = 1; i < words.size(); ++i) args.push_back(win32::WideToUtf8(words[i]));

  const auto folder = win32::services::RunFolder(c->name);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Done before the process starts, so that it cannot delete the new run's file. A missing file,
  // as on a first start, is no error.
  std::filesystem::remove(folder / "status", ec);
  // The actions, the reset period and the working folder start out empty and are filled in below.
  SupervisedStart start{program, args, ServiceEnvironment(c->name), (folder / "output.log").string(),
                        (folder / "status").string(), {}, 0, {}};
  LoadFailureActions(c->name, start);
  // A service starts in the system folder, where its commands' bare file
  // names (a boot trace's file, say) lie.
  const std::filesystem::path system = win32::host::ToNative(std::wstring_view(L"C:\\Windows\\System32"));
  // Without that folder, the working folder stays empty.
  if (std::filesystem::is_directory(system, ec)) start.workingFolder = system.string();
  const pid_t pid = StartSupervised(start);
  if (pid <= 0) return Fail(ERROR_PROCESS_ABORTED);

  // The start counts once the process has connected to its dispatcher.
  const auto end = std::chrono::steady_clock::now() + kConnectBound;
  while (std::chrono::steady_clock::now() < end) {
    auto s = ReadRunState(c->name);
    // The dispatcher writes its own pid with its first report, so a match proves that this very
    // process has connected, not an earlier run. The service may still be start-pending when TRUE
    // is returned.
    if (s && s->pid == pid) return TRUE;
    // A process that died can no longer connect, so the wait ends early, with the same error as a
    // timeout.
    if (!ProcessAlive(pid)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Fail(ERROR_SERVICE_REQUEST_TIMEOUT);
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  if (!Granted(service, SERVICE_QUERY_STATUS)) return FALSE;
  if (!status) return Fail(ERROR_INVALID_PARAMETER);
  auto c = ConfigOf(service);
  if (!c) return FALSE;
  *status = CurrentStatus(c->name);
  return TRUE;
}

// Checks the control against what the service last said it accepts, then sends it and waits for
// the handler to finish.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  const DWORD need = control == SERVICE_CONTROL_STOP ? SERVICE_STOP : SERVICE_INTERROGATE;
  if (!Granted(service, need)) return FALSE;
  auto c = ConfigOf(service);
  if (!c) return FALSE;
  const SERVICE_STATUS now = CurrentStatus(c->name);
  // Filled in before the checks, so a caller that is refused can still see the state that caused
  // it.
  if (status) *status = now;
  if (now.dwCurrentState == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
  // A service still starting or stopping may take the stop later or need none, so it gets a
  // different error from one that runs but does not accept stops.
  if (control == SERVICE_CONTROL_STOP && !(now.dwControlsAccepted & SERVICE_ACCEPT_STOP))
    return Fail(now.dwCurrentState == SERVICE_START_PENDING || now.dwCurrentState == SERVICE_STOP_PENDING
                    ? ERROR_SERVICE_CANNOT_ACCEPT_CTRL
                    : ERROR_INVALID_SERVICE_CONTROL);
  if ((control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE) &&
      !(now.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE))
    return Fail(ERROR_INVALID_SERVICE_CONTROL);
  if (control == SERVICE_CONTROL_SHUTDOWN) return Fail(ERROR_INVALID_SERVICE_CONTROL);
  // Blocks for up to 30 seconds. Success means that the handler has returned, not that the service
  // has stopped: the status read next may still be stop-pending.
  if (DWORD r = SendServiceControl(c->name, control, kControlBoundMs)) return Fail(r);
  if (status) *status = CurrentStatus(c->name);
  return TRUE;
}

// Removes a stopped service at once. Any other is only marked, which blocks new starts, and goes
// when it reports its stop through SetServiceStatus. The handle stays allocated either way and
// must still be closed.
BOOL DeleteService(SC_HANDLE service) {
  if (!Granted(service, DELETE)) return FALSE;
  auto c = ConfigOf(service);
  if (!c) return FALSE;
  if (c->deletePending) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  const DWORD r = CurrentStatus(c->name).dwCurrentState == SERVICE_STOPPED ? RemoveServiceConfig(c->name)
                                                                           : MarkServiceDeletePending(c->name);
  if (r) return Fail(r);
  return TRUE;
}
