// The state notifications of the event sink: they keep the state words,
// write the event recorder, start and stop the scenarios and start the
// interface threads of the device monitor.
#include <cwchar>

#include "com/bstr.h"
#include "service/CMbnSinks.h"
#include "service/ConfigFile.h"
#include "service/EventRecorder.h"
#include "service/MbimInterfaceThreads.h"
#include "service/MbnClient.h"
#include "service/MbnExports.h"
#include "service/MbnStateQueries.h"
#include "service/PowerState.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/sync.h"

namespace {

void Signal(const std::atomic<HANDLE>& event) {
  if (HANDLE h = event.load()) SetEvent(h);
}

// Ends the scenarios that make no sense with a radio switched off. The cellular-missing timer is
// not among them; interface arrival and removal control that one.
void StopFourScenarios() {
  const ServiceHooks& h = Hooks();
  CallHook(h.StopNoServiceTimer);
  CallHook(h.StopDisconnectTimer);
  CallHook(h.StopSimLostTimer);
  CallHook(h.StopNIATimer);
}

// Reads both radio words (a failed read keeps them) and writes one line per
// switch; a switch that is off stops four scenarios.
void RadioSteps(const char* prefix, const char* softwareOn, unsigned long requestId) {
  MBN_RADIO sw = static_cast<MBN_RADIO>(g_softwareRadioState.load());
  MBN_RADIO hw = static_cast<MBN_RADIO>(g_hardwareRadioState.load());
  // Both values come from one read, and the words are stored only on success. The lines below are
  // written from the words, so after a failed read they repeat the last known state.
  if (GetRadioState(CurrentInterfaceId().c_str(), &sw, &hw) == S_OK) {
    g_softwareRadioState = sw;
    g_hardwareRadioState = hw;
  }
  const int32_t software = g_softwareRadioState, hardware = g_hardwareRadioState;
  // All bits set stands for "no request ID"; the plain state change passes it because no request
  // belongs to it.
  const bool withId = requestId != ~0ul;
  auto line = [&](const char* what) {
    if (withId)
      WriteHistoryLine("   %s: request ID (%lu) %s\n", prefix, requestId, what);
    else
      WriteHistoryLine("   %s: %s\n", prefix, what);
  };
  // Only 0 and 1 produce a line; another value is passed over without stopping anything.
  if (software == 0) {
    line("Software radio state -> RADIO_OFF");
    StopFourScenarios();
  } else if (software == 1) {
    line(softwareOn);
  }
  if (hardware == 0) {
    line("Hardware radio state -> RADIO_OFF");
    // With both switches off the stop hooks are called a second time here.
    StopFourScenarios();
  } else if (hardware == 1) {
    line("Hardware radio state -> RADIO_ON");
  }
}

// Tells the shared steps which callback runs them: it decides whether the state is read again, how
// the line is worded and which timers are touched.
enum class ConnectForm { kCompletion, kDisconnect, kStateChange };

// Brings g_activeState up to date, logs it and sets the timers that follow from it. For example, a
// disconnect completion with the word at 1 reads the connection; if that gives 3, it logs
// DEACTIVATED, stops the NIA timer and starts the disconnect timer.
void ConnectionSteps(IMbnConnection* connection, ConnectForm form) {
  const ServiceHooks& h = Hooks();
  bool ask = true;
  // A completion that finds the word already at 1 trusts it and does not ask the connection again;
  // a state change always asks.
  if (form == ConnectForm::kCompletion) ask = g_activeState != 1;
  if (form == ConnectForm::kDisconnect) {
    // With service logging on, the timer starts while the word still says activated, before the
    // connection is asked and even if that read then fails.
    if (g_settings.isServiceLogging == 1 && g_activeState == 1) CallHook(h.StartDisconnectTimer);
    ask = g_activeState != 3;
  }
  if (ask) {
    // Without a connection or a successful read the word, the recorder and the state-driven timers
    // below stay untouched.
    if (!connection) return;
    MBN_ACTIVATION_STATE state{};
    BSTR profile = nullptr;
    const HRESULT hr = connection->GetConnectionState(&state, &profile);
    // Freed before the result is tested, so the failure path does not leak it; SysFreeString
    // accepts null.
    SysFreeString(profile);
    if (hr != S_OK) return;
    g_activeState = state;
  }
  const int32_t state = g_activeState;
  if (form == ConnectForm::kStateChange) {
    static const char* const kNames[] = {"NONE", "ACTIVATED", "ACTIVATING", "DEACTIVATED", "DEACTIVATING"};
    // Values outside 1 to 4 are shown as NONE, which also keeps the index inside the table.
    WriteHistoryLine("   *****Received OnConnectStateChange Event -> MBN_ACTIVATION_STATE_%s\n",
                     state >= 1 && state <= 4 ? kNames[state] : kNames[0]);
  } else {
    static const char* const kNames[] = {"NONE", "ACTIVATED", "ACTIVATING", "DEACTIVATED", "DEACTIVATING"};
    WriteHistoryLine("   DATA connection state -> %s \n", state >= 1 && state <= 4 ? kNames[state] : kNames[0]);
  }
  if (state == 1) {
    // Only a connect completion cancels the disconnect timer; a state change to activated leaves
    // it running and just starts the NIA timer.
    if (form == ConnectForm::kCompletion) CallHook(h.StopDisconnectTimer);
    CallHook(h.StartNIATimer);
  } else if (state == 3) {
    CallHook(h.StopNIATimer);
    CallHook(h.StartDisconnectTimer);
  }
}

}  // namespace

HRESULT CMbnSinks::OnRadioStateChange(IMbnRadio*) {
  // The radio argument is not used: the state is read through the current interface id. The words
  // are updated before the event is set, so a woken thread reads the new ones.
  RadioSteps("OnRadioStateChange", "Software radio state-> RADIO_ON", ~0ul);
  Signal(g_hRadioEvent);
  return S_OK;
}

HRESULT CMbnSinks::OnSetSoftwareRadioStateComplete(IMbnRadio* radio, ULONG requestID, HRESULT) {
  g_MbnRadio.Hold(radio);
  // The request's own HRESULT is ignored; what gets recorded is the radio state read back
  // afterwards.
  RadioSteps("OnSetSoftwareRadioStateComplete", "Software radio state -> RADIO_ON",
             static_cast<unsigned long>(requestID));
  Notify(1, 1, 0);
  Signal(g_hSetRadioEvent);
  return S_OK;
}

HRESULT CMbnSinks::OnRegisterModeAvailable(IMbnRegistration* registration) {
  g_MbnRegistration.Hold(registration);
  WriteHistoryLine("   *****Received OnRegisterModeAvailable Event\n");
  return S_OK;
}

HRESULT CMbnSinks::OnRegisterStateChange(IMbnRegistration* registration) {
  g_MbnRegistration.Hold(registration);
  const ServiceHooks& h = Hooks();
  // Kept from before the update, because a lost registration can be told only by comparing the old
  // state with the new one.
  const int32_t previous = g_registerState;
  CallHook(h.StopSimLostTimer);
  if (registration) {
    MBN_REGISTER_STATE state = static_cast<MBN_REGISTER_STATE>(previous);
    // If the read fails the word keeps its value, so the steps below run with the new state equal
    // to the previous one.
    if (registration->GetRegisterState(&state) == S_OK) g_registerState = state;
  }
  const int32_t state = g_registerState;
  static const char* const kTexts[] = {nullptr,          "Deregistered",       "Searching",
                                       "On HOME provider", "On ROAMING provider", "On ROAMING partner",
                                       "Denied registration"};
  // State 0 and values above 6 print "Unknown", so the null first entry is never used.
  WriteHistoryLine("   Register state -> %s\n", state >= 1 && state <= 6 ? kTexts[state] : "Unknown");
  if (state == 1) {
    // Counts as lost service only when coming from a registered state with neither radio off: 3 to
    // 1 starts the timer, 2 to 1 does not.
    if ((previous == 3 || previous == 4 || previous == 5) && BothRadiosOn()) CallHook(h.StartNoServiceTimer);
  } else if (state >= 3 && state <= 5) {
    CallHook(h.StopNoServiceTimer);
    // Registered without an active data connection: the disconnect timer starts to watch for that.
    if (g_activeState != 1) CallHook(h.StartDisconnectTimer);
  } else if (state == 6) {
    // Denial starts the timer whatever the previous state was, unlike deregistration above.
    if (BothRadiosOn()) CallHook(h.StartNoServiceTimer);
  }
  // Sent even when the state could not be read. Code 1 tells this change from a packet service
  // change, which uses code 0 with the same mask bit and class.
  Notify(2, 8, 1);
  return S_OK;
}

HRESULT CMbnSinks::OnPacketServiceStateChange(IMbnRegistration* registration) {
  g_MbnRegistration.Hold(registration);
  Notify(2, 8, 0);
  return S_OK;
}

HRESULT CMbnSinks::OnSetRegisterModeComplete(IMbnRegistration* registration, ULONG requestID, HRESULT status) {
  g_MbnRegistration.Hold(registration);
  g_MbnStatus = status;
  WriteHistoryLine("   *****Received OnSetRegisterModeComplete Event, requestID = %lu\n",
                   static_cast<unsigned long>(requestID));
  return S_OK;
}

HRESULT CMbnSinks::OnSignalStateChange(IMbnSignal* signal) {
  g_MbnSignal.Hold(signal);
  // A null signal object has just cleared the holder, so this test also covers a callback without
  // an object.
  if (const ComPtr<IMbnSignal> held = g_MbnSignal.Get()) {
    ULONG strength = 0;
    if (held->get_SignalStrength(&strength) == S_OK)
      WriteHistoryLine("   Signal strength -> %lu\n", static_cast<unsigned long>(strength));
  }
  // Its completion event is never created: the notification is not given.
  NotifyTested(nullptr, 4, 4, 0);
  return S_OK;
}

HRESULT CMbnSinks::OnInterfaceCapabilityAvailable(IMbnInterface* itf) {
  g_MbnInterface.Hold(itf);
  WriteHistoryLine("   *****Received OnInterfaceCapabilityAvailable Event\n");
  VyxLog("   *****Received OnInterfaceCapabilityAvailable Event\n");
  MBIM_INTERFACE_CAPS caps{};
  // The capabilities are read through the current interface id, not from the object passed in.
  if (GetInterfaceCapability(CurrentInterfaceId().c_str(), &caps) == S_OK) {
    std::wstring firmware;
    // The field holds 16-bit units, which are widened one by one because wchar_t may be larger.
    // The bound of 64 ends the loop even without a terminator.
    for (std::size_t i = 0; i < 64 && caps.firmwareInfo[i]; ++i)
      firmware += static_cast<wchar_t>(caps.firmwareInfo[i]);
    WriteHistoryLine("   FirmwareInfo: %ls\n", firmware.c_str());
    WriteConfigValue(L"Systeminfo", L"MODEMVERSION", firmware.c_str());
  }
  return S_OK;
}

HRESULT CMbnSinks::OnSubscriberInformationChange(IMbnInterface* itf) {
  g_MbnInterface.Hold(itf);
  if (const ComPtr<IMbnInterface> held = g_MbnInterface.Get()) {
    IMbnSubscriberInformation* info = nullptr;
    if (held->GetSubscriberInformation(&info) == S_OK && info) {
      // The out parameter already carries a reference; adopting it releases it once at the end of
      // the block without adding another.
      const auto subscriber = ComPtr<IMbnSubscriberInformation>::Adopt(info);
      BSTR id = nullptr;
      if (subscriber->get_SubscriberID(&id) == S_OK) {
        // Three characters or fewer count as no number: "310" is logged as NOT AVAILABLE. The
        // length count stops at 256.
        if (id && wcsnlen(id, 256) > 3) {
          wchar_t text[32] = {};
          // At most 31 characters are copied into the zeroed array, so the last place remains the
          // terminator.
          std::wcsncpy(text, id, 31);
          WriteHistoryLine("   IMSI: %ls\n", text);
        } else {
          WriteHistoryLine("   IMSI: NOT AVAILABLE\n");
        }
      }
      SysFreeString(id);
    }
  }
  Notify(8, 8, 3);
  return S_OK;
}

HRESULT CMbnSinks::OnReadyStateChange(IMbnInterface* itf) {
  g_MbnInterface.Hold(itf);
  const ComPtr<IMbnInterface> held = g_MbnInterface.Get();
  MBN_READY_STATE state{};
  // If the state cannot be read, g_SimState and the timers stay as they are, yet the client is
  // still notified below.
  if (held && held->GetReadyState(&state) == S_OK) {
    g_SimState = state;
    const ServiceHooks& h = Hooks();
    static const char* const kTexts[] = {"MBN_READY_STATE_OFF",     "READY",
                                         "SIM_NOT_INSERTED",        "The SIM card is invalid",
                                         "MBN_READY_STATE_FAILURE", "The subscription is not activated.",
                                         "LOCKED by a PIN",         "BLOCKED by a PIN",
                                         "NO_ESIM_PROFILE"};
    const int32_t s = state;
    // Values outside 0 to 8 are printed with the text of state 0.
    WriteHistoryLine("   SIM card state -> %s\n", s >= 0 && s <= 8 ? kTexts[s] : kTexts[0]);
    if (s == 1) {
      CallHook(h.StopSimLostTimer);
    } else if (s == 2) {
      CallHook(h.StartSimLostTimer);
    } else if (s == 3 || s == 6 || s == 7 || s == 8) {
    } else if (BothRadiosOn()) {
      // Left for states 0, 4 and 5 and unknown values; 3, 6, 7 and 8 change no timer. State 5 with
      // neither radio off therefore starts the no-service timer.
      CallHook(h.StartNoServiceTimer);
    }
  }
  Notify(8, 8, 2);
  return S_OK;
}

HRESULT CMbnSinks::OnEmergencyModeChange(IMbnInterface* itf) {
  g_MbnInterface.Hold(itf);
  WriteHistoryLine("   *****Received OnEmergencyModeChange Event\n");
  NotifyTested(nullptr, 8, 8, 0);
  return S_OK;
}

HRESULT CMbnSinks::OnHomeProviderAvailable(IMbnInterface* itf) {
  g_MbnInterface.Hold(itf);
  return S_OK;
}

HRESULT CMbnSinks::OnPreferredProvidersChange(IMbnInterface* itf) {
  g_MbnInterface.Hold(itf);
  NotifyTested(nullptr, 8, 8, 1);
  return S_OK;
}

HRESULT CMbnSinks::OnSetPreferredProvidersComplete(IMbnInterface* itf, ULONG requestID, HRESULT status) {
  g_MbnInterface.Hold(itf);
  g_MbnStatus = status;
  WriteHistoryLine("   *****Received OnSetPreferredProvidersComplete Event, requestID = %lu\n",
                   static_cast<unsigned long>(requestID));
  return S_OK;
}

HRESULT CMbnSinks::OnScanNetworkComplete(IMbnInterface* itf, ULONG, HRESULT status) {
  g_MbnInterface.Hold(itf);
  g_MbnStatus = status;
  WriteHistoryLine("   *****Received OnScanNetworkComplete Event\n");
  return S_OK;
}

HRESULT CMbnSinks::OnInterfaceArrival(IMbnInterface* itf) {
  static const char* kName = "CMbnSinks::OnInterfaceArrival";
  WriteHistoryLine("   ***** MBIM Interface <- Arrival\n");
  VyxLog("%s: MBIM Interface <- Arrival\n", kName);
  // Stopped first, because the arrival ends the condition this timer was started for on removal.
  CallHook(Hooks().StopCellularMissingTimer);
  g_MbnInterface.Hold(itf);
  // Asking first avoids fetching an id that Notify would drop, so the InterfaceID line too appears
  // only when a client wants arrivals.
  if (itf && ClientWants(128)) {
    BSTR id = nullptr;
    if (itf->get_InterfaceID(&id) == S_OK && id) {
      WriteHistoryLine("   InterfaceID: %ls\n", id);
      // Passes the arriving interface's own id, as the stored one may name another interface.
      // Notify copies the text, so it can be freed right after.
      Notify(128, 128, 1, id);
    }
    SysFreeString(id);
  }
  // The rest of the arrival work is left to a thread; true selects arrival, false removal. A
  // failed start is only logged and the callback still succeeds.
  if (!StartMbimInterfaceThread(true)) VyxLog("%s: HandleMbimArrivalThread create FAILED\n", kName);
  return S_OK;
}

HRESULT CMbnSinks::OnInterfaceRemoval(IMbnInterface*) {
  static const char* kName = "CMbnSinks::OnInterfaceRemoval";
  WriteHistoryLine("   ***** MBIM Interface -> Removal\n");
  VyxLog("%s: MBIM Interface -> Removal\n", kName);
  // The missing-modem timer starts only in power state 0; in other states a removal is recorded
  // without it.
  if (g_dwPowerState == 0) CallHook(Hooks().StartCellularMissingTimer);
  // No id is passed, so the client receives the stored one.
  Notify(128, 128, 0);
  if (!StartMbimInterfaceThread(false)) VyxLog("%s: HandleMbimRemovalThread create FAILED\n", kName);
  return S_OK;
}

HRESULT CMbnSinks::OnConnectionArrival(IMbnConnection* connection) {
  g_MbnConnection.Hold(connection);
  Notify(16, 16, 0);
  return S_OK;
}

HRESULT CMbnSinks::OnConnectionRemoval(IMbnConnection* connection) {
  // The removed connection stays held until a later callback replaces it, so a non-null holder
  // does not prove that the connection is still present.
  g_MbnConnection.Hold(connection);
  Notify(16, 16, 1);
  return S_OK;
}

HRESULT CMbnSinks::OnConnectComplete(IMbnConnection* connection, ULONG, HRESULT status) {
  g_MbnConnection.Hold(connection);
  g_MbnStatus = status;
  // The call's own reference: a removal meanwhile cannot free it.
  const ComPtr<IMbnConnection> held = g_MbnConnection.Get();
  ConnectionSteps(held.get(), ConnectForm::kCompletion);
  return S_OK;
}

HRESULT CMbnSinks::OnDisconnectComplete(IMbnConnection* connection, ULONG, HRESULT status) {
  g_MbnConnection.Hold(connection);
  g_MbnStatus = status;
  // The call's own reference: a removal meanwhile cannot free it.
  const ComPtr<IMbnConnection> held = g_MbnConnection.Get();
  ConnectionSteps(held.get(), ConnectForm::kDisconnect);
  NotifyTested(nullptr, 32, 32, 0);
  return S_OK;
}

HRESULT CMbnSinks::OnConnectStateChange(IMbnConnection* connection) {
  g_MbnConnection.Hold(connection);
  // The call's own reference: a removal meanwhile cannot free it.
  const ComPtr<IMbnConnection> held = g_MbnConnection.Get();
  ConnectionSteps(held.get(), ConnectForm::kStateChange);
  // Must come before the Signal below. NotifyTested succeeds only if an earlier signal is still
  // pending, that is, if no thread has consumed it; after Signal it would consume the new one and
  // leave waiting threads asleep.
  NotifyTested(g_hConnectEvent.load(), 32, 32, 0);
  Signal(g_hConnectEvent);
  return S_OK;
}

HRESULT CMbnSinks::OnVoiceCallStateChange(IMbnConnection* connection) {
  g_MbnConnection.Hold(connection);
  WriteHistoryLine("   *****Received OnVoiceCallStateChange Event\n");
  // Code 1 marks a voice call change; the connection state change uses code 0 with the same mask
  // bit and class.
  Notify(32, 32, 1);
  return S_OK;
}
