/*
 * Reads the modem's state through the exported getters, keeps the last values in shared atomics,
 * writes them to the history and starts or stops scenario timers through the service hooks. The
 * queries that need the MBIM interface begin with Opening and end early when it cannot be
 * connected. Timer decisions combine the fresh value with atomics filled by other queries, so the
 * order of calls matters. InitHistoryEventState runs the sequence, reading the radios before the
 * SIM and registration, and the registration before the connection.
 */
#include "service/MbnStateQueries.h"

#include <cwchar>

#include "com/bstr.h"
#include "service/DeviceMonitor.h"
#include "service/DeviceTable.h"
#include "service/EventRecorder.h"
#include "service/MbnClient.h"
#include "service/MbnExports.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "service/ConfigFile.h"
#include "win32/text.h"

// Last known values, shared by the queries here. All start at 0, so until a radio query succeeds
// BothRadiosOn is false, and until a registration query succeeds ModemRegistered is false.
std::atomic<int32_t> g_activeState{0};
std::atomic<int32_t> g_registerState{0};
std::atomic<int32_t> g_SimState{0};
std::atomic<int32_t> g_softwareRadioState{0};
std::atomic<int32_t> g_hardwareRadioState{0};

namespace {

constexpr const char* kNetAdapterName = "ARVEN_WWAN_Q7Z_NETADAPTER";
// The subscriber id's buffer: 31 characters and the terminator.
constexpr std::size_t kSubscriberChars = 32;

unsigned Hex(HRESULT hr) { return static_cast<unsigned>(hr); }

// The common opening of the MBIM queries: false when no interface could be
// connected (nothing else then happens).
bool Opening(const char* name) {
  if (ConnectMBIMInterfaceOnce() == 0) {
    VyxLog("%s: MBIM interface is not available\n", name);
    return false;
  }
  VyxLog("%s ++\n", name);
  // The interface has just been reached, so the timer that QueryNetAdapterDeviceState starts for
  // an absent adapter is cancelled.
  CallHook(Hooks().StopCellularMissingTimer);
  return true;
}

// Used when a radio reads off. The cellular missing timer is not in the list because Opening has
// already stopped it by then.
void StopFourScenarios() {
  const ServiceHooks& h = Hooks();
  CallHook(h.StopNoServiceTimer);
  CallHook(h.StopDisconnectTimer);
  CallHook(h.StopSimLostTimer);
  CallHook(h.StopNIATimer);
}

const char* ConnectionText(int32_t v) {
  switch (v) {
    case 1: return "   DATA connection state -> ACTIVATED \n";
    case 2: return "   DATA connection state -> ACTIVATING \n";
    case 3: return "   DATA connection state -> DEACTIVATED \n";
    case 4: return "   DATA connection state -> DEACTIVATING \n";
    default: return "   DATA connection state -> NONE \n";
  }
}

const char* ReadyText(int32_t v) {
  // The state value is the index, so the order of the texts must not change: 6 gives the PIN lock
  // text. Values outside 0 to 8, negative ones included, get the unknown text.
  static const char* const kTexts[] = {
      "   SIM card state : MBN_READY_STATE_OFF\n",     "   SIM card state : READY\n",
      "   SIM card state : SIM_NOT_INSERTED\n",        "   SIM card state : The SIM card is invalid\n",
      "   SIM card state : MBN_READY_STATE_FAILURE\n", "   SIM card state : The subscription is not activated.\n",
      "   SIM card state : LOCKED by a PIN\n",         "   SIM card state : BLOCKED by a PIN\n",
      "   SIM card state : NO_ESIM_PROFILE\n"};
  return v >= 0 && v <= 8 ? kTexts[v] : "   SIM card state : MBN_READY_STATE_UNKNOWN\n";
}

// Unlike the other text helpers, this returns a bare phrase without indent or newline, because its
// callers place it inside their own format. The value indexes the table, so 3 is the home
// provider.
const char* RegisterText(int32_t v) {
  static const char* const kTexts[] = {"MBN_REGISTER_STATE_NONE", "Deregistered",        "Searching",
                                       "On HOME provider",        "On ROAMING provider", "On ROAMING partner",
                                       "Denied registration"};
  return v >= 0 && v <= 6 ? kTexts[v] : "Unknown";
}

const char* RadioText(bool software, int32_t v) {
  if (software) return v == 0 ? "   Software radio state : RADIO_OFF\n"
                       : v == 1 ? "   Software radio state : RADIO_ON\n"
                                : "   Software radio state : UNKNOWN\n";
  return v == 0 ? "   Hardware radio state : RADIO_OFF\n"
         : v == 1 ? "   Hardware radio state : RADIO_ON\n"
                  : "   Hardware radio state : UNKNOWN\n";
}

std::wstring NetAdapterId() { return g_settings.Text(&SettingsTexts::m_NetAdapter); }

}  // namespace

bool ModemRegistered() {
  // One load into a local, so the three comparisons judge the same value even if another thread
  // stores a new one. Home (3) and both roaming states (4 and 5) count as registered.
  const int32_t r = g_registerState;
  return r == 3 || r == 4 || r == 5;
}

// Any value other than 0 counts as on, including one RadioText would call unknown.
bool BothRadiosOn() { return g_softwareRadioState != 0 && g_hardwareRadioState != 0; }

void QueryConnectionState(bool armScenarios) {
  static const char* kName = "QueryConnectionState";
  if (!Opening(kName)) return;
  // Seeded with the cached value because the getter can return S_OK without writing. If the cache
  // holds 1 and there is no connection manager, 1 is stored back and reported again.
  MBN_ACTIVATION_STATE state = static_cast<MBN_ACTIVATION_STATE>(g_activeState.load());
  const HRESULT hr = GetConnectionState(CurrentInterfaceId().c_str(), &state);
  // Anything but S_OK counts as failure, E_PENDING included. The cached state then drops to 0,
  // whereas the SIM, radio and registration queries keep their last value.
  if (hr != S_OK) {
    VyxLog("%s: GetConnectionState: get FAILED: 0x%X\n", kName, Hex(hr));
    WriteHistoryLine("ConnectionState: get FAILED: 0x%X\n", Hex(hr));
    g_activeState = 0;
  } else {
    g_activeState = state;
    VyxLog("%s: GetConnectionState ActiveState: %d\n", kName, state);
    WriteHistoryLine("%s", ConnectionText(state));
    if (armScenarios) {
      const ServiceHooks& h = Hooks();
      if (state == 1) {
        CallHook(h.StartNIATimer);
      } else if (state == 3) {
        CallHook(h.StopNIATimer);
        CallHook(h.StopCellularMissingTimer);
        // Being deactivated (3) starts the disconnect timer only if the last known registration is
        // home or roaming. With registration 2, searching, it is not started.
        if (ModemRegistered()) CallHook(h.StartDisconnectTimer);
      }
    }
  }
  VyxLog("%s --\n", kName);
}

void QueryMBNReadyState(bool armScenarios) {
  static const char* kName = "QueryMBNReadyState";
  if (!Opening(kName)) return;
  MBN_READY_STATE state = static_cast<MBN_READY_STATE>(g_SimState.load());
  const HRESULT hr = GetReadyState(CurrentInterfaceId().c_str(), &state);
  if (hr != S_OK) {
    VyxLog("%s: GetReadyState: get FAILED: 0x%X\n", kName, Hex(hr));
    WriteHistoryLine("GetReadyState: get FAILED: 0x%X\n", Hex(hr));
  } else {
    g_SimState = state;
    VyxLog("%s: GetReadyState: SimState: %d\n", kName, state);
    WriteHistoryLine("%s", ReadyText(state));
    if (armScenarios) {
      const ServiceHooks& h = Hooks();
      // Off (0) or no SIM (2) starts the SIM lost timer; ready, PIN locked, PIN blocked or no eSIM
      // profile stops it. A failure or an inactive subscription (4 or 5) starts the no service
      // timer, but only with both radios on. An invalid SIM (3) changes no timer here.
      if (state == 0 || state == 2)
        CallHook(h.StartSimLostTimer);
      else if (state == 1 || state == 6 || state == 7 || state == 8)
        CallHook(h.StopSimLostTimer);
      else if ((state == 4 || state == 5) && BothRadiosOn())
        CallHook(h.StartNoServiceTimer);
    }
  }
  VyxLog("%s --\n", kName);
}

void QueryRadioState() {
  static const char* kName = "QueryRadioState";
  if (!Opening(kName)) return;
  MBN_RADIO sw = static_cast<MBN_RADIO>(g_softwareRadioState.load());
  MBN_RADIO hw = static_cast<MBN_RADIO>(g_hardwareRadioState.load());
  // With no interface manager the getter still returns S_OK and sets both radios off, so that case
  // is stored and handled below like a real reading.
  const HRESULT hr = GetRadioState(CurrentInterfaceId().c_str(), &sw, &hw);
  if (hr != S_OK) {
    VyxLog("%s: SoftwareRadioState: get FAILED: 0x%X\n", kName, Hex(hr));
    WriteHistoryLine("SoftwareRadioState: get FAILED: 0x%X\n", Hex(hr));
  } else {
    g_softwareRadioState = sw;
    g_hardwareRadioState = hw;
    WriteHistoryLine("%s", RadioText(true, sw));
    // Either radio being off is enough to stop the timers. If both are off the stops simply run
    // twice, once after each history line.
    if (sw == 0) StopFourScenarios();
    WriteHistoryLine("%s", RadioText(false, hw));
    if (hw == 0) StopFourScenarios();
  }
  VyxLog("%s --\n", kName);
}

void QueryRegisterState(bool armScenarios) {
  static const char* kName = "QueryRegisterState";
  if (!Opening(kName)) return;
  MBN_REGISTER_STATE state = static_cast<MBN_REGISTER_STATE>(g_registerState.load());
  const HRESULT hr = GetRegisterState(CurrentInterfaceId().c_str(), &state);
  if (hr != S_OK) {
    VyxLog("%s: GetRegisterState get FAILED: 0x%X\n", kName, Hex(hr));
    WriteHistoryLine("RegisterState: get FAILED: 0x%X\n", Hex(hr));
  } else {
    g_registerState = state;
    VyxLog("%s: GetRegisterState registerState: %d\n", kName, state);
    VyxLog("%s: Register state : %s\n", kName, RegisterText(state));
    WriteHistoryLine("   Register state : %s\n", RegisterText(state));
    if (armScenarios) {
      const ServiceHooks& h = Hooks();
      // None, deregistered and denied start the no service timer, but not while a radio is off,
      // since missing service is then expected. Searching (2) matches no branch and leaves the
      // timers alone.
      if (state == 0 || state == 1 || state == 6) {
        if (BothRadiosOn()) CallHook(h.StartNoServiceTimer);
      } else if (state == 3 || state == 4) {
        CallHook(h.StopNoServiceTimer);
        CallHook(h.StopNIATimer);
        CallHook(h.StopCellularMissingTimer);
        // Registered without an active connection starts the disconnect timer. The connection
        // value is the cached one, so in InitHistoryEventState it dates from before that run's
        // connection query.
        if (g_activeState != 1) CallHook(h.StartDisconnectTimer);
      } else if (state == 5) {
        CallHook(h.StopNoServiceTimer);
        if (g_activeState != 1) CallHook(h.StartDisconnectTimer);
      }
    }
  }
  VyxLog("%s --\n", kName);
}

// Returns 0 on success, 1 when no interface is held, and otherwise the failing call's HRESULT.
// Missing information or a missing id also gives 0, with nothing written.
uint32_t GetImsiNumber() {
  // The call's own reference: a removal meanwhile cannot free the object.
  const ComPtr<IMbnInterface> mbn = g_MbnInterface.Get();
  if (!mbn) {
    VyxLog("%s: g_MbnInterface is NULL \n", "GetImsiNumber");
    return 1;
  }
  IMbnSubscriberInformation* info = nullptr;
  HRESULT hr = mbn->GetSubscriberInformation(&info);
  if (hr != S_OK) return static_cast<uint32_t>(hr);
  if (!info) return 0;
  // The returned object comes with a reference the caller must release; adopting it makes every
  // later return release it.
  const ComPtr<IMbnSubscriberInformation> held = ComPtr<IMbnSubscriberInformation>::Adopt(info);
  BSTR id = nullptr;
  hr = held->get_SubscriberID(&id);
  if (hr != S_OK) return static_cast<uint32_t>(hr);
  if (!id) return 0;
  const std::size_t length = wcsnlen(id, 256);
  // The scan stops at 256 characters. An id of three characters or fewer is not written, yet the
  // result is still 0.
  if (length > 3) {
    wchar_t subscriber[kSubscriberChars] = {};
    // wcsncpy adds no terminator when the source fills the count, so the last element, zeroed
    // above and never copied to, ends a longer id: 40 characters become 31.
    std::wcsncpy(subscriber, id, kSubscriberChars - 1);
    WriteHistoryLine("   IMSI: %ls\n", subscriber);
  }
  SysFreeString(id);
  return 0;
}

void QueryImsiState() {
  static const char* kName = "QueryImsiState";
  if (!Opening(kName)) return;
  const uint32_t r = GetImsiNumber();
  if (r != 0) {
    VyxLog("%s GetImsiNumber FAILED: 0x%X\n", kName, r);
    WriteHistoryLine("QueryImsiState FAILED: 0x%X\n", r);
  }
  VyxLog("%s --\n", kName);
}

void QuerySginalStrength() {
  static const char* kName = "QuerySginalStrength";
  if (!Opening(kName)) return;
  // The reference taken in the condition lasts through the whole block. Without a signal object
  // nothing goes to the history.
  if (const ComPtr<IMbnSignal> signal = g_MbnSignal.Get()) {
    ULONG strength = 0;
    const HRESULT hr = signal->get_SignalStrength(&strength);
    if (hr == S_OK) {
      WriteHistoryLine("   Signal Strength : %lu\n", static_cast<unsigned long>(strength));
    } else {
      VyxLog("%s: HistoryEventGetSignalStrength get FAILED: 0x%X\n", kName, Hex(hr));
      WriteHistoryLine("QuerySginalStrength get FAILED: 0x%X\n", Hex(hr));
    }
  }
  VyxLog("%s --\n", kName);
}

void QueryInterfaceCapability() {
  static const char* kName = "QueryInterfaceCapability";
  if (!Opening(kName)) return;
  // Must start zeroed: without an interface the getter returns S_OK and leaves this untouched, so
  // the firmware text below is then empty.
  MBIM_INTERFACE_CAPS caps{};
  if (GetInterfaceCapability(CurrentInterfaceId().c_str(), &caps) != S_OK) return;
  std::wstring firmware;
  // Widened one element at a time because the field's character type need not match wchar_t. The
  // limit of 64 is the field's size.
  for (std::size_t i = 0; i < 64 && caps.firmwareInfo[i]; ++i) firmware += static_cast<wchar_t>(caps.firmwareInfo[i]);
  WriteHistoryLine("   FirmwareInfo: %ls\n", firmware.c_str());
  WriteConfigValue(L"Systeminfo", L"MODEMVERSION", firmware.c_str());
}

void QueryNetAdapterDeviceState() {
  static const char* kName = "QueryNetAdapterDeviceState";
  VyxLog("%s...\n", kName);
  const std::wstring hwId = NetAdapterId();
  wchar_t path[kDeviceTextChars] = {};
  // Does not go through Opening, so it also works when the MBIM interface cannot be connected.
  // Only if this lookup with 0 fails is the timer started and a second lookup with 1 tried, to get
  // a path for reading the problem code.
  if (DeviceMonitor::SetDeviceInterfaceId(path, kNetInterfaceClass, hwId.c_str(), 0) == 1) {
    VyxLog("%s: <%s>: DEVICE_EXIST\n", kName, kNetAdapterName);
    WriteHistoryLine("DeviceState: <%s>: DEVICE_EXIST\n", kNetAdapterName);
    wchar_t version[kDeviceTextChars] = {};
    DeviceMonitor::SetDeviceVersion(path, version);
    VyxLog("%s: <%s>: Device version: %ls\n", kName, kNetAdapterName, version);
    WriteHistoryLine("<%s>: Device version: %ls\n", kNetAdapterName, version);
    return;
  }
  CallHook(Hooks().StartCellularMissingTimer);
  if (DeviceMonitor::SetDeviceInterfaceId(path, kNetInterfaceClass, hwId.c_str(), 1) != 1) return;
  DWORD code = 0;
  if (DeviceMonitor::GetDeviceProblemCode(path, &code) != 1) return;
  VyxLog("%s: <%s>: Problem code = %d\n", kName, kNetAdapterName, static_cast<int>(code));
  WriteHistoryLine("DeviceState: <%s>: Problem code = %d\n", kNetAdapterName, static_cast<int>(code));
  // Kept in row 1 of the table, where QueryNetFamilyDriverState reads it back if that row is
  // filled and its DeviceState is not 1.
  g_monitoredDevices[1].ProblemCode = code;
  CheckYellowBang(code);
}

void QueryNetFamilyDriverState() {
  static const char* kName = "QueryNetFamilyDriverState";
  VyxLog("%s...\n", kName);
  for (int row = 0; row < kDeviceRows; ++row) {
    const MonitoredDevice& d = g_monitoredDevices[row];
    if (!d.filled) continue;
    // The texts are copied out once per row, so both the log and the history line print from the
    // same copy.
    const DeviceRowTexts texts = CopyRowTexts(row);
    if (d.DeviceState == 1) {
      VyxLog("%s: <%ls>: DEVICE_EXIST, version: %ls\n", kName, texts.name.c_str(), texts.driverVersion.c_str());
      WriteHistoryLine("<%ls>: DEVICE_EXIST, version: %ls\n", texts.name.c_str(), texts.driverVersion.c_str());
    } else {
      const int code = static_cast<int>(d.ProblemCode.load());
      VyxLog("%s: <%ls>: DEVICE_NOT_EXIST, ProblemCode: %d\n", kName, texts.name.c_str(), code);
      WriteHistoryLine("<%ls>: DEVICE_NOT_EXIST, ProblemCode: %d\n", texts.name.c_str(), code);
    }
  }
}

void InitHistoryEventState(bool banner) {
  static const char* kName = "InitHistoryEventState";
  VyxLog("%s ++\n", kName);
  if (banner) {
    WriteHistoryLine("%s", kInitialStateBanner);
    const int minutes = LocalTimeZoneMinutes();
    WriteHistoryLine("TIME ZONE: %d\n", minutes);
    VyxLog("TIME ZONE: %d\n", minutes);
  }
  // Runs whether or not the adapter is found, so the history shows the drivers' state even when
  // the modem queries below are skipped.
  QueryNetFamilyDriverState();
  wchar_t path[kDeviceTextChars] = {};
  if (DeviceMonitor::SetDeviceInterfaceId(path, kNetInterfaceClass, NetAdapterId().c_str(), 0) == 1) {
    QueryInterfaceCapability();
    // Comes before the SIM and registration queries because both consult BothRadiosOn, which would
    // otherwise use values from an earlier run, or the initial 0.
    QueryRadioState();
    QueryMBNReadyState(true);
    QueryImsiState();
    QuerySginalStrength();
    // Comes before the connection query, whose deactivated case asks ModemRegistered whether to
    // start the disconnect timer.
    QueryRegisterState(true);
    QueryConnectionState(true);
    CallHook(Hooks().StartConditionalScenario);
  }
  if (banner) WriteHistoryLine("%s", kInitialStateEndBanner);
  VyxLog("%s --\n", kName);
}
