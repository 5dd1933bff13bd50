// The interface manager against the simulated module: the interface the
// device table lists, its state as the module reports it, and indicated
// changes reaching both the sinks and the state reads.
#include <gtest/gtest.h>

#include <thread>

#include "mbn_fixture.h"

namespace {

using namespace mbn_test;

// Checks that what the interface, connection and subscriber objects report agrees with the
// simulated module, at the start and after changes. Tests change the module with text orders
// through sim_, wait for the named event on sink_, and then read the state through the COM
// objects. The wait has to come before the read, because an order's "ok" does not show that the
// change has arrived on this side. Most tests read the ready state once before they advise the
// sink.
class InterfaceState : public MbnFixture {};

TEST_F(InterfaceState, ListsTheModulesInterfaceWithTheStateItReports) {
  SAFEARRAY* list = nullptr;
  ASSERT_EQ(interfaces_->GetInterfaces(&list), S_OK);
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(list, 1, &lower);
  SafeArrayGetUBound(list, 1, &upper);
  // Both bounds at 0 mean exactly one element; an empty array would have an upper bound of -1.
  ASSERT_EQ(lower, 0);
  ASSERT_EQ(upper, 0);
  IMbnInterface* raw = nullptr;
  ASSERT_EQ(SafeArrayGetElement(list, &lower, &raw), S_OK);
  // SafeArrayGetElement adds a reference for the caller. Adopt takes that one over without adding
  // another, so itf stays valid after the array and its own reference are gone.
  auto itf = ComPtr<IMbnInterface>::Adopt(raw);
  SafeArrayDestroy(list);

  BSTR id = nullptr;
  ASSERT_EQ(itf->get_InterfaceID(&id), S_OK);
  EXPECT_STREQ(id, kInterfaceId);
  SysFreeString(id);

  MBN_READY_STATE ready{};
  EXPECT_EQ(itf->GetReadyState(&ready), S_OK);
  EXPECT_EQ(ready, MBN_READY_STATE_INITIALIZED);

  MBN_INTERFACE_CAPS caps{};
  ASSERT_EQ(itf->GetInterfaceCapability(&caps), S_OK);
  EXPECT_STREQ(caps.manufacturer, L"Quvenda");
  EXPECT_NE(caps.firmwareInfo, nullptr);
  EXPECT_EQ(SysStringLen(caps.deviceID), 15u);  // the IMEI
  EXPECT_EQ(caps.customBandClass, nullptr);
  // The strings in the structure belong to the caller. SysFreeString accepts null, so
  // customBandClass needs no special case.
  for (BSTR b : {caps.customDataClass, caps.customBandClass, caps.deviceID, caps.manufacturer, caps.model,
                 caps.firmwareInfo})
    SysFreeString(b);

  ComPtr<IMbnRadio> radio;
  ComPtr<IMbnRegistration> registration;
  ComPtr<IMbnSignal> signal;
  ASSERT_EQ(itf->QueryInterface(IID_IMbnRadio, reinterpret_cast<void**>(radio.Put())), S_OK);
  ASSERT_EQ(itf->QueryInterface(IID_IMbnRegistration, reinterpret_cast<void**>(registration.Put())), S_OK);
  ASSERT_EQ(itf->QueryInterface(IID_IMbnSignal, reinterpret_cast<void**>(signal.Put())), S_OK);
  MBN_RADIO sw{}, hw{};
  EXPECT_EQ(radio->get_SoftwareRadioState(&sw), S_OK);
  EXPECT_EQ(radio->get_HardwareRadioState(&hw), S_OK);
  EXPECT_EQ(sw, MBN_RADIO_ON);
  EXPECT_EQ(hw, MBN_RADIO_ON);
  MBN_REGISTER_STATE reg{};
  EXPECT_EQ(registration->GetRegisterState(&reg), S_OK);
  EXPECT_EQ(reg, MBN_REGISTER_STATE_HOME);
  ULONG rssi = 0;
  EXPECT_EQ(signal->get_SignalStrength(&rssi), S_OK);
  EXPECT_EQ(rssi, 20u);

  ComPtr<IMbnConnectionManager> connections;
  ASSERT_EQ(CoCreateInstance(CLSID_MbnConnectionManager, nullptr, CLSCTX_ALL, IID_IMbnConnectionManager,
                             reinterpret_cast<void**>(connections.Put())),
            S_OK);
  ComPtr<IMbnConnection> connection;
  ASSERT_EQ(connections->GetConnection(kInterfaceId, connection.Put()), S_OK);
  MBN_ACTIVATION_STATE active{};
  // Starts as a non-null marker, so the null check below proves that the call wrote the output and
  // did not just leave it alone. The marker is never dereferenced.
  BSTR profile = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(connection->GetConnectionState(&active, &profile), S_OK);
  EXPECT_EQ(active, MBN_ACTIVATION_STATE_ACTIVATED);
  EXPECT_EQ(profile, nullptr);

  ComPtr<IMbnInterface> none;
  EXPECT_EQ(interfaces_->GetInterface(L"{00000000-0000-0000-0000-000000000001}", none.Put()), E_INVALIDARG);
  EXPECT_EQ(connections->GetConnection(L"nothing", connection.Put()), E_INVALIDARG);
}

TEST_F(InterfaceState, IndicatedChangesReachTheSinksAndTheStateReads) {
  ComPtr<IMbnInterface> itf;
  ASSERT_EQ(interfaces_->GetInterface(kInterfaceId, itf.Put()), S_OK);
  MBN_READY_STATE before{};
  ASSERT_EQ(itf->GetReadyState(&before), S_OK);  // opens the function
  Advise(interfaces_.get(), {&IID_IMbnRegistrationEvents, &IID_IMbnRadioEvents, &IID_IMbnInterfaceEvents,
                             &IID_IMbnSignalEvents});

  // One order, the event it has to raise, and a read that is true only once the new value is
  // visible.
  struct Case {
    const char* order;
    const char* event;
    std::function<bool()> changed;
  };
  ComPtr<IMbnRegistration> reg;
  ComPtr<IMbnRadio> radio;
  ComPtr<IMbnSignal> signal;
  itf->QueryInterface(IID_IMbnRegistration, reinterpret_cast<void**>(reg.Put()));
  itf->QueryInterface(IID_IMbnRadio, reinterpret_cast<void**>(radio.Put()));
  itf->QueryInterface(IID_IMbnSignal, reinterpret_cast<void**>(signal.Put()));
  // The targets differ from the state the module starts with: registration goes from home to
  // deregistered and the signal from 20 to 7, so a stale read fails. "mbim radio 0 1" switches
  // only the software radio off, which shows that the two radio states are kept apart.
  const std::vector<Case> cases = {
      {"mbim register 1", "RegisterStateChange",
       [&] {
         MBN_REGISTER_STATE s{};
         return reg->GetRegisterState(&s) == S_OK && s == MBN_REGISTER_STATE_DEREGISTERED;
       }},
      {"mbim radio 0 1", "RadioStateChange",
       [&] {
         MBN_RADIO sw{}, hw{};
         return radio->get_SoftwareRadioState(&sw) == S_OK && radio->get_HardwareRadioState(&hw) == S_OK &&
                sw == MBN_RADIO_OFF && hw == MBN_RADIO_ON;
       }},
      {"mbim ready 2", "ReadyStateChange",
       [&] {
         MBN_READY_STATE s{};
         return itf->GetReadyState(&s) == S_OK && s == MBN_READY_STATE_SIM_NOT_INSERTED;
       }},
      {"mbim signal 7", "SignalStateChange",
       [&] {
         ULONG v = 0;
         return signal->get_SignalStrength(&v) == S_OK && v == 7;
       }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(sim_->Order(c.order), "ok") << c.order;
    EXPECT_EQ(sink_.WaitFor(c.event).name, c.event) << c.order;
    // The state is taken before the event is raised.
    EXPECT_TRUE(c.changed()) << c.order;
  }
}

// The names of the events since the last call, once `last` has come.
std::vector<std::string> EventsUpTo(RecordingSink& sink, const std::string& last) {
  // WaitFor leaves the events in the sink, so the list below includes `last` itself. If `last`
  // never came, it is missing from the list and the caller's comparison fails.
  sink.WaitFor(last);
  std::vector<std::string> names;
  for (const auto& e : sink.events()) names.push_back(e.name);
  // Without this the next call would find the old `last` at once and return the earlier names
  // again.
  sink.Clear();
  return names;
}

TEST_F(InterfaceState, AnotherSubscriberIsAnnouncedAfterTheReadyState) {
  ComPtr<IMbnInterface> itf;
  ASSERT_EQ(interfaces_->GetInterface(kInterfaceId, itf.Put()), S_OK);
  MBN_READY_STATE ready{};
  ASSERT_EQ(itf->GetReadyState(&ready), S_OK);
  Advise(interfaces_.get(), {&IID_IMbnInterfaceEvents, &IID_IMbnSignalEvents});
  auto subscriberId = [&] {
    IMbnSubscriberInformation* raw = nullptr;
    // "?" marks a failed read, to keep it apart from the empty text of a subscriber without an id.
    if (itf->GetSubscriberInformation(&raw) != S_OK || !raw) return std::wstring(L"?");
    auto info = ComPtr<IMbnSubscriberInformation>::Adopt(raw);
    BSTR id = nullptr;
    info->get_SubscriberID(&id);
    std::wstring text = id ? id : L"";
    SysFreeString(id);
    return text;
  };
  // `announced` is true exactly where `id` differs from the row before. "mbim subscriber
  // 001019876543210" is announced the first time and not the second; "mbim ready 2" empties the id
  // and is announced, "mbim ready 3" leaves it empty and is not. The rows build on each other, so
  // their order matters: the later "mbim ready 1" brings back the id set in the second row.
  struct Case {
    const char* order;
    bool announced;
    const wchar_t* id;
  };
  // The module's own subscriber is the one known from the start; without a
  // SIM the module names no subscriber and no SIM.
  const Case cases[] = {
      {"mbim ready 1", false, L"001010123456789"},
      {"mbim subscriber 001019876543210", true, L"001019876543210"},
      {"mbim subscriber 001019876543210", false, L"001019876543210"},
      {"mbim ready 2", true, L""},
      {"mbim ready 3", false, L""},
      {"mbim ready 1", true, L"001019876543210"},
      {"mbim subscriber none", true, L""},
      {"mbim subscriber 0010", true, L"0010"},
  };
  // Incremented before use, so the eight rows send 31 to 38. No value repeats or equals the
  // starting 20, so the closing signal event does not depend on an unchanged value being
  // indicated.
  int rssi = 30;
  for (const Case& c : cases) {
    ASSERT_EQ(sim_->Order(c.order), "ok") << c.order;
    // A signal indication behind it: everything of the order has come then.
    ASSERT_EQ(sim_->Order("mbim signal " + std::to_string(++rssi)), "ok");
    // The whole list is compared, so an extra event, a missing one or a wrong order fails. The
    // ready event is expected for every row, also for those that only name a subscriber.
    std::vector<std::string> want = {"ReadyStateChange"};
    if (c.announced) want.push_back("SubscriberInformationChange");
    want.push_back("SignalStateChange");
    EXPECT_EQ(EventsUpTo(sink_, "SignalStateChange"), want) << c.order;
    EXPECT_EQ(subscriberId(), c.id) << c.order;
  }
}

// Every ready, registration and activation state the module indicates
// reaches the sink and reads back as it was sent.
TEST_F(InterfaceState, TheWholeRangesOfTheStatesReachTheReads) {
  ComPtr<IMbnInterface> itf;
  ASSERT_EQ(interfaces_->GetInterface(kInterfaceId, itf.Put()), S_OK);
  MBN_READY_STATE ready{};
  ASSERT_EQ(itf->GetReadyState(&ready), S_OK);
  Advise(interfaces_.get(), {&IID_IMbnRegistrationEvents, &IID_IMbnInterfaceEvents});
  ComPtr<IMbnConnectionManager> connections;
  ASSERT_EQ(CoCreateInstance(CLSID_MbnConnectionManager, nullptr, CLSCTX_ALL, IID_IMbnConnectionManager,
                             reinterpret_cast<void**>(connections.Put())),
            S_OK);
  // Connection events come from the connection manager's own points, not from the interface
  // manager's, but they go to the same sink.
  Advise(connections.get(), {&IID_IMbnConnectionEvents});
  ComPtr<IMbnConnection> connection;
  ASSERT_EQ(connections->GetConnection(kInterfaceId, connection.Put()), S_OK);
  ComPtr<IMbnRegistration> reg;
  ASSERT_EQ(itf->QueryInterface(IID_IMbnRegistration, reinterpret_cast<void**>(reg.Put())), S_OK);
  // `last` is the highest value the order accepts. `read` gives -1 when the call fails, which
  // matches none of the values sent.
  struct Range {
    const char* order;
    int last;
    const char* event;
    std::function<int()> read;
  };
  const Range ranges[] = {
      {"mbim ready", 8, "ReadyStateChange",
       [&] {
         MBN_READY_STATE s{};
         return itf->GetReadyState(&s) == S_OK ? static_cast<int>(s) : -1;
       }},
      {"mbim register", 6, "RegisterStateChange",
       [&] {
         MBN_REGISTER_STATE s{};
         return reg->GetRegisterState(&s) == S_OK ? static_cast<int>(s) : -1;
       }},
      {"mbim connect", 4, "ConnectStateChange",
       [&] {
         MBN_ACTIVATION_STATE s{};
         BSTR profile = nullptr;
         const HRESULT hr = connection->GetConnectionState(&s, &profile);
         SysFreeString(profile);
         return hr == S_OK ? static_cast<int>(s) : -1;
       }},
  };
  for (const Range& r : ranges) {
    // Down from the top, so that every value is a change.
    for (int v = r.last; v >= 0; --v) {
      const std::string order = std::string(r.order) + " " + std::to_string(v);
      // Each value in a range raises an event of the same name, so one left from the previous
      // value would end the wait too early.
      sink_.Clear();
      ASSERT_EQ(sim_->Order(order), "ok") << order;
      EXPECT_EQ(sink_.WaitFor(r.event).name, r.event) << order;
      EXPECT_EQ(r.read(), v) << order;
    }
    // One past the top has to be refused, "mbim ready 9" for example, which shows that the loop
    // covered the range up to its end.
    EXPECT_NE(sim_->Order(std::string(r.order) + " " + std::to_string(r.last + 1)), "ok");
  }
}

TEST_F(InterfaceState, TheInterfaceLeavingAndComingBackIsAnnounced) {
  Advise(interfaces_.get(), {&IID_IMbnInterfaceManagerEvents});
  ComPtr<IMbnInterface> itf;
  ASSERT_EQ(interfaces_->GetInterface(kInterfaceId, itf.Put()), S_OK);
  MBN_READY_STATE ready{};
  ASSERT_EQ(itf->GetReadyState(&ready), S_OK);
  // The same id as kInterfaceId in narrow characters, because the sink records event data as
  // bytes.
  const std::string id = "{3F2B7C1E-8A4D-4B6E-9C05-71D2E8A4B390}";

  ASSERT_EQ(sim_->Order("mbim close"), "ok");
  // The removal is awaited before the read below, which could otherwise still find the interface
  // present. The itf pointer remains usable throughout; only its calls fail while the device is
  // away.
  const Event removal = sink_.WaitFor("InterfaceRemoval");
  ASSERT_EQ(removal.name, "InterfaceRemoval");
  EXPECT_EQ(Text(removal.data), id);
  EXPECT_EQ(itf->GetReadyState(&ready), E_INVALIDARG);  // no such interface now

  ASSERT_EQ(sim_->Order("mbim open"), "ok");
  const Event arrival = sink_.WaitFor("InterfaceArrival");
  ASSERT_EQ(arrival.name, "InterfaceArrival");
  EXPECT_EQ(Text(arrival.data), id);
  EXPECT_EQ(itf->GetReadyState(&ready), S_OK);  // the same object reads the new device
  EXPECT_EQ(ready, MBN_READY_STATE_INITIALIZED);
}

TEST_F(InterfaceState, UnadviseWaitsForAnEventCallThatIsRunning) {
  ComPtr<IMbnInterface> itf;
  ASSERT_EQ(interfaces_->GetInterface(kInterfaceId, itf.Put()), S_OK);
  MBN_READY_STATE ready{};
  ASSERT_EQ(itf->GetReadyState(&ready), S_OK);
  // Atomic because the event call and this test run on different threads.
  std::atomic<bool> inside{false}, finished{false};
  // Holds the event call open for 200 ms, so that Unadvise below starts while it is still running.
  // It is set before the sink is advised, so no event can meet a half-assigned function.
  sink_.onEvent = [&](const std::string&) {
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
  };
  Advise(interfaces_.get(), {&IID_IMbnRegistrationEvents});
  ASSERT_EQ(sim_->Order("mbim register 2"), "ok");
  // Waits up to 3 seconds, 300 steps of 10 ms, for the event call to begin.
  for (int i = 0; i < 300 && !inside; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(inside);
  // The binding copies the pair, so `point` holds its own reference after pop_back. With the entry
  // gone, TearDown does not use the spent cookie again.
  auto [point, cookie] = advices_.back();
  advices_.pop_back();
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // True only if Unadvise returned after the handler's sleep had ended; an early return would find
  // it still false.
  EXPECT_TRUE(finished);  // the sink can be freed now
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  // The function refers to local variables of this test, while sink_ lives on until the fixture is
  // destroyed.
  sink_.onEvent = nullptr;
}

}  // namespace
