// The sink's state notifications: the simulated module's indications move
// the state words, write the recorder and arm the scenarios (a recorder in
// the hook table); the connection steps' completion and disconnect forms
// with a test connection; the client notifications by class mask; the
// interface threads in the order of their events.
#include <atomic>
#include <regex>
#include <string>
#include <vector>

#include "hook_recorder.h"
#include "recorder_lines.h"
#include "service/EventRecorder.h"
#include "service/ConfigFile.h"
#include "service/MbimInterfaceHandlers.h"
#include "service/MbimInterfaceThreads.h"
#include "service/MbnExports.h"
#include "service/MbnStateQueries.h"
#include "service/PowerState.h"
#include "service/ServiceSettings.h"
#include "service_fixture.h"
#include "win32/ini.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace {

using service_test::Eventually;
using service_test::g_calls;
using service_test::InstallRecorder;
using service_test::ServiceFixture;


// Drives the service's event sink in two ways and checks the state words, recorder lines and
// scenario calls that result. Some tests send orders to the simulated module, whose indications
// reach the sink asynchronously, so Expect gathers output until it matches. Others call a local
// CMbnSinks directly with stub COM objects and compare at once. Both drain what they read:
// Recorded and g_calls.Take give just what came since their last call, so output left unread by
// one step turns up in the next. State words, settings and hooks are globals, which is why the
// fixture resets several of them after a test.
class SinkState : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    InstallRecorder();
    g_calls.Take();
    // The drive path given to InitHistoryEvent stands for the C folder under this test's host
    // root, and RecorderLines reads the recorder's file from there. The two paths have to name the
    // same folder.
    std::filesystem::create_directories(root.path() / "C" / "Telephonylogs");
    ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs"), 0);
  }
  void TearDown() override {
    // The sink's callbacks end with the client, before the hooks go.
    ServiceFixture::TearDown();
    // Interface threads can still be running after the client is down, and they use both the hook
    // table and the recorder. Closing either before this wait would pull it from under them.
    WaitMbimInterfaceThreads();
    CloseHistoryEvent();
    Hooks() = ServiceHooks{};
    // Globals outlive the fixture. A power state left at 1 would make a removal in a later test
    // arm no scenario.
    g_dwPowerState = 0;
    g_settings.isServiceLogging = 0;
  }
  std::string Recorded() { return recorder_.New(root.path()); }
  // The recorder lines and scenario calls an order brings, once both have
  // settled on what is expected (or the bound passes).
  void Expect(const std::string& order, const std::string& lines, const std::string& calls) {
    // A failed assertion here leaves only this helper. The calling test goes on with its next
    // order.
    ASSERT_EQ(simulator->Order(order), "ok") << order;
    std::string gotLines, gotCalls;
    // Lines and calls may arrive in several pieces, so each poll adds to what earlier polls got,
    // with a space between groups of calls. Polling ends at the first full match, so an empty
    // expectation matches at once and a late extra line shows up in the next Expect. A mismatch
    // costs the whole three-second bound before the comparisons below report it.
    Eventually([&] {
      gotLines += Recorded();
      gotCalls += (gotCalls.empty() || pending_.empty() ? "" : " ") + pending_;
      pending_ = g_calls.Take();
      if (!pending_.empty()) gotCalls += (gotCalls.empty() ? "" : " ") + pending_;
      pending_.clear();
      return gotLines == lines && gotCalls == calls;
    });
    EXPECT_EQ(gotLines, lines) << order;
    EXPECT_EQ(gotCalls, calls) << order;
  }
  void StartConnected() {
    StartSimulator();
    Connect();
    // A first read opens the module's MBIM function, whose indications then
    // reach the sink; the connection's own first indications settle.
    MBN_READY_STATE ready{};
    GetReadyState(CurrentInterfaceId().c_str(), &ready);
    // These first indications have no fixed text to wait for, so a pause stands in for a
    // condition. What they wrote is then thrown away, so that the first Expect starts from
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Recorded();
    g_calls.Take();
  }

 private:
  service_test::RecorderLines recorder_;
  std::string pending_;
};

TEST_F(SinkState, IndicationsMoveTheWordsWriteTheRecorderAndArmTheScenarios) {
  StartConnected();
  struct Step {
    const char* order;
    const char* lines;
    const char* calls;
  };
  // The rows form one sequence, and each depends on the state the rows before it left. Register 1
  // gives StartNoService while both radios are on, but only StopSimLost after "radio 1 0".
  // Likewise register 4 after connect 3 adds StartDisconnect, while register 3 after connect 1
  // does not. Moving a row changes what its neighbours should expect.
  const Step steps[] = {
      {"mbim radio 1 1", "   OnRadioStateChange: Software radio state-> RADIO_ON\n"
                         "   OnRadioStateChange: Hardware radio state -> RADIO_ON\n", ""},
      {"mbim connect 3", "   *****Received OnConnectStateChange Event -> MBN_ACTIVATION_STATE_DEACTIVATED\n",
       "StopNIA StartDisconnect"},
      // Roaming, then deregistered with both radios on: no service.
      {"mbim register 4", "   Register state -> On ROAMING provider\n", "StopSimLost StopNoService StartDisconnect"},
      {"mbim register 1", "   Register state -> Deregistered\n", "StopSimLost StartNoService"},
      // The same with the hardware radio off: the line only.
      {"mbim register 4", "   Register state -> On ROAMING provider\n", "StopSimLost StopNoService StartDisconnect"},
      {"mbim radio 1 0", "   OnRadioStateChange: Software radio state-> RADIO_ON\n"
                         "   OnRadioStateChange: Hardware radio state -> RADIO_OFF\n",
       "StopNoService StopDisconnect StopSimLost StopNIA"},
      {"mbim register 1", "   Register state -> Deregistered\n", "StopSimLost"},
      // Software radio off, hardware on.
      {"mbim radio 0 1", "   OnRadioStateChange: Software radio state -> RADIO_OFF\n"
                         "   OnRadioStateChange: Hardware radio state -> RADIO_ON\n",
       "StopNoService StopDisconnect StopSimLost StopNIA"},
      {"mbim radio 1 1", "   OnRadioStateChange: Software radio state-> RADIO_ON\n"
                         "   OnRadioStateChange: Hardware radio state -> RADIO_ON\n", ""},
      // Home while activated: no not-connected scenario.
      {"mbim connect 1", "   *****Received OnConnectStateChange Event -> MBN_ACTIVATION_STATE_ACTIVATED\n",
       "StartNIA"},
      {"mbim register 3", "   Register state -> On HOME provider\n", "StopSimLost StopNoService"},
      {"mbim register 6", "   Register state -> Denied registration\n", "StopSimLost StartNoService"},
      {"mbim register 2", "   Register state -> Searching\n", "StopSimLost"},
      {"mbim register 0", "   Register state -> Unknown\n", "StopSimLost"},
  };
  for (const Step& s : steps) Expect(s.order, s.lines, s.calls);
  // The last register order was 0 and the last connect order was 1, and the radio and register
  // orders after that connect have left the activation word alone.
  EXPECT_EQ(g_registerState.load(), 0);
  EXPECT_EQ(g_activeState.load(), 1);
}

TEST_F(SinkState, TheCapsIndicationPublishesTheFirmwareText) {
  StartConnected();
  // The version is published through the ini file in the Config folder, so the folder has to be
  // there before the indication arrives.
  std::filesystem::create_directories(InstallPath(L"\\Config"));
  ASSERT_EQ(simulator->Order("set firmware KT590.TEST.0042"), "ok");
  Expect("mbim caps",
         "   *****Received OnInterfaceCapabilityAvailable Event\n   FirmwareInfo: KT590.TEST.0042\n", "");
  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"Systeminfo", L"MODEMVERSION", L"", value, 64, ConfigIniPath().c_str());
  EXPECT_EQ(std::wstring(value), L"KT590.TEST.0042");
}

TEST_F(SinkState, EveryReadyStateHasItsLineAndItsScenario) {
  StartConnected();
  Expect("mbim radio 1 1", "   OnRadioStateChange: Software radio state-> RADIO_ON\n"
                           "   OnRadioStateChange: Hardware radio state -> RADIO_ON\n", "");
  const char* const lines[] = {"MBN_READY_STATE_OFF", "READY", "SIM_NOT_INSERTED", "The SIM card is invalid",
                               "MBN_READY_STATE_FAILURE", "The subscription is not activated.", "LOCKED by a PIN",
                               "BLOCKED by a PIN", "NO_ESIM_PROFILE"};
  // Indexed by ready state, like the lines above. An empty string means that the state calls no
  // scenario hook, as with 3 and 6 to 8. State 0 starts the no-service scenario here, whereas the
  // ready state query starts the SIM-lost one for the same state.
  const char* const calls[] = {"StartNoService", "StopSimLost", "StartSimLost", "", "StartNoService",
                               "StartNoService", "", "", ""};
  // Ending on 1 would bring no indication when the module starts there.
  // Only a ready module names its subscriber: going to or from 1 changes the
  // subscriber information too.
  int last = 1;
  // Starting from 1, the step to 2 adds the "NOT AVAILABLE" line, the step to 0 adds nothing, the
  // step to 1 adds the number and the step to 3 adds "NOT AVAILABLE" again. From 4 on only the
  // state line is left. Changing the order moves these extra lines, which the two conditions below
  // work out from `last`.
  for (int state : {2, 0, 1, 3, 4, 5, 6, 7, 8}) {
    std::string expected = std::string("   SIM card state -> ") + lines[state] + "\n";
    if (state == 1 && last != 1) expected += "   IMSI: 001010123456789\n";
    if (state != 1 && last == 1) expected += "   IMSI: NOT AVAILABLE\n";
    Expect("mbim ready " + std::to_string(state), expected, calls[state]);
    last = state;
  }
  EXPECT_EQ(g_SimState.load(), 8);
}

TEST_F(SinkState, AnotherSubscriberIsRecordedAfterTheReadyState) {
  StartConnected();
  Expect("mbim subscriber 001019876543210", "   SIM card state -> READY\n   IMSI: 001019876543210\n", "StopSimLost");
  Expect("mbim subscriber 001", "   SIM card state -> READY\n   IMSI: NOT AVAILABLE\n", "StopSimLost");
  // The same subscriber again: the ready state only.
  Expect("mbim subscriber 001", "   SIM card state -> READY\n", "StopSimLost");
}

// An interface and its subscriber information with an id the test sets.
class TestSubscriber : public IMbnSubscriberInformation {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Counts without deleting, because the object is a member of a local TestInterface and its
  // lifetime belongs to the test. The count starts at 1 for that owner.
  ULONG Release() override { return --refs; }
  // Each call allocates a new BSTR, which the caller has to free. A null text gives a null BSTR
  // together with S_OK, so the sink meets a successful read without an id.
  HRESULT get_SubscriberID(BSTR* id) override {
    *id = text ? SysAllocString(text) : nullptr;
    return S_OK;
  }
  HRESULT get_SimIccID(BSTR* id) override { return *id = nullptr, E_NOTIMPL; }
  std::atomic<ULONG> refs{1};
  const wchar_t* text = nullptr;
};

class TestInterface : public IMbnInterface {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT get_InterfaceID(BSTR* id) override { return *id = SysAllocString(L"{TEST}"), S_OK; }
  HRESULT GetInterfaceCapability(MBN_INTERFACE_CAPS*) override { return E_NOTIMPL; }
  HRESULT GetReadyState(MBN_READY_STATE* s) override {
    *s = static_cast<MBN_READY_STATE>(ready);
    return S_OK;
  }
  HRESULT GetSubscriberInformation(IMbnSubscriberInformation** info) override {
    // By COM's rule an interface pointer handed out carries a reference of its own, which the
    // receiver releases.
    subscriber.AddRef();
    *info = &subscriber;
    return S_OK;
  }
  std::atomic<ULONG> refs{1};
  int ready = 0;
  TestSubscriber subscriber;
};

TEST_F(SinkState, ASubscriberIdOfThreeCharactersIsNotAvailableAndAnUnknownReadyStateIsOff) {
  CMbnSinks sink;
  TestInterface itf;
  struct Case {
    const wchar_t* id;
    const char* line;
  };
  // The cases sit on both sides of the length rule: a null id and three characters count as not
  // available, four are written out. The last id has 35 digits and its line stops after 31, so a
  // long id is cut and not refused.
  for (const Case c : {Case{nullptr, "   IMSI: NOT AVAILABLE\n"}, Case{L"001", "   IMSI: NOT AVAILABLE\n"},
                       Case{L"0010", "   IMSI: 0010\n"},
                       Case{L"12345678901234567890123456789012345", "   IMSI: 1234567890123456789012345678901\n"}}) {
    itf.subscriber.text = c.id;
    sink.OnSubscriberInformationChange(&itf);
    EXPECT_EQ(Recorded(), c.line);
  }
  // Both radios are set on before the ready state arrives. The value 9 lies past the named states
  // 0 to 8: the recorder gives it the text for off, while g_SimState keeps the raw 9.
  g_softwareRadioState = 1;
  g_hardwareRadioState = 1;
  itf.ready = 9;
  sink.OnReadyStateChange(&itf);
  EXPECT_EQ(Recorded(), "   SIM card state -> MBN_READY_STATE_OFF\n");
  EXPECT_EQ(g_SimState.load(), 9);
  EXPECT_EQ(g_calls.Take(), "StartNoService");
  // Empties the global while itf still exists. It is a local object, so a pointer kept past the
  // end of the test would dangle.
  g_MbnInterface.Release();
}

// A connection whose state the test sets.
class TestConnection : public IMbnConnection {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT get_ConnectionID(BSTR* id) override { return *id = nullptr, E_NOTIMPL; }
  HRESULT get_InterfaceID(BSTR* id) override { return *id = nullptr, E_NOTIMPL; }
  HRESULT GetConnectionState(MBN_ACTIVATION_STATE* s, BSTR* profile) override {
    // Counts the reads, so that a test can tell an answer fetched from the connection from one the
    // sink already had. The state is filled in even when `result` is a failure, which lets a case
    // show that the failing result wins over a plausible state.
    ++asked;
    if (profile) *profile = nullptr;
    *s = static_cast<MBN_ACTIVATION_STATE>(state);
    return result;
  }
  std::atomic<ULONG> refs{1};
  int state = 0;
  int asked = 0;
  HRESULT result = S_OK;
};

TEST_F(SinkState, TheCompletionAndDisconnectFormsOfTheConnectionSteps) {
  CMbnSinks sink;
  TestConnection connection;
  struct Case {
    bool disconnect;
    int before, reported, logging;
    HRESULT result;
    bool asks;
    const char* line;
    const char* calls;
  };
  // A completion whose goal is already the current state does not ask the connection: connect with
  // 1 before, or disconnect with 3 before, writes the goal's line whatever the connection would
  // report. The other rows read the state, and E_FAIL leaves neither line nor call. A disconnect
  // from 1 with logging on puts one more StartDisconnect in front, so reported state 3 gives
  // "StartDisconnect StopNIA StartDisconnect". With logging off that first call is missing.
  const Case cases[] = {
      {false, 0, 1, 0, S_OK, true, "   DATA connection state -> ACTIVATED \n", "StopDisconnect StartNIA"},
      {false, 1, 3, 0, S_OK, false, "   DATA connection state -> ACTIVATED \n", "StopDisconnect StartNIA"},
      {false, 0, 3, 0, S_OK, true, "   DATA connection state -> DEACTIVATED \n", "StopNIA StartDisconnect"},
      {false, 0, 2, 0, S_OK, true, "   DATA connection state -> ACTIVATING \n", ""},
      {false, 0, 9, 0, S_OK, true, "   DATA connection state -> NONE \n", ""},
      {false, 0, 1, 0, E_FAIL, true, "", ""},
      {true, 1, 3, 1, S_OK, true, "   DATA connection state -> DEACTIVATED \n",
       "StartDisconnect StopNIA StartDisconnect"},
      {true, 1, 3, 0, S_OK, true, "   DATA connection state -> DEACTIVATED \n", "StopNIA StartDisconnect"},
      {true, 3, 1, 1, S_OK, false, "   DATA connection state -> DEACTIVATED \n", "StopNIA StartDisconnect"},
      {true, 0, 4, 1, S_OK, true, "   DATA connection state -> DEACTIVATING \n", ""},
      {true, 1, 1, 1, S_OK, true, "   DATA connection state -> ACTIVATED \n", "StartDisconnect StartNIA"},
  };
  for (const Case& c : cases) {
    // The starting state is written straight into the global, so a row does not depend on how the
    // row before it ended.
    g_activeState = c.before;
    g_settings.isServiceLogging = c.logging;
    connection.state = c.reported;
    connection.result = c.result;
    connection.asked = 0;
    if (c.disconnect)
      sink.OnDisconnectComplete(&connection, 7, S_OK);
    else
      sink.OnConnectComplete(&connection, 7, S_OK);
    EXPECT_EQ(connection.asked, c.asks ? 1 : 0);
    EXPECT_EQ(Recorded(), c.line) << c.disconnect << " " << c.before << " " << c.reported;
    EXPECT_EQ(g_calls.Take(), c.calls) << c.disconnect << " " << c.before << " " << c.reported;
  }
  g_MbnConnection.Release();
}

std::mutex g_notesLock;
std::vector<std::string> g_notes;
// Turns a notification into "class:code:id". The ":extra" mark appears when a service, data or
// length comes along, so the expected notes without it also check that these stay empty.
void Note(LPCWSTR id, DWORD eventClass, LPCWSTR service, DWORD code, const BYTE* data, DWORD length) {
  std::lock_guard<std::mutex> lock(g_notesLock);
  g_notes.push_back(std::to_string(eventClass) + ":" + std::to_string(code) + ":" + win32::WideToUtf8(id) +
                    (service || data || length ? ":extra" : ""));
}
std::vector<std::string> TakeNotes() {
  std::lock_guard<std::mutex> lock(g_notesLock);
  std::vector<std::string> out;
  // Swapping under the lock takes the notes and empties the list in one step, so a note added
  // meanwhile falls into the next batch.
  out.swap(g_notes);
  return out;
}

TEST_F(SinkState, ClientNotificationsFollowTheClassMaskAndOnlyTheConnectEventIsTested) {
  CMbnSinks sink;
  sink.SetInterfaceId(L"{SINK}");
  TestConnection connection;
  // Fires the same set of callbacks for every mask, so that a difference in the notes comes from
  // the mask alone. The interface callbacks get null and have to cope with it.
  auto all = [&] {
    sink.OnSetSoftwareRadioStateComplete(nullptr, 1, S_OK);
    sink.OnRegisterStateChange(nullptr);
    sink.OnPacketServiceStateChange(nullptr);
    sink.OnSignalStateChange(nullptr);
    sink.OnEmergencyModeChange(nullptr);
    sink.OnPreferredProvidersChange(nullptr);
    sink.OnReadyStateChange(nullptr);
    sink.OnSubscriberInformationChange(nullptr);
    sink.OnConnectionArrival(&connection);
    sink.OnConnectionRemoval(&connection);
    sink.OnConnectStateChange(&connection);
    sink.OnDisconnectComplete(&connection, 1, S_OK);
    sink.OnVoiceCallStateChange(&connection);
    sink.OnInterfaceRemoval(nullptr);
  };
  struct Case {
    DWORD mask;
    std::vector<std::string> notes;
  };
  // The mask bit and the class in the note are not the same number throughout: mask 2 brings notes
  // of class 8, with codes 1 and 0, and mask 8 brings class 8 with codes 2 and 3. Mask 4 brings
  // none of these callbacks through.
  const Case cases[] = {
      {0, {}},
      {1, {"1:0:{SINK}"}},
      {2, {"8:1:{SINK}", "8:0:{SINK}"}},
      {4, {}},
      {8, {"8:2:{SINK}", "8:3:{SINK}"}},
      {16, {"16:0:{SINK}", "16:1:{SINK}"}},
      {32, {"32:1:{SINK}"}},
      {128, {"128:0:{SINK}"}},
  };
  for (const Case& c : cases) {
    sink.SetClientCallback(c.mask, Note);
    all();
    EXPECT_EQ(TakeNotes(), c.notes) << c.mask;
  }
  // With the connect event signalled, the state change's tested notification
  // is given once and consumes the signal; the set below is its own.
  HANDLE connect = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_hConnectEvent = connect;
  sink.SetClientCallback(32, Note);
  SetEvent(connect);
  sink.OnConnectStateChange(&connection);
  sink.OnDisconnectComplete(&connection, 1, S_OK);
  EXPECT_EQ(TakeNotes(), std::vector<std::string>{"32:0:{SINK}"});
  EXPECT_EQ(WaitForSingleObject(connect, 0), WAIT_OBJECT_0) << "the callback signals the event afterwards";
  // The global lets go of the handle before it is closed, so that no later callback waits on a
  // closed handle.
  g_hConnectEvent = nullptr;
  CloseHandle(connect);
  g_MbnConnection.Release();
}

TEST_F(SinkState, ARemovalWhileSuspendedArmsNothingButStartsItsThreadAndThreadsKeepTheirOrder) {
  std::mutex orderLock;
  std::string order;
  Hooks().HandleMbimRemovalThread = [&] {
    // The delay gives an arrival thread time to overtake the removal before it. If the threads did
    // not wait for each other, "A" would come first and the order would not be "RARA".
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(orderLock);
    order += "R";
  };
  Hooks().HandleMbimArrivalThread = [&] {
    std::lock_guard<std::mutex> lock(orderLock);
    order += "A";
  };
  CMbnSinks sink;
  g_dwPowerState = 1;
  sink.OnInterfaceRemoval(nullptr);
  // The suspended removal calls no scenario hook, yet its thread still runs. So four events give
  // four letters in the order but only three scenario calls.
  EXPECT_EQ(g_calls.Take(), "");
  g_dwPowerState = 0;
  sink.OnInterfaceArrival(nullptr);
  sink.OnInterfaceRemoval(nullptr);
  sink.OnInterfaceArrival(nullptr);
  // The hooks hold references to the local lock and string, so their threads must end inside this
  // test. It also makes reading `order` without the lock sound.
  WaitMbimInterfaceThreads();
  EXPECT_EQ(order, "RARA");
  EXPECT_EQ(g_calls.Take(), "StopCellularMissing StartCellularMissing StopCellularMissing");
  EXPECT_EQ(Recorded(),
            "   ***** MBIM Interface -> Removal\n   ***** MBIM Interface <- Arrival\n"
            "   ***** MBIM Interface -> Removal\n   ***** MBIM Interface <- Arrival\n");
}

TEST_F(SinkState, TheRemovalThreadClearsTheVersionsStopsAndDisconnectsAndTheArrivalConnects) {
  StartConnected();
  std::filesystem::create_directories(InstallPath(L"\\Config"));
  WriteConfigValue(L"Systeminfo", L"MODEMVERSION", L"1.2.3");
  WriteConfigValue(L"Systeminfo", L"XGENDATAVER", L"4.5");
  struct Case {
    DWORD power;
    const char* calls;
  };
  for (const Case c : {Case{1, "StopDisconnect StopNIA StopNoService StopSimLost"},
                       Case{0, "StopDisconnect StopNIA StopNoService StopSimLost StartCellularMissing"}}) {
    g_dwPowerState = c.power;
    // The removal handler run directly below ends the connection, so each round has to connect
    // again first. The calls made by connecting are dropped to leave only the handler's own.
    ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
    g_calls.Take();
    HandleMbimRemovalThread();
    EXPECT_EQ(g_calls.Take(), c.calls);
    EXPECT_EQ(bInterfaceConnected.load(), 0);
    for (const wchar_t* key : {L"MODEMVERSION", L"XGENDATAVER"}) {
      wchar_t value[64] = {};
      GetPrivateProfileStringW(L"Systeminfo", key, L"", value, 64, ConfigIniPath().c_str());
      EXPECT_EQ(std::wstring(value), L"N/A");
    }
  }
  g_dwPowerState = 0;
  HandleMbimArrivalThread();
  EXPECT_EQ(bInterfaceConnected.load(), 1);
  const std::string calls = g_calls.Take();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Only the first and last calls are pinned: the arrival starts the cellular-missing scenario and
  // stops it once connected, and the calls between may vary.
  EXPECT_EQ(calls.rfind("StartCellularMissing", 0), 0u) << calls;
  EXPECT_EQ(calls.substr(calls.size() - std::string("StopCellularMissing").size()), "StopCellularMissing") << calls;
}

}  // namespace
