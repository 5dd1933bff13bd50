// The service process's side: the dispatcher that connects to the manager,
// runs the service main and carries the controls to the handler, and the
// status reports.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "environment_lock.h"
#include "service_control_channel.h"
#include "service_records.h"
#include "win32/errors.h"
#include "win32/service.h"
#include "win32/text.h"

// What a status handle points to. It is valid only while it equals `g_statusHandle`; the name is a
// copy, so reports need no other global.
struct ScStatusHandleObject {
  std::wstring name;
};

namespace {

using namespace win32::detail;

constexpr const char* kServiceNameVariable = "KT590_SERVICE_NAME";

// Guards the service name, the handler and the status handle, which the dispatcher's thread and
// the service's threads share. `g_stopped` is atomic because the dispatcher loop reads it without
// this lock.
std::mutex g_lock;
std::wstring g_serviceName;  // set while the dispatcher runs
LPHANDLER_FUNCTION g_handler = nullptr;
ScStatusHandleObject* g_statusHandle = nullptr;
std::atomic<bool> g_stopped{false};
int g_wakeFd = -1;

// Breaks the dispatcher's poll. The pipe does not block, so a write to a full one is dropped,
// which does no harm: the bytes already there wake the poll.
void Wake() {
  const char c = 1;
  if (g_wakeFd >= 0) [[maybe_unused]] ssize_t n = ::write(g_wakeFd, &c, 1);
}

// Returns the listening descriptor, or -1. The path is unlinked first because bind fails on a
// socket file left by an earlier run.
int Listen(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Handles one client on the dispatcher's thread and closes it. A client that connects but sends
// nothing holds up the loop for five seconds at most.
void Serve(int client) {
  DWORD control = 0;
  pollfd p{client, POLLIN, 0};
  if (::poll(&p, 1, 5000) == 1 && ::recv(client, &control, sizeof control, MSG_WAITALL) == sizeof control) {
    // The handler is copied under the lock but called without it: a handler usually calls
    // SetServiceStatus, which takes the same non-recursive mutex and would deadlock.
    LPHANDLER_FUNCTION handler = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      handler = g_handler;
    }
    if (handler) handler(control);
    const DWORD done = ERROR_SUCCESS;
    ::send(client, &done, sizeof done, MSG_NOSIGNAL);
  }
  ::close(client);
}

}  // namespace

BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* serviceTable) {
  if (!serviceTable || !serviceTable[0].lpServiceName || !serviceTable[0].lpServiceProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string started;
  {
    std::lock_guard<std::mutex> env(EnvironmentLock());
    const char* v = std::getenv(kServiceNameVariable);
    if (v) started = v;
    ::unsetenv(kServiceNameVariable);  // the service's own children are not services
  }
  // Stays null when the variable was absent, that is, when the manager did not start this process.
  // The scan runs to the null name that ends the table, so of two equal names the last one wins.
  const SERVICE_TABLE_ENTRYW* entry = nullptr;
  for (auto* e = serviceTable; e->lpServiceName; ++e)
    if (!started.empty() && ::strcasecmp(win32::WideToUtf8(e->lpServiceName).c_str(), started.c_str()) == 0) entry = e;
  if (!entry) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  const std::wstring name = win32::Utf8ToWide(started);
  // Listening starts before the run state is written, so a manager that sees the process connected
  // can send a control at once; it waits in the backlog until the loop below accepts it.
  const int listener = Listen(ControlSocketPath(name));
  int wake[2];
  if (listener < 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (listener >= 0) ::close(listener);
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_serviceName = name;
    g_wakeFd = wake[1];
    g_stopped = false;
  }
  // Connected: the manager sees the start pending from here on.
  ServiceRunState connected;
  // No controls are accepted yet, so ControlService refuses a stop until the service reports its
  // own status. The last field is the wait hint in milliseconds.
  connected.status = {SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 2000};
  connected.pid = ::getpid();
  WriteRunState(name, connected);

  std::atomic<bool> mainDone{false};
  // The service main gets its own thread so that this one stays free for controls. It may capture
  // locals by reference because it is joined before they go away.
  std::thread main([&] {
    wchar_t* argv[] = {entry->lpServiceName, nullptr};
    entry->lpServiceProc(1, argv);
    mainDone = true;
    Wake();
  });
  // Ends when the service main returns or the service reports itself stopped. Both set their flag
  // before they write to the pipe, so the wake-up cannot come before the flag it announces.
  while (!mainDone && !g_stopped) {
    pollfd p[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) {
      char buf[16];
      // Empties the pipe until the non-blocking read fails; a byte left behind would make each
      // later poll return at once.
      while (::read(wake[0], buf, sizeof buf) > 0) {
      }
    }
    if (p[0].revents & POLLIN) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) Serve(client);
    }
  }
  ::close(listener);
  ::unlink(ControlSocketPath(name).c_str());
  // The service main may still run after it has reported the stop, so the handle and the pipe it
  // can use are released only after the join.
  main.join();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_serviceName.clear();
    g_handler = nullptr;
    delete g_statusHandle;
    g_statusHandle = nullptr;
    g_wakeFd = -1;
  }
  ::close(wake[0]);
  ::close(wake[1]);
  return TRUE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR serviceName, LPHANDLER_FUNCTION handler) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_serviceName.empty() || !serviceName ||
      ::strcasecmp(win32::WideToUtf8(serviceName).c_str(), win32::WideToUtf8(g_serviceName).c_str()) != 0) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  g_handler = handler;
  // Registering again swaps the handler but returns the same handle, which the dispatcher frees
  // when it ends.
  if (!g_statusHandle) g_statusHandle = new ScStatusHandleObject{g_serviceName};
  return g_statusHandle;
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS serviceStatus) {
  std::wstring name;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!statusHandle || statusHandle != g_statusHandle) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    name = g_statusHandle->name;
  }
  if (!serviceStatus || serviceStatus->dwCurrentState < SERVICE_STOPPED ||
      serviceStatus->dwCurrentState > SERVICE_PAUSED) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  ServiceRunState s;
  s.status = *serviceStatus;
  s.pid = ::getpid();
  if (!WriteRunState(name, s)) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  // DeleteService only marks a service that is not stopped; the removal is finished here, once the
  // service reports its stop.
  if (serviceStatus->dwCurrentState == SERVICE_STOPPED) {
    auto c = LoadServiceConfig(name);
    if (c && c->deletePending) RemoveServiceConfig(name);
    g_stopped = true;
    // The dispatcher resets `g_wakeFd` under this lock before it closes the pipe, so Wake sees
    // either an open descriptor or -1.
    std::lock_guard<std::mutex> lock(g_lock);
    Wake();
  }
  return TRUE;
}
