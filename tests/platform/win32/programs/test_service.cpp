// A service program for the service manager's tests: it reports running,
// waits for the stop control, reports two stop-pending check points and
// stops.
#include <atomic>
#include <chrono>
#include <thread>

#include "win32/service.h"

namespace {

SERVICE_STATUS_HANDLE g_handle = nullptr;
std::atomic<bool> g_stop{false};

void Report(DWORD state, DWORD checkPoint) {
  SERVICE_STATUS s{SERVICE_WIN32_OWN_PROCESS, state, state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0u, 0, 0,
                   checkPoint, 1000};
  SetServiceStatus(g_handle, &s);
}

void Handler(DWORD control) {
  if (control == SERVICE_CONTROL_STOP) {
    Report(SERVICE_STOP_PENDING, 1);
    g_stop = true;
  }
}

void Main(DWORD, LPWSTR*) {
  g_handle = RegisterServiceCtrlHandlerW(L"TestService", Handler);
  Report(SERVICE_START_PENDING, 1);
  Report(SERVICE_RUNNING, 0);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Report(SERVICE_STOP_PENDING, 2);
  Report(SERVICE_STOPPED, 0);
}

}  // namespace

int main() {
  static wchar_t name[] = L"TestService";
  const SERVICE_TABLE_ENTRYW table[] = {{name, Main}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 3;
}
