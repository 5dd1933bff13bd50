/*
 * Serves the modem requests raised through the settings: a filter file to send, a debug port
 * switch, a dual IPC set-up and an AT command. ServePortConfigRequest tests their triggers in that
 * order, and more than one can be served in a single call. The port switch and DIPC handlers leave
 * a result code in both the config file and g_settings, which also ends the request. Modem calls
 * go through the function table of PortRequests(); the AT command runs on a worker thread with a
 * bounded wait.
 */
#include "service/PortConfigRequests.h"

#include <cstring>
#include <string>

#include "logs/MdLoggingPort.h"
#include "logs/ModemTraceComponent.h"
#include "service/AtCommandRequests.h"
#include "service/ConfigFile.h"
#include "service/DeviceTable.h"
#include "service/MbnClient.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/threads.h"

// These two bound the waits in ServeAtCommandRequest: 10 s for the exchange, then 2 s more after
// the stop flag is set.
DWORD g_atRequestBoundMs = 10000;
DWORD g_atStopGraceMs = 2000;

namespace {

constexpr int kNetAdapterRow = 1;
// A mask value, not a bit index: it is tested directly against the port masks.
constexpr std::uint32_t kMdLoggingPortBit = 2;

// A pending switch counts as accepted, so the second half of a port switch follows it as well.
bool Accepted(HRESULT hr) { return hr == S_OK || hr == kPortSwitchPending; }

// "", "1", "2" and "3" are no request: the last three are answers.
bool FilterFileRequested(const std::string& value) {
  return !value.empty() && value != "1" && value != "2" && value != "3";
}

struct DipcKey {
  const char* name;
  std::atomic<int> ServiceSettings::*value;
};
// The position in this table is the bit number in DIPCSetItem: 1 selects the first entry, 8 the
// fourth. Reordering the rows would change what a stored selection means.
const DipcKey kDipcKeys[6] = {
    {"dual_ipc_mode", &ServiceSettings::dual_ipc_mode},
    {"ap_logging_interface", &ServiceSettings::ap_logging_interface},
    {"md_logging_interface", &ServiceSettings::md_logging_interface},
    {"md_at_interface", &ServiceSettings::md_at_interface},
    {"ap_pcie_port_config", &ServiceSettings::ap_pcie_port_config},
    {"md_pcie_port_config", &ServiceSettings::md_pcie_port_config},
};

void ServeFilterFile() {
  const std::string path = g_settings.Text(&SettingsTexts::ModemFilterBin);
  VyxLog("Send modem filter bin triggered...%s\n", path.c_str());
  // The request is emptied before the send, with the path kept in a local copy, so a send that
  // fails is not repeated on the next pass.
  WriteConfigValue(L"Modembroadbandlog", L"ModemFilterBin", L"");
  g_settings.SetText(&SettingsTexts::ModemFilterBin, std::string());
  PortRequests().SendFilterBin(path.c_str());
}

}  // namespace

PortRequestLinks& PortRequests() {
  // Built on the first call and shared from then on; the reference is not const, so a caller can
  // replace single entries.
  static PortRequestLinks links{
      [] { return ConnectMBIMInterfaceOnce(); },
      [](std::uint32_t port, std::uint32_t status) { return ARVEN_TRCSVC_MBIM_Extension(port, status); },
      [](std::uint32_t port, std::uint32_t status) { return ARVEN_USB_PROFILE_MBIM_Extension(port, status); },
      [](const DipcConfig& config) { return ARVEN_SET_ARVC_TOOLS_DUAL_IPC(config); },
      [](const char* path) { return HandleSendModemFilterBin(path); },
      [](const wchar_t* command, BYTE* answer) { return SendAtOverMBIM(command, answer); }};
  return links;
}

void ServePortConfigRequest() {
  const ServiceSettings& s = g_settings;
  if (FilterFileRequested(s.Text(&SettingsTexts::ModemFilterBin))) ServeFilterFile();
  // The result must be 0 as well: once a switch has stored its non-zero code, another one waits
  // until PortSwitchResult is set back to 0.
  if (s.PortSwitch != 0 && s.PortSwitchResult == 0) {
    VyxLog("Control port switch set button triggered...\n");
    HandleDebugPortConfiguration();
  }
  // DIPCResult is both trigger and answer: 1 asks for the set-up, and the codes 2, 4, 5 and 6 that
  // the handler stores end the request.
  if (s.DIPCResult == 1) {
    VyxLog("Set DIPC button triggered...\n");
    HandleSetDipcConfig();
  }
  if (s.AtCommandConfirmed == 1) {
    VyxLog("Send AT command button triggered...\n");
    ServeAtCommandRequest();
  }
}

int HandleDebugPortConfiguration() {
  constexpr const char* kName = "HandleDebugPortConfiguration";
  const int request = g_settings.PortSwitch;
  VyxLog("%s: ++ Detect PSC.m_portSwitch change to %d.\n", kName, request);
  int result = 3;
  if (request == 1) {
    VyxLog("%s: User set debug port SWITCH.\n", kName);
    result = HandleDebugPortSwitch();
  } else {
    VyxLog("%s: UNKNOWN value, set back to default\n", kName);
  }
  // In the config file the result is written before PortSwitch is reset, so a reader that finds
  // the trigger at 0 also finds the answer.
  WriteConfigValue(L"DebugPortControl", L"PortSwitchResult", std::to_wstring(result).c_str());
  WriteConfigValue(L"DebugPortControl", L"PortSwitch", L"0");
  g_settings.PortSwitch = 0;
  g_settings.PortSwitchResult = result;
  VyxLog("%s --\n", kName);
  return result;
}

// Switches the unwanted ports off first and, if that is accepted, the wanted ones on. The answer
// is 3 for a number out of range or an unknown type, 6 when either call is refused, 2 when both
// are accepted, and 7 when they are accepted but the logging port was left on against the request.
int HandleDebugPortSwitch() {
  constexpr const char* kName = "HandleDebugPortSwitch";
  VyxLog("%s ++\n", kName);
  const int requested = g_settings.SwitchPortNumber;
  const int type = g_settings.SwitchType;
  int result = 3;
  if (requested < 0 || requested > static_cast<int>(kAllDebugPortsMask)) {
    // 511 - P would wrap into a mask of ports that do not exist.
    VyxLog("%s: SwitchPortNumber %d is outside 0 to 511\n", kName, requested);
  } else if (type == 0) {
    const auto on = static_cast<std::uint32_t>(requested);
    // Subtracting from the full mask gives the ports not asked for. Request 5 gives 511 - 5 = 506;
    // while the modem trace runs, bit 2 is taken out, 504 is sent and success is answered with 7.
    // Request 3 already includes that bit, so nothing is held back and success is 2.
    std::uint32_t off = kAllDebugPortsMask - on;
    bool kept = false;
    if (g_bModemTraceRunning && (off & kMdLoggingPortBit)) {
      off &= ~kMdLoggingPortBit;
      kept = true;
    }
    result = 6;
    if (Accepted(PortRequests().TracePort(off, 0))) {
      Sleep(100);
      if (Accepted(PortRequests().TracePort(on, 1))) {
        Sleep(500);
        result = kept ? 7 : 2;
      }
    }
  } else if (type == 1) {
    const auto on = static_cast<std::uint32_t>(requested);
    result = 6;
    if (Accepted(PortRequests().UsbProfile(kAllDebugPortsMask - on, 0))) {
      Sleep(100);
      if (Accepted(PortRequests().UsbProfile(on, 1))) result = 2;
    }
  }
  VyxLog("%s --\n", kName);
  return result;
}

int HandleSetDipcConfig() {
  constexpr const char* kName = "HandleSetDipcConfig";
  VyxLog("%s ++\n", kName);
  std::uint32_t values[6];
  // Values and selection are read before the connection is tried, so a setting changed during that
  // call does not get into this request.
  for (int i = 0; i < 6; ++i) values[i] = static_cast<std::uint32_t>((g_settings.*kDipcKeys[i].value).load());
  const int select = g_settings.DIPCSetItem;
  // Each way out goes through here, so DIPCResult does not stay at 1 and the request is not served
  // twice.
  auto answer = [&](int code) {
    WriteConfigValue(L"DualIpcConfig", L"DIPCResult", std::to_wstring(code).c_str());
    g_settings.DIPCResult = code;
    VyxLog("%s -- %d\n", kName, code);
    return code;
  };
  if (g_monitoredDevices[kNetAdapterRow].DeviceState != 1) {
    VyxLog("%s: NetAdapter driver is not available\n", kName);
    return answer(4);
  }
  if (PortRequests().ConnectOnce() == 0) {
    VyxLog("%s: MBIM interface is not available\n", kName);
    return answer(5);
  }
  DipcConfig config{};
  // Selected entries are packed from index 0, counting on config{} to start count at zero. A
  // selection of 9 (bits 0 and 3) sends dual_ipc_mode and md_at_interface as items 0 and 1; a
  // selection of 0 sends an empty list.
  for (int i = 0; i < 6; ++i) {
    if (!(select & (1 << i))) continue;
    DipcItem& item = config.items[config.count++];
    std::strncpy(item.name, kDipcKeys[i].name, sizeof item.name - 1);
    item.value = values[i];
    VyxLog("%s: selected %s=%d\n", kName, kDipcKeys[i].name, static_cast<int>(values[i]));
  }
  return answer(PortRequests().DualIpc(config) == S_OK ? 2 : 6);
}

void ServeAtCommandRequest() {
  // An earlier request that timed out leaves this flag set, so it must be cleared before the new
  // worker starts.
  g_bStopAtExchange = false;
  HANDLE worker = CreateThread(nullptr, 0, HandleSendAtCommandThread, nullptr, 0, nullptr);
  if (!worker) return;  // the request stays pending
  if (WaitForSingleObject(worker, g_atRequestBoundMs) != WAIT_OBJECT_0) {
    // The thread is not terminated: the flag asks it to end, and the grace wait gives it time to
    // do so.
    g_bStopAtExchange = true;
    VyxLog("Force kill HandleSendAtCommandThread\n");
    if (WaitForSingleObject(worker, g_atStopGraceMs) != WAIT_OBJECT_0)
      VyxLog("%s: HandleSendAtCommandThread did not end %u ms after its stop, going on\n", "MonitorPortConfigThread",
             static_cast<unsigned>(g_atStopGraceMs));
    // After a time-out the request is withdrawn here, in file and memory, so the next pass does
    // not start the same command again.
    WriteConfigValue(L"Sendatcommand", L"AtCommand", L"");
    g_settings.SetText(&SettingsTexts::AtCommand, std::wstring());
    WriteConfigValue(L"Sendatcommand", L"AtCommandConfirmed", L"0");
    g_settings.AtCommandConfirmed = 0;
  }
  // This gives up the handle only; a worker that outlasted the grace time goes on running.
  CloseHandle(worker);
}
