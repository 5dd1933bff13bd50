// kt590-host: drives the simulated host for tests and for a person at a
// terminal.
//   kt590-host event session logoff|shutdown   post a host event: a user logging off, the
//                                              machine shutting down
//   kt590-host event power suspend|standby|resume-suspend|resume-standby|resume-auto|<n>
//                                              a power transition (PBT_ type 4, 5, 7, 8, 18
//                                              or any number)
//   kt590-host event display on|off|<n>        the display's state (1, 0 or any number)
//   kt590-host event setting <GUID> <n>        a change of a power setting to the value n
//   kt590-host service start NAME              start an installed service
//   kt590-host service stop NAME               stop it and wait until it has stopped
//   kt590-host service status NAME             print its state
//   kt590-host service boot                    start every auto-start service, as at boot
//   kt590-host boot                            play a boot of the host: every configured
//                                              autologger starts as a running trace session
//   kt590-host stop-tools                      end the tools' background processes (trace
//                                              session writers) of this host root
//   kt590-host net offline|online              the host's network: downloads and pings fail
//                                              at once while offline
//   kt590-host net route HOST ADDRESS:PORT     downloads from HOST go to ADDRESS:PORT
//   kt590-host net                             print the network facts
//   kt590-host devices                         print the host's device table, one row a line
//                                              (in a root that follows the machine, brought
//                                              up to date with it first)
// The host root is $KT590_HOST_ROOT.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/host_tasks.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/device_table.h"
#include "win32/devguid.h"
#include "win32/host_events.h"
#include "win32/host_facts.h"
#include "win32/host_network.h"
#include "win32/power_events.h"
#include "win32/service.h"
#include "win32/text.h"

namespace {

constexpr const char* kUsage =
    "usage: kt590-host event session logoff|shutdown\n"
    "       kt590-host event power suspend|standby|resume-suspend|resume-standby|resume-auto|<n>\n"
    "       kt590-host event display on|off|<n>\n"
    "       kt590-host event setting <GUID> <n>\n"
    "       kt590-host service start|stop|status NAME\n"
    "       kt590-host service boot\n"
    "       kt590-host boot\n"
    "       kt590-host stop-tools\n"
    "       kt590-host net [offline|online|route HOST ADDRESS:PORT]\n"
    "       kt590-host devices\n";

const char* StateName(DWORD state) {
  static const char* kNames[] = {"unknown", "stopped", "start-pending", "stop-pending", "running",
                                 "continue-pending", "pause-pending", "paused"};
  return state <= SERVICE_PAUSED ? kNames[state] : "unknown";
}

// The channel line of an event command, or "" when the command is not one.
std::string EventLine(const std::vector<std::string>& a) {
  namespace pe = win32::power_events;
  if (a.size() == 3 && a[1] == "session" && (a[2] == "logoff" || a[2] == "shutdown")) return a[1] + " " + a[2];
  if (a.size() == 3 && a[1] == "power") {
    if (const auto type = pe::PowerTypeFromName(a[2])) return pe::PowerLine(*type);
  }
  if (a.size() == 3 && a[1] == "display") {
    if (const auto value = pe::DisplayValueFromName(a[2])) return pe::DisplayLine(*value);
  }
  if (a.size() == 4 && a[1] == "setting") {
    const auto guid = win32::ParseGuid(a[2]);
    const auto value = pe::NumberFromText(a[3]);
    if (guid && value) return pe::SettingLine(*guid, *value);
  }
  return {};
}

int Event(const std::vector<std::string>& a) {
  const std::string line = EventLine(a);
  if (line.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!win32::host_events::Post(line)) {
    std::fprintf(stderr, "kt590-host: cannot write %s\n", win32::host_events::ChannelPath().c_str());
    return 1;
  }
  return 0;
}

int WithService(const std::string& name, DWORD access, int (*action)(SC_HANDLE, const std::string&)) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, win32::Utf8ToWide(name).c_str(), access) : nullptr;
  if (!service) {
    std::fprintf(stderr, "kt590-host: service %s is not installed\n", name.c_str());
    if (manager) CloseServiceHandle(manager);
    return 1;
  }
  const int r = action(service, name);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return r;
}

int Start(SC_HANDLE service, const std::string& name) {
  if (!StartServiceW(service, 0, nullptr)) {
    std::fprintf(stderr, "kt590-host: %s did not start (error %u)\n", name.c_str(), GetLastError());
    return 1;
  }
  std::printf("%s started\n", name.c_str());
  return 0;
}

int Stop(SC_HANDLE service, const std::string& name) {
  SERVICE_STATUS s{};
  if (!ControlService(service, SERVICE_CONTROL_STOP, &s)) {
    std::fprintf(stderr, "kt590-host: %s cannot be stopped (error %u)\n", name.c_str(), GetLastError());
    return 1;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (QueryServiceStatus(service, &s) && s.dwCurrentState != SERVICE_STOPPED &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::printf("%s %s\n", name.c_str(), StateName(s.dwCurrentState));
  return s.dwCurrentState == SERVICE_STOPPED ? 0 : 1;
}

int Status(SC_HANDLE service, const std::string& name) {
  SERVICE_STATUS s{};
  if (!QueryServiceStatus(service, &s)) return 1;
  std::printf("%s %s\n", name.c_str(), StateName(s.dwCurrentState));
  return 0;
}

int Service(const std::vector<std::string>& a) {
  if (a.size() == 2 && a[1] == "boot") {
    int r = 0;
    for (const auto& name : win32::services::AutoStartServices())
      if (WithService(win32::WideToUtf8(name), SERVICE_START, Start) != 0) r = 1;
    return r;
  }
  if (a.size() != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (a[1] == "start") return WithService(a[2], SERVICE_START, Start);
  if (a[1] == "stop") return WithService(a[2], SERVICE_STOP | SERVICE_QUERY_STATUS, Stop);
  if (a[1] == "status") return WithService(a[2], SERVICE_QUERY_STATUS, Status);
  std::fputs(kUsage, stderr);
  return 2;
}

// The boot's trace sessions are logman's: it is run from the host's
// System32 with its boot verb.
int Boot() {
  std::wstring line = L"logman --boot";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "kt590-host: no logman in the host's C:\\Windows\\System32 (error %u)\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

int StopTools() {
  std::printf("%d background process(es) ended\n", win32::host::StopBackgroundTasks());
  return 0;
}

int Net(const std::vector<std::string>& a) {
  namespace h = win32::host;
  bool ok = true;
  if (a.size() == 2 && (a[1] == "offline" || a[1] == "online")) {
    ok = h::SetHostOffline(a[1] == "offline");
  } else if (a.size() == 4 && a[1] == "route" && !a[2].empty() && a[3].find(':') != std::string::npos) {
    ok = h::SetRoute(a[2], a[3]);
  } else if (a.size() != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!ok) {
    std::fprintf(stderr, "kt590-host: cannot write %s\n", h::FactsPath().c_str());
    return 1;
  }
  std::printf("%s\n", h::HostOffline() ? "offline" : "online");
  for (const auto& [host, to] : h::Routes()) std::printf("route %s %s\n", host.c_str(), to.c_str());
  return 0;
}

int Devices() {
  const auto table = win32::devices::Load();
  for (const auto& row : table.devices) {
    std::string nodes;
    for (const auto& i : row.interfaces)
      if (!i.node.empty() && nodes.find(i.node) == std::string::npos) nodes += " " + i.node;
    if (!row.tty.empty() && nodes.find(row.tty) == std::string::npos) nodes += " " + row.tty;
    std::printf("%s%s\n", row.friendlyName.empty() ? row.description.c_str() : row.friendlyName.c_str(), nodes.c_str());
  }
  if (table.devices.empty()) std::printf("(no devices)\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (!a.empty() && a[0] == "event") return Event(a);
  if (!a.empty() && a[0] == "service") return Service(a);
  if (a.size() == 1 && a[0] == "boot") return Boot();
  if (a.size() == 1 && a[0] == "stop-tools") return StopTools();
  if (a.size() == 1 && a[0] == "devices") return Devices();
  if (!a.empty() && a[0] == "net") return Net(a);
  std::fputs(kUsage, stderr);
  return 2;
}
