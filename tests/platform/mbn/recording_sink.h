// A sink for the layer's tests: records every event it gets, thread-safely,
// and lets a test wait (bounded) for the one it expects.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mbn/mbn_events.h"

namespace mbn_test {

// Every constructor argument has a default, so a callback can write just {"RadioStateChange"} and
// leave the status and ids zero and the data empty.
struct Event {
  Event(std::string n = {}, HRESULT s = 0, ULONG r = 0, ULONG response = 0, std::vector<unsigned char> d = {})
      : name(std::move(n)), status(s), requestId(r), responseId(response), data(std::move(d)) {}
  std::string name;
  HRESULT status;
  ULONG requestId;
  // Holds the event id instead when the event is an EventNotification.
  ULONG responseId;
  std::vector<unsigned char> data;
};

// Callbacks turn their arguments into an Event and pass it to Add, which appends it under mu_ and
// wakes the waiters; WaitFor searches that same list. Events stay in the list until Clear, so a
// test can wait for one after it has already arrived.
class RecordingSink : public IMbnDeviceServicesEvents,
                      public IMbnRegistrationEvents,
                      public IMbnRadioEvents,
                      public IMbnInterfaceEvents,
                      public IMbnSignalEvents,
                      public IMbnConnectionEvents,
                      public IMbnInterfaceManagerEvents {
 public:
  // Runs inside every event call, on the layer's thread (before recording).
  std::function<void(const std::string& name)> onEvent;

  // Each base interface is a separate subobject with its own vtable, so the pointer must be cast
  // to the base that was asked for. IUnknown is reachable through all the bases and would be
  // ambiguous, so it is answered through the device services base, which also gives the object one
  // stable identity.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IMbnDeviceServicesEvents)
      *object = static_cast<IMbnDeviceServicesEvents*>(this);
    else if (riid == IID_IMbnRegistrationEvents)
      *object = static_cast<IMbnRegistrationEvents*>(this);
    else if (riid == IID_IMbnRadioEvents)
      *object = static_cast<IMbnRadioEvents*>(this);
    else if (riid == IID_IMbnInterfaceEvents)
      *object = static_cast<IMbnInterfaceEvents*>(this);
    else if (riid == IID_IMbnSignalEvents)
      *object = static_cast<IMbnSignalEvents*>(this);
    else if (riid == IID_IMbnConnectionEvents)
      *object = static_cast<IMbnConnectionEvents*>(this);
    else if (riid == IID_IMbnInterfaceManagerEvents)
      *object = static_cast<IMbnInterfaceManagerEvents*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Reaching zero deletes nothing: the sink belongs to the test that declares it, as a member or a
  // local, and must outlive its advice.
  ULONG Release() override { return --refs; }

  // Waits until an event of that name (and request id, when non-zero)
  // arrived; gives it, or an event named "timeout".
  Event WaitFor(const std::string& name, ULONG requestId = 0,
                std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    std::unique_lock<std::mutex> lock(mu_);
    Event found{"timeout"};
    // The predicate runs before the first sleep, so an event recorded earlier is returned at once.
    // It also absorbs spurious wakeups and wakeups for other events.
    cv_.wait_for(lock, timeout, [&] {
      // The search runs oldest first and removes nothing. Waiting twice for "SignalStateChange"
      // without a request id therefore gives the same first event both times, unless Clear ran in
      // between.
      for (const auto& e : events_)
        if (e.name == name && (requestId == 0 || e.requestId == requestId)) {
          found = e;
          return true;
        }
      return false;
    });
    return found;
  }
  // Returns a copy, so the caller can loop over it while the layer's threads go on adding events.
  std::vector<Event> events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    events_.clear();
  }

  // Starts at zero, so it counts only the references others hold on the sink.
  std::atomic<ULONG> refs{0};

  // Device services.
  HRESULT OnQuerySupportedCommandsComplete(IMbnDeviceService*, SAFEARRAY*, HRESULT s, ULONG r) override {
    return Add({"QuerySupportedCommands", s, r});
  }
  HRESULT OnOpenCommandSessionComplete(IMbnDeviceService*, HRESULT s, ULONG r) override {
    return Add({"OpenCommandSession", s, r});
  }
  HRESULT OnCloseCommandSessionComplete(IMbnDeviceService*, HRESULT s, ULONG r) override {
    return Add({"CloseCommandSession", s, r});
  }
  HRESULT OnSetCommandComplete(IMbnDeviceService*, ULONG responseId, SAFEARRAY* data, HRESULT s, ULONG r) override {
    // The array's bytes are copied here, so the recorded event does not depend on the SAFEARRAY
    // after the call returns.
    return Add({"SetCommand", s, r, responseId, Bytes(data)});
  }
  HRESULT OnQueryCommandComplete(IMbnDeviceService*, ULONG responseId, SAFEARRAY* data, HRESULT s, ULONG r) override {
    return Add({"QueryCommand", s, r, responseId, Bytes(data)});
  }
  HRESULT OnEventNotification(IMbnDeviceService*, ULONG eventId, SAFEARRAY* data) override {
    // No request belongs to a notification, so its request id is 0 and a wait for it must leave
    // that argument at 0.
    return Add({"EventNotification", 0, 0, eventId, Bytes(data)});
  }
  // Callbacks that only return S_OK leave no event behind, so a WaitFor on them would run into its
  // timeout.
  HRESULT OnOpenDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnCloseDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnWriteDataComplete(IMbnDeviceService*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnReadData(IMbnDeviceService*, SAFEARRAY*) override { return S_OK; }
  HRESULT OnInterfaceStateChange(BSTR, MBN_DEVICE_SERVICES_INTERFACE_STATE) override { return S_OK; }
  // Registration.
  HRESULT OnRegisterModeAvailable(IMbnRegistration*) override { return S_OK; }
  // Only the name is kept; a test that needs the new state has to read it from the object itself.
  HRESULT OnRegisterStateChange(IMbnRegistration*) override { return Add({"RegisterStateChange"}); }
  HRESULT OnPacketServiceStateChange(IMbnRegistration*) override { return Add({"PacketServiceStateChange"}); }
  HRESULT OnSetRegisterModeComplete(IMbnRegistration*, ULONG, HRESULT) override { return S_OK; }
  // Radio.
  HRESULT OnRadioStateChange(IMbnRadio*) override { return Add({"RadioStateChange"}); }
  HRESULT OnSetSoftwareRadioStateComplete(IMbnRadio*, ULONG, HRESULT) override { return S_OK; }
  // Interface.
  HRESULT OnInterfaceCapabilityAvailable(IMbnInterface*) override { return S_OK; }
  HRESULT OnSubscriberInformationChange(IMbnInterface*) override { return Add({"SubscriberInformationChange"}); }
  HRESULT OnReadyStateChange(IMbnInterface*) override { return Add({"ReadyStateChange"}); }
  HRESULT OnEmergencyModeChange(IMbnInterface*) override { return S_OK; }
  HRESULT OnHomeProviderAvailable(IMbnInterface*) override { return S_OK; }
  HRESULT OnPreferredProvidersChange(IMbnInterface*) override { return S_OK; }
  HRESULT OnSetPreferredProvidersComplete(IMbnInterface*, ULONG, HRESULT) override { return S_OK; }
  HRESULT OnScanNetworkComplete(IMbnInterface*, ULONG, HRESULT) override { return S_OK; }
  // Interface manager.
  HRESULT OnInterfaceArrival(IMbnInterface* itf) override { return Add({"InterfaceArrival", 0, 0, 0, Id(itf)}); }
  HRESULT OnInterfaceRemoval(IMbnInterface* itf) override { return Add({"InterfaceRemoval", 0, 0, 0, Id(itf)}); }
  // Signal.
  HRESULT OnSignalStateChange(IMbnSignal*) override { return Add({"SignalStateChange"}); }
  // Connection.
  HRESULT OnConnectComplete(IMbnConnection*, ULONG, HRESULT) override { return S_OK; }
  HRESULT OnDisconnectComplete(IMbnConnection*, ULONG, HRESULT) override { return S_OK; }
  HRESULT OnConnectStateChange(IMbnConnection*) override { return Add({"ConnectStateChange"}); }
  HRESULT OnVoiceCallStateChange(IMbnConnection*) override { return S_OK; }

 private:
  // The interface's id, narrowed, as the event's data.
  static std::vector<unsigned char> Id(IMbnInterface* itf) {
    BSTR id = nullptr;
    // A null interface or a failed call gives empty data, and the event is still recorded.
    if (!itf || FAILED(itf->get_InterfaceID(&id))) return {};
    std::vector<unsigned char> out;
    // Keeps the low byte of each UTF-16 unit, which is lossless for ASCII text such as a GUID in
    // braces.
    for (UINT i = 0; i < SysStringLen(id); ++i) out.push_back(static_cast<unsigned char>(id[i]));
    SysFreeString(id);
    return out;
  }
  static std::vector<unsigned char> Bytes(SAFEARRAY* a) {
    if (!a) return {};
    // Reads the storage directly and takes the first bound as the length, so it expects a
    // one-dimensional array of bytes: with cElements 2 and the bytes 'o', 'k' the result is those
    // two bytes.
    const auto* p = static_cast<const unsigned char*>(a->pvData);
    return {p, p + a->rgsabound[0].cElements};
  }
  HRESULT Add(Event e) {
    // Runs before mu_ is taken, so the handler may itself call events() or WaitFor without
    // deadlocking. The event is stored only after the handler returns, so a test whose WaitFor
    // succeeds knows that the handler for that event has finished.
    if (onEvent) onEvent(e.name);
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(std::move(e));
    // Wakes all waiters, since each may be looking for a different name or request id.
    cv_.notify_all();
    return S_OK;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  // In order of recording, guarded by mu_.
  std::vector<Event> events_;
};

}  // namespace mbn_test
