// The Mobile Broadband state queries against the simulated module, with a
// recorder in the scenario hooks: the recorder lines of each state, the
// scenarios each state arms, the failure lines, a missing interface, the
// subscriber id's length rule, the yellow-bang codes and the driver lines.
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "service/DeviceTable.h"
#include "service/EventRecorder.h"
#include "service/MbimInterfaceThreads.h"
#include "service/MbnStateQueries.h"
#include "module_ids/ModuleUsbIds.h"
#include "service/ServiceHooks.h"
#include "service/ServiceSettings.h"
#include "com/bstr.h"
#include "service/MbnExports.h"
#include "hook_recorder.h"
#include "recorder_lines.h"
#include "platform/mbn/recording_sink.h"
#include "service_fixture.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

using service_test::g_calls;
using service_test::InstallRecorder;
using service_test::ServiceFixture;


// Checks what the service's state queries write and arm when called directly, apart from the sink
// that handles the same changes. A helper such as SetRegister orders a state from the simulated
// module, waits until a follower sink advised after the service's own has seen the event, then
// polls the getter. The sink's output is dropped on the way, so the query under test starts with
// an empty recorder and call list. Some tests then overwrite a state word by hand to combine
// states freely. That works only after the wait, because a late sink call could overwrite the word
// again.
class StateQueries : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    InstallRecorder();
    g_settings.SetText(&SettingsTexts::m_NetAdapter, std::wstring(module_ids::kNetAdapterHardwareId));
    std::filesystem::create_directories(root.path() / "C" / "Telephonylogs");
    std::filesystem::create_directories(InstallPath(L"\\Config"));
    ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs"), 0);
    g_calls.Take();
  }
  void TearDown() override {
    // The follower leaves its connection points while the client still stands, and the stored
    // pointers keep each point alive until then. Its advice has to end first because the base
    // TearDown takes the client down.
    for (auto& [point, cookie] : follower_advice_) point->Unadvise(cookie);
    follower_advice_.clear();
    // The sink's callbacks end with the client, before the hooks go.
    ServiceFixture::TearDown();
    // The client's end may leave interface threads running. They reach the hooks and the recorder,
    // so both stay until the threads are done.
    WaitMbimInterfaceThreads();
    CloseHistoryEvent();
    Hooks() = ServiceHooks{};
    // The device table is global. Rows marked as filled by one test would otherwise be taken over
    // by the next.
    for (auto& d : g_monitoredDevices) d.filled = false;
    g_settings.isServiceLogging = 0;
  }
  // The recorder lines written since the last call, without their prefixes.
  std::string Recorded() { return recorder_.New(root.path()); }
  void Order(const std::string& order) { ASSERT_EQ(simulator->Order(order), "ok") << order; }
  // An order, then the wait until its indication has reached the client and
  // the service's sink has handled it: the layer calls the sinks of a point
  // one after another in the order they were advised, so the follower's
  // event means the service's sink call for it has returned. (The state the
  // getters read is taken before any sink is called, so it alone says
  // nothing about the sink.)
  void Set(const std::string& order, const char* event, const std::function<bool()>& arrived) {
    OrderPastTheServiceSink(order, event);
    ASSERT_TRUE(service_test::Eventually(arrived)) << order;
  }
  // An order, then the wait until the service's sink has handled the event
  // it raises. The sink's own lines and calls are set aside: the test looks
  // at what the query writes (the lines are given in `sinkLines`).
  void OrderPastTheServiceSink(const std::string& order, const char* event, std::string* sinkLines = nullptr) {
    // Cleared before the order goes out, so that an event of the same name from an earlier order
    // cannot satisfy the wait. Clearing after the order could lose the very event waited for.
    follower_.Clear();
    Order(order);
    ASSERT_EQ(follower_.WaitFor(event, 0, std::chrono::seconds(10)).name, event) << order;
    // Reading the recorder also moves its position forward, so the sink's lines are used up here
    // even when the caller does not ask for them.
    const std::string lines = Recorded();
    if (sinkLines) *sinkLines = lines;
    g_calls.Take();
  }
  // A sink advised after the service's own on the points the tests drive.
  void FollowTheServiceSink() {
    HRESULT hr = S_OK;
    // The assertions in this lambda leave only the lambda. After a failure the remaining points
    // are still tried, and the test is marked as failed.
    const auto follow = [&](IUnknown* owner, const IID& iid) {
      ComPtr<IConnectionPointContainer> container;
      hr = owner->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Put()));
      ASSERT_EQ(hr, S_OK);
      ComPtr<IConnectionPoint> point;
      ASSERT_EQ(container->FindConnectionPoint(iid, point.Put()), S_OK);
      void* sink = nullptr;
      ASSERT_EQ(follower_.QueryInterface(iid, &sink), S_OK);
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(static_cast<IUnknown*>(sink), &cookie), S_OK);
      // QueryInterface added a reference for this pointer. The connection point holds its own
      // after a successful Advise, so the local one is given back here.
      static_cast<IUnknown*>(sink)->Release();
      follower_advice_.emplace_back(point, cookie);
    };
    // The managers come from the service's own globals, so the follower sits on the same
    // connection points as the service's sink. They are filled by Connect, which therefore has to
    // run first.
    const ComPtr<IMbnInterfaceManager> manager = g_InterfaceMgr.Get();
    const ComPtr<IMbnConnectionManager> connections = g_MbnConnectionMgr.Get();
    ASSERT_TRUE(manager && connections);
    follow(manager.get(), IID_IMbnInterfaceEvents);
    follow(manager.get(), IID_IMbnRegistrationEvents);
    follow(manager.get(), IID_IMbnRadioEvents);
    follow(manager.get(), IID_IMbnInterfaceManagerEvents);
    follow(connections.get(), IID_IMbnConnectionEvents);
  }
  void SetReady(int v) {
    Set("mbim ready " + std::to_string(v), "ReadyStateChange", [v] {
      MBN_READY_STATE s{};
      return GetReadyState(CurrentInterfaceId().c_str(), &s) == S_OK && s == v;
    });
  }
  void SetRegister(int v) {
    Set("mbim register " + std::to_string(v), "RegisterStateChange", [v] {
      MBN_REGISTER_STATE s{};
      return GetRegisterState(CurrentInterfaceId().c_str(), &s) == S_OK && s == v;
    });
  }
  void SetConnect(int v) {
    Set("mbim connect " + std::to_string(v), "ConnectStateChange", [v] {
      MBN_ACTIVATION_STATE s{};
      return GetConnectionState(CurrentInterfaceId().c_str(), &s) == S_OK && s == v;
    });
  }
  void SetRadio(int sw, int hw) {
    Set("mbim radio " + std::to_string(sw) + " " + std::to_string(hw), "RadioStateChange", [sw, hw] {
      MBN_RADIO a{}, b{};
      return GetRadioState(CurrentInterfaceId().c_str(), &a, &b) == S_OK && a == sw && b == hw;
    });
  }
  // The wait is for the ready state event, because a changed subscriber is announced along with
  // the ready state. The predicate then reads the id back from the module's interface and compares
  // it in full, before any shortening that a query does.
  void SetSubscriber(const std::string& id) {
    Set("mbim subscriber " + id, "ReadyStateChange", [&id] {
      const ComPtr<IMbnInterface> mbn = g_MbnInterface.Get();
      IMbnSubscriberInformation* info = nullptr;
      if (!mbn || mbn->GetSubscriberInformation(&info) != S_OK || !info) return false;
      // The getter hands over a counted reference. Adopting it means that every return below
      // releases it.
      const auto held = ComPtr<IMbnSubscriberInformation>::Adopt(info);
      BSTR text = nullptr;
      if (held->get_SubscriberID(&text) != S_OK || !text) return false;
      const bool same = win32::WideToUtf8(text) == id;
      SysFreeString(text);
      return same;
    });
  }
  void StartConnected() {
    StartSimulator();
    Connect();
    // Follows directly after Connect: the service's sink has been advised by then, which puts the
    // follower behind it in the calling order.
    FollowTheServiceSink();
    // A first read opens the interface's function.
    MBN_READY_STATE ready{};
    GetReadyState(CurrentInterfaceId().c_str(), &ready);
    // The module's indications come one after another: once the sink has
    // handled a radio state that changes nothing, it has handled every
    // indication of the connect too, and the interface threads the connect
    // started have run.
    SetRadio(1, 1);
    WaitMbimInterfaceThreads();
    Recorded();
    g_calls.Take();
  }

 private:
  service_test::RecorderLines recorder_;
  mbn_test::RecordingSink follower_;
  std::vector<std::pair<ComPtr<IConnectionPoint>, DWORD>> follower_advice_;
};

TEST_F(StateQueries, WithoutAnInterfaceEachQueryLogsOneLineAndDoesNothingElse) {
  struct Case {
    const char* name;
    void (*query)();
  };
  // The queries with a parameter are asked to arm, so the empty call list shows that the missing
  // interface stops them and not the argument.
  const Case cases[] = {
      {"QueryConnectionState", [] { QueryConnectionState(true); }},
      {"QueryMBNReadyState", [] { QueryMBNReadyState(true); }},
      {"QueryRegisterState", [] { QueryRegisterState(true); }},
      {"QueryRadioState", QueryRadioState},
      {"QueryImsiState", QueryImsiState},
      {"QuerySginalStrength", QuerySginalStrength},
      {"QueryInterfaceCapability", QueryInterfaceCapability},
  };
  for (const Case& c : cases) {
    c.query();
    EXPECT_TRUE(Logged(std::string(c.name) + ": MBIM interface is not available\n")) << c.name;
    // The " ++" line marks a query's entry. Its absence shows that the interface is checked before
    // the query begins its work.
    EXPECT_FALSE(Logged(std::string(c.name) + " ++")) << c.name;
    EXPECT_EQ(g_calls.Take(), "") << c.name;
  }
  EXPECT_EQ(Recorded(), "");
}

TEST_F(StateQueries, RegistrationLinesAndTheScenariosTheyArm) {
  StartConnected();
  struct Case {
    int state;
    const char* radio;   // software and hardware switch
    int active;          // connection state at the time
    bool arm;
    const char* text;
    const char* calls;
  };
  // StartNoService for states 0, 1 and 6 needs both radios on and arming allowed: state 1 with "1
  // 0" or "0 1" gives StopCellularMissing alone. For the registered states 3 to 5, StartDisconnect
  // depends on the connection: state 3 with active 1 leaves it out, with active 2 adds it. State 5
  // differs from 3 and 4 in that it does not stop NIA. With arming off only the first stop
  // remains.
  const Case cases[] = {
      {0, "1 1", 0, true, "MBN_REGISTER_STATE_NONE", "StopCellularMissing StartNoService"},
      {1, "1 1", 0, true, "Deregistered", "StopCellularMissing StartNoService"},
      {1, "1 0", 0, true, "Deregistered", "StopCellularMissing"},
      {1, "0 1", 0, true, "Deregistered", "StopCellularMissing"},
      {2, "1 1", 0, true, "Searching", "StopCellularMissing"},
      {3, "1 1", 1, true, "On HOME provider", "StopCellularMissing StopNoService StopNIA StopCellularMissing"},
      {3, "1 1", 2, true, "On HOME provider",
       "StopCellularMissing StopNoService StopNIA StopCellularMissing StartDisconnect"},
      {4, "1 1", 0, true, "On ROAMING provider",
       "StopCellularMissing StopNoService StopNIA StopCellularMissing StartDisconnect"},
      {5, "1 1", 0, true, "On ROAMING partner", "StopCellularMissing StopNoService StartDisconnect"},
      {5, "1 1", 1, true, "On ROAMING partner", "StopCellularMissing StopNoService"},
      {6, "1 1", 0, true, "Denied registration", "StopCellularMissing StartNoService"},
      {6, "1 1", 0, false, "Denied registration", "StopCellularMissing"},
      {3, "1 1", 0, false, "On HOME provider", "StopCellularMissing"},
  };
  for (const Case& c : cases) {
    // The radio text holds one digit for each switch with a space between, so positions 0 and 2
    // are read. "1 0" becomes software 1 and hardware 0.
    SetRadio(c.radio[0] - '0', c.radio[2] - '0');
    SetRegister(c.state);
    // Reads the radio through the service before the register query, so that the switches it goes
    // by are those of this row. The lines and calls of this read are dropped below.
    QueryRadioState();
    Recorded();
    g_calls.Take();
    // Written by hand after the sink has finished, so a row can pair any connection state with any
    // registration. An order to the module would bring the sink's own lines and calls with it.
    g_activeState = c.active;
    QueryRegisterState(c.arm);
    EXPECT_EQ(g_registerState.load(), c.state);
    EXPECT_EQ(Recorded(), std::string("   Register state : ") + c.text + "\n") << c.state;
    EXPECT_EQ(g_calls.Take(), c.calls) << c.state << " radio " << c.radio << " active " << c.active;
    EXPECT_TRUE(Logged(std::string("QueryRegisterState: Register state : ") + c.text + "\n"));
  }
}

TEST_F(StateQueries, EveryReadyStateHasItsLineAndItsScenario) {
  StartConnected();
  const char* const lines[] = {"MBN_READY_STATE_OFF", "READY", "SIM_NOT_INSERTED", "The SIM card is invalid",
                               "MBN_READY_STATE_FAILURE", "The subscription is not activated.", "LOCKED by a PIN",
                               "BLOCKED by a PIN", "NO_ESIM_PROFILE"};
  // Not the sink's table: here state 0 starts the SIM-lost scenario, and states 6 to 8 stop it
  // where the sink calls nothing.
  const char* const calls[] = {"StartSimLost", "StopSimLost", "StartSimLost", "", "StartNoService",
                               "StartNoService", "StopSimLost", "StopSimLost", "StopSimLost"};
  SetRadio(1, 1);
  QueryRadioState();
  for (int state = 0; state <= 8; ++state) {
    SetReady(state);
    Recorded();
    g_calls.Take();
    QueryMBNReadyState(true);
    EXPECT_EQ(g_SimState.load(), state);
    EXPECT_EQ(Recorded(), std::string("   SIM card state : ") + lines[state] + "\n");
    // Each query first stops the cellular-missing scenario, then makes the state's own call. State
    // 2 gives "StopCellularMissing StartSimLost", while state 3 has no call and must not leave a
    // trailing space.
    const std::string expected = std::string("StopCellularMissing") + (*calls[state] ? " " : "") + calls[state];
    EXPECT_EQ(g_calls.Take(), expected) << state;
  }
  // Failure and not activated arm nothing with a radio off.
  SetRadio(0, 1);
  QueryRadioState();
  SetReady(4);
  g_calls.Take();
  QueryMBNReadyState(true);
  EXPECT_EQ(g_calls.Take(), "StopCellularMissing");
}

TEST_F(StateQueries, RadioAndConnectionLinesWithTheirStops) {
  StartConnected();
  SetRadio(0, 0);
  QueryRadioState();
  EXPECT_EQ(Recorded(), "   Software radio state : RADIO_OFF\n   Hardware radio state : RADIO_OFF\n");
  // Each switch that is off brings its own round of four stops, so both off give two identical
  // rounds after StopCellularMissing. With only the software switch off, as below, there is one
  // round.
  EXPECT_EQ(g_calls.Take(),
            "StopCellularMissing StopNoService StopDisconnect StopSimLost StopNIA StopNoService StopDisconnect "
            "StopSimLost StopNIA");
  SetRadio(0, 1);
  QueryRadioState();
  EXPECT_EQ(Recorded(), "   Software radio state : RADIO_OFF\n   Hardware radio state : RADIO_ON\n");
  EXPECT_EQ(g_calls.Take(), "StopCellularMissing StopNoService StopDisconnect StopSimLost StopNIA");

  struct Case {
    int state;
    int registered;
    const char* text;
    const char* calls;
  };
  // The two rows for state 3 differ only in the registration: a connection lost while registered
  // at home (3) starts the disconnect scenario, and one lost while deregistered (1) does not.
  const Case cases[] = {
      {0, 3, "NONE", "StopCellularMissing"},
      {1, 3, "ACTIVATED", "StopCellularMissing StartNIA"},
      {2, 3, "ACTIVATING", "StopCellularMissing"},
      {3, 3, "DEACTIVATED", "StopCellularMissing StopNIA StopCellularMissing StartDisconnect"},
      {3, 1, "DEACTIVATED", "StopCellularMissing StopNIA StopCellularMissing"},
      {4, 3, "DEACTIVATING", "StopCellularMissing"},
  };
  for (const Case& c : cases) {
    SetConnect(c.state);
    // Set after the connect order has been handled, since the module's real registration need not
    // match the row.
    g_registerState = c.registered;
    QueryConnectionState(true);
    EXPECT_EQ(g_activeState.load(), c.state);
    EXPECT_EQ(Recorded(), std::string("   DATA connection state -> ") + c.text + " \n");
    EXPECT_EQ(g_calls.Take(), c.calls) << c.state;
  }
  // A failed read (the module's MBIM function has gone): its lines, and the
  // connection counts as none.
  SetConnect(1);
  // Brings the connection word to 1 without arming anything. The 0 expected after the failed read
  // is then a real change and not a leftover.
  QueryConnectionState(false);
  Recorded();
  g_calls.Take();
  // The sink hears the interface go first, and starts the removal thread,
  // whose scenario stops come before the query's.
  std::string removal;
  // Only the event is awaited, because with the function closed the getters have no state left to
  // poll.
  OrderPastTheServiceSink("mbim close", "InterfaceRemoval", &removal);
  EXPECT_NE(removal.find("   ***** MBIM Interface -> Removal\n"), std::string::npos) << removal;
  WaitMbimInterfaceThreads();
  g_calls.Take();
  QueryConnectionState(true);
  EXPECT_EQ(g_activeState.load(), 0);
  const std::string failed = Recorded();
  // Only the start of the line is compared. The error code after "0x" is left open.
  EXPECT_EQ(failed.rfind("ConnectionState: get FAILED: 0x", 0), 0u) << failed;
  EXPECT_TRUE(Logged("QueryConnectionState: GetConnectionState: get FAILED: 0x"));
  EXPECT_EQ(g_calls.Take(), "StopCellularMissing");
}

TEST_F(StateQueries, TheSubscriberIdNeedsFourCharactersAndTheFirmwareIsPublished) {
  StartConnected();
  struct Case {
    const char* id;
    const char* line;
  };
  // An id of three characters leaves no line at all here, where the sink writes "NOT AVAILABLE".
  // The last id has 35 digits and the line shows 31. SetSubscriber has already seen all 35 at the
  // interface, so the cut happens in the query.
  for (const Case c : {Case{"001", ""}, Case{"0010", "   IMSI: 0010\n"},
                       Case{"001010123456789", "   IMSI: 001010123456789\n"},
                       Case{"12345678901234567890123456789012345", "   IMSI: 1234567890123456789012345678901\n"}}) {
    SetSubscriber(c.id);
    QueryImsiState();
    EXPECT_EQ(Recorded(), c.line) << c.id;
  }
  QueryInterfaceCapability();
  const std::string caps = Recorded();
  EXPECT_EQ(caps.rfind("   FirmwareInfo: ", 0), 0u) << caps;
  wchar_t version[64] = {};
  GetPrivateProfileStringW(L"Systeminfo", L"MODEMVERSION", L"", version, 64, ConfigIniPath().c_str());
  // The recorder line and the ini value are compared with each other, so the test does not depend
  // on the module's default version. The check after it rules out both being empty.
  EXPECT_EQ("   FirmwareInfo: " + win32::WideToUtf8(version) + "\n", caps);
  EXPECT_NE(std::wstring(version), L"");
}

TEST(YellowBang, OnlyFailingProblemCodesStartTheScenarioWhileLogging) {
  int started = 0;
  // This test has no fixture, so it sets the hook itself and has to empty the table before it
  // ends: the lambda refers to a local counter.
  Hooks().StartYellowBangTimer = [&] { ++started; };
  // The codes sit close to the edges of the rule: 54 is let pass while 53 and 55 count as failing,
  // and 0, 21 and 22 are let pass too.
  for (const unsigned code : {0u, 21u, 22u, 54u}) EXPECT_FALSE(IsYellowBangCode(code)) << code;
  for (const unsigned code : {1u, 10u, 28u, 43u, 53u, 55u, 1000u}) EXPECT_TRUE(IsYellowBangCode(code)) << code;
  g_settings.isServiceLogging = 0;
  CheckYellowBang(10);
  EXPECT_EQ(started, 0);
  g_settings.isServiceLogging = 1;
  CheckYellowBang(22);
  CheckYellowBang(10);
  EXPECT_EQ(started, 1);
  g_settings.isServiceLogging = 0;
  Hooks() = ServiceHooks{};
}

TEST_F(StateQueries, WithoutAModemEveryRowIsMissingAndTheStateHasOnlyItsFrame) {
  const wchar_t* const names[] = {L"FLASH_PORT_DEVICE", L"ARVEN_WWAN_Q7Z_NETADAPTER", L"AT_DEBUG_PORT",
                                  L"MD_LOGGING_PORT",   L"SAP_PORT_DEVICE",           L"ADB_PORT",
                                  L"NPT_PORT",          L"META_PORT",                 L"FULL_RAM_DUMP_PORT",
                                  L"GNSS_PORT",         L"GNSS_PORT"};
  // The name table has eleven entries and is indexed by row, so a larger kDeviceRows needs more
  // names here. No simulator runs in this test, so the rows are filled by hand.
  for (int row = 0; row < kDeviceRows; ++row) {
    SetRowTexts(row, names[row], L"", L"", L"");
    g_monitoredDevices[row].DeviceState = 0;
    g_monitoredDevices[row].ProblemCode = 0;
    g_monitoredDevices[row].filled = true;
  }
  g_monitoredDevices[3].DeviceState = 1;
  // The null texts leave the row's earlier ones in place: the expected line still names
  // MD_LOGGING_PORT and gains only the version.
  SetRowTexts(3, nullptr, nullptr, L"2.0.1", nullptr);
  InitHistoryEventState(true);
  std::string expected = std::string(kInitialStateBanner) + "TIME ZONE: " + std::to_string(LocalTimeZoneMinutes()) + "\n";
  for (int row = 0; row < kDeviceRows; ++row)
    expected += row == 3 ? "<MD_LOGGING_PORT>: DEVICE_EXIST, version: 2.0.1\n"
                         : "<" + win32::WideToUtf8(names[row]) + ">: DEVICE_NOT_EXIST, ProblemCode: 0\n";
  expected += kInitialStateEndBanner;
  EXPECT_EQ(Recorded(), expected);
  EXPECT_EQ(g_calls.Take(), "");

  // Neither present nor listed: only the cellular-missing scenario.
  QueryNetAdapterDeviceState();
  EXPECT_EQ(Recorded(), "");
  EXPECT_EQ(g_calls.Take(), "StartCellularMissing");
}

TEST_F(StateQueries, TheInitialStateWithTheModuleRunsEveryQueryInOrder) {
  StartConnected();
  SetRadio(1, 1);
  SetReady(1);
  SetRegister(3);
  SetConnect(1);
  // With false the output has no banners, time zone or device rows, which leaves exactly the eight
  // query lines checked below.
  InitHistoryEventState(false);
  std::vector<std::string> lines;
  std::istringstream in(Recorded());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Stops the test on a wrong count, because the checks below index the lines directly.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("   FirmwareInfo: ", 0), 0u);
  EXPECT_EQ(lines[1], "   Software radio state : RADIO_ON");
  EXPECT_EQ(lines[2], "   Hardware radio state : RADIO_ON");
  EXPECT_EQ(lines[3], "   SIM card state : READY");
  EXPECT_EQ(lines[4].rfind("   IMSI: ", 0), 0u);
  EXPECT_EQ(lines[5].rfind("   Signal Strength : ", 0), 0u);
  EXPECT_EQ(lines[6], "   Register state : On HOME provider");
  EXPECT_EQ(lines[7], "   DATA connection state -> ACTIVATED ");
  const std::string calls = g_calls.Take();
  // Only the end of the call list is pinned. StartNIA comes from the activated connection, which
  // is queried last, and StartConditional follows once all the queries are through.
  EXPECT_EQ(calls.substr(calls.size() - std::string("StartNIA StartConditional").size()), "StartNIA StartConditional");
}

}  // namespace
