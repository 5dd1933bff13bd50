/*
 * Entry point of the service executable, which acts as the service itself when run without
 * arguments and as a command-line tool otherwise. The tool installs or removes the service, or
 * switches the module's debug ports through the MBIM interface. Port names on the command line are
 * turned into a bit mask that the extension commands take. The process installs the service parts
 * first and closes the log last, whichever command ran.
 */
#include "service/CommandLine.h"

#include <strings.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "service/DeviceMonitor.h"
#include "service/ExtensionCommands.h"
#include "service/MbnClient.h"
#include "module_ids/ModuleUsbIds.h"
#include "service/ServiceParts.h"
#include "service/ServiceLifeCycle.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/service.h"
#include "win32/systime.h"
#include "win32/text.h"

namespace {

struct PortName {
  const char* name;
  DWORD bit;
};

const PortName kPortNames[] = {{"AT", kPortAt},   {"MD", kPortMd},           {"SAP", kPortSap},
                               {"ADB", kPortAdb}, {"NPT", kPortNpt},         {"META", kPortMeta},
                               {"FULLRAM", kPortFullRam}, {"GNSS", kPortGnss}, {"GNSSTEST", kPortGnssTest}};

constexpr std::size_t kNamesExamined = 8;

// A null never matches, so a missing argument fails the comparison without a check of its own.
bool Same(const wchar_t* a, const wchar_t* b) { return a && b && ::wcscasecmp(a, b) == 0; }

void Print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Expects on or off, then 0 or 1, then the port list. Every argument is checked before the log is
// opened or the device is touched, so a mistyped command has no effect beyond its message.
int RunDebugPort(int argc, wchar_t** argv) {
  const wchar_t* action = argc > 2 ? argv[2] : nullptr;
  const wchar_t* type = argc > 3 ? argv[3] : nullptr;
  const bool on = Same(action, L"on");
  if ((!on && !Same(action, L"off")) || (!Same(type, L"0") && !Same(type, L"1"))) {
    Print("Wrong command line format, check again!\n");
    PrintUsage();
    return 1;
  }
  const bool afterReboot = Same(type, L"1");
  DWORD mask = 0;
  // The count is tested first because argv[4] may be read only when a fifth argument exists.
  if (argc <= 4 || !ParseDebugPortList(argv[4], &mask)) {
    Print("Incorrect port name included, check again!\n");
    PrintUsage();
    return 1;
  }
  vyx_InitLogFile();
  VyxLog("PalvenorService EXE Version: %ls\n", kCommandLineVersion);
  VyxLog("Debugport control -> Start!\n");
  InitRegisterMBIMInterface();
  if (ConnectMBIMInterfaceOnce() != 1) {
    VyxLog("MBIM not available, check device!\n");
    return 1;
  }
  const DWORD status = on ? 1 : 0;
  // Type 1 goes through the USB profile command and takes effect after a reboot; type 0 goes
  // through the trace service command and acts at once.
  const HRESULT hr = afterReboot ? ARVEN_USB_PROFILE_MBIM_Extension(mask, status)
                                 : ARVEN_TRCSVC_MBIM_Extension(mask, status);
  // A pending switch counts as success here, not as an error.
  if (hr != S_OK && hr != kPortSwitchPending) {
    VyxLog(on ? "Turn On Port Failed!\n" : "Turn Off Port Failed!\n");
    return 1;
  }
  // The pause comes before the interface is closed: 500 ms for an immediate switch on, 100 ms for
  // either kind of switch off, none for a switch on that waits for a reboot.
  if (on && !afterReboot) Sleep(500);
  if (!on) Sleep(100);
  DeInitRegisterMBIMInterface();
  VyxLog("Debugport control -> OK!\n");
  return 0;
}

// Looks for the network adapter before anything else, so without it every command, install and
// remove included, ends with code 1.
int Run(int argc, wchar_t** argv) {
  wchar_t adapter[260];
  if (DeviceMonitor::SetDeviceInterfaceId(adapter, kNetInterfaceClass, module_ids::kNetAdapterHardwareId, 1) != 1) {
    Print("NetAdapter Driver is not available, check device!\n");
    return 1;
  }
  if (argc < 2) {
    // Writable because the table takes a non-const pointer. The null entry after it marks the end
    // of the table.
    static wchar_t name[] = L"PalvenorService";
    const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    // Blocks while the service runs. It fails when the program was started from a console instead
    // of by the service manager, and then the usage text is shown.
    if (!StartServiceCtrlDispatcherW(table)) PrintUsage();
    return 0;
  }
  if (Same(argv[1], L"install")) {
    SvcInstall();
    return 0;
  }
  if (Same(argv[1], L"remove")) {
    SvcRemove();
    return 0;
  }
  if (Same(argv[1], L"debugport")) return RunDebugPort(argc, argv);
  PrintUsage();
  return 0;
}

}  // namespace

// "AT,META" gives kPortAt | kPortMeta. "All" matches in any letter case, but single names must
// match exactly, without spaces. An unknown name returns false and leaves the mask as it was.
bool ParseDebugPortList(const std::wstring& list, DWORD* mask) {
  if (::wcscasecmp(list.c_str(), L"All") == 0) {
    *mask = kPortsAll;
    return true;
  }
  const std::string narrow = win32::WideToUtf8(list);
  DWORD bits = 0;
  std::size_t start = 0;
  for (std::size_t examined = 0; examined < kNamesExamined; ++examined) {
    const std::size_t comma = narrow.find(',', start);
    const std::string name = narrow.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // "Empty" is accepted but adds no bit, so alone it yields a mask of 0. An empty name is not
    // accepted: "AT," fails on the text after the comma.
    bool known = name == "Empty";
    for (const auto& p : kPortNames) {
      if (name == p.name) {
        bits |= p.bit;
        known = true;
      }
    }
    if (!known) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *mask = bits;
  return true;
}

// Run returns on every path instead of exiting, which is what lets the log be closed here.
int wmain(int argc, wchar_t** argv) {
  InstallServiceParts();
  const int code = Run(argc, argv);
  CloseServiceLog();
  return code;
}

void PrintUsage() {
  const std::string stars(54, '*');
  const std::string dashes(117, '-');
  std::printf("\n%s\n", stars.c_str());
  std::printf("PalvenorService EXE Version: %ls\n", kCommandLineVersion);
  std::printf("Usage: PalvenorService.exe [options]\n");
  std::printf("%s\n\n%s\n", stars.c_str(), dashes.c_str());
  std::printf("Debug port switch:[debugport] \n");
  std::printf("%s\n", dashes.c_str());
  std::printf("On: \tPalvenorService.exe debugport on $switch_type $port_name \n");
  std::printf("Off: \tPalvenorService.exe debugport off $switch_type $port_name \n");
  std::printf("$switch_type - 0: Take effect immediate; 1: Take effect after Reboot \n");
  std::printf(
      "$port_name - All: for all of the existing port; [Individual port name collection, divide with comma, eg. "
      "AT,META] \n");
  static const char* kPorts[] = {"AT: AT Port",       "MD: MD Logging Port",       "SAP: sAP Logging Port",
                                 "ADB: ADB Logging Port", "NPT: NPT Logging Port", "META: Meta Port",
                                 "FULLRAM: Full Ram Dump Port", "GNSS: GNSS Port",  "GNSSTEST: GNSS Test Port"};
  for (const char* p : kPorts) std::printf("%13s%s\n", "", p);
  std::printf("%s\n\n", dashes.c_str());
  std::fflush(stdout);
}

// Registers this executable as an automatically started service, sets its description and restart
// policy, and starts it right away.
void SvcInstall() {
  wchar_t path[260] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, 260);
  // A result equal to the buffer size means the path was cut short, and a cut path must not be
  // registered.
  if (n == 0 || n >= 260) {
    std::printf("%s: GetModuleFileName failed\n", "SvcInstall");
    return;
  }
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return;
  // Quoted so that a path with spaces, such as one under C:\Program Files, is read as one program
  // name.
  const std::wstring binary = L"\"" + std::wstring(path) + L"\"";
  SC_HANDLE service =
      CreateServiceW(manager, kServiceName, L"Palvenor Service", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                     SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr, nullptr,
                     nullptr);
  if (!service) {
    std::printf("%s: CreateService failed\n", "SvcInstall");
    CloseServiceHandle(manager);
    return;
  }
  Print("PalvenorService installed successfully\n");
  static wchar_t description[] = L"This service capture the host and modem trace.";
  SERVICE_DESCRIPTIONW d{description};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &d);
  // Delays are in milliseconds: the first two failures restart the service after 5 seconds each,
  // and later ones do nothing. The failure count resets after 86400 seconds, one day, without a
  // failure.
  SC_ACTION actions[3] = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_NONE, 120000}};
  SERVICE_FAILURE_ACTIONSW failure{86400, nullptr, nullptr, 3, actions};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
  StartServiceW(service, 0, nullptr);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

// Stops the service if it is running, waits for it to leave the stop-pending state, then deletes
// it.
void SvcRemove() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  // Asks only for the rights used below: delete, stop and query. Without a manager handle the open
  // is skipped, and the check that follows covers both failures.
  SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS)
                              : nullptr;
  if (!manager || !service) {
    if (manager) CloseServiceHandle(manager);
    return;
  }
  SERVICE_STATUS status{};
  // Fails when the service is not running, and then the wait is skipped and deletion goes ahead at
  // once.
  if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
    Sleep(1000);
    while (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOP_PENDING) Sleep(1000);
  }
  if (DeleteService(service)) Print("PalvenorService removed successfully\n");
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}
