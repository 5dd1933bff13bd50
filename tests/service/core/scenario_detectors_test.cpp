// The detectors' lines, times and checks: the confirming detectors with a
// time of 0 against the state record, the fixed-time detectors, the
// no-internet-access monitor against an HTTP server of the test, and the
// start-up checks (the adapter's presence, and ping against a scripted
// program and the built stand-in, with links that must stay one argument).
#include <httplib.h>

#include <atomic>
#include <thread>

#include "scenario_fixture.h"
#include "service/DeviceMonitor.h"
#include "win32/device_table.h"
#include "win32/host_network.h"

namespace scenario_test {
namespace {

using namespace std::chrono_literals;

// Creates the scenario timers' stop events before each test, so detectors started here can be
// stopped one by one. The start-up test at the end removes them again to reach the other way of
// waiting.
class ScenarioDetectorsTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    InitAllConditionalSaveTimer();
  }
};

// One run of a detector that looks at the state a second time when its time is over, and reports
// only if the fault is still there.
struct ConfirmingCase {
  const char* name;
  void (*start)();
  // Sets the global that the detector reads again; empty where the detector has no state to
  // confirm.
  std::function<void()> state;
  bool detected;
  std::vector<std::string> lines;   // service log, in this order
  const char* recorder;             // detection text, or null
};

TEST_F(ScenarioDetectorsTest, ConfirmingDetectorsWithATimeOfZero) {
  const ConfirmingCase cases[] = {
      {"cellular missing", StartCellularMissingTimer, [] {}, true,
       {"CellularMissingThread --> Timer (0 s) started\n", "CellularMissingThread: Detected Cellular icon missing...\n"},
       "***** Detected Cellular icon missing...\n"},
      {"not connected, false alarm", StartDisconnectTimer, [] { g_activeState = 1; }, false,
       {"DisconnectScenarioThread --> Timer (0 s) started\n", "DisconnectScenarioThread: Check cellular connect state again\n",
        "DisconnectScenarioThread: g_activeState is MBN_ACTIVATION_STATE_ACTIVATED\n",
        "DisconnectScenarioThread <-- Timer stop due to false alarm\n"},
       nullptr},
      {"not connected", StartDisconnectTimer, [] { g_activeState = 3; }, true,
       {"DisconnectScenarioThread: Check cellular connect state again\n",
        "DisconnectScenarioThread: Detected Cellular no data connection...\n"},
       "***** Detected Cellular no data connection...\n"},
      {"no service, false alarm", StartNoServiceTimer, [] { g_registerState = 4; }, false,
       {"NoServiceScenarioThread: Check register state again\n", "NoServiceScenarioThread: g_registerState is 4\n",
        "NoServiceScenarioThread <-- Timer stop due to false alarm\n"},
       nullptr},
      {"no service", StartNoServiceTimer, [] { g_registerState = 1; }, true,
       {"NoServiceScenarioThread: Check register state again\n",
        "NoServiceScenarioThread: Detected Cellular show \"No service\"...\n"},
       "***** Detected Cellular show \"No service\"...\n"},
      {"no SIM, false alarm", StartSimLostTimer, [] { g_SimState = 1; }, false,
       {"SimLostThread: Check MBN state again\n", "SimLostThread: g_SimState is MBN_READY_STATE_INITIALIZED\n",
        "SimLostThread <-- Timer stop due to false alarm\n"},
       nullptr},
      {"no SIM", StartSimLostTimer, [] { g_SimState = 4; }, true,
       {"SimLostThread: Check MBN state again\n", "SimLostThread: Detected Cellular show \"Insert SIM\"...\n"},
       "***** Detected Cellular show \"Insert SIM\"...\n"},
  };
  for (const ConfirmingCase& c : cases) {
    SCOPED_TRACE(c.name);
    capture_.Begin();
    // The recorder text keeps growing over the cases, so its length is kept and only what this
    // case adds is searched. Otherwise a detection from an earlier case would satisfy or spoil
    // this one.
    const std::size_t recorderBefore = Recorder().size();
    // The state must be in place before the start, because a time of 0 leaves no gap in which to
    // change it.
    c.state();
    c.start();
    ASSERT_TRUE(Drained());
    const std::string log = Log();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // Each search begins where the previous line was found, which checks the order. Other lines
      // may stand between the expected ones.
      at = log.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    const std::string added = Recorder().substr(recorderBefore);
    if (c.recorder)
      EXPECT_NE(added.find(c.recorder), std::string::npos) << added;
    else
      EXPECT_EQ(added.find("Detected"), std::string::npos) << added;
    // Catches a detection line that a false-alarm case does not list, since its expected lines
    // would still be found in order.
    EXPECT_EQ(log.find("Detected") != std::string::npos, c.detected);
  }
}

TEST_F(ScenarioDetectorsTest, FixedTimeDetectors) {
  // Shortens the fixed wait to 50 ms; the started line below shows that the detector took this
  // value.
  g_fixedDetectorWaitMs = 50;
  StartYellowBangTimer();
  ASSERT_TRUE(Drained());
  EXPECT_TRUE(Logged("YellowBangScenarioThread --> Timer (50 ms) started\n"));
  EXPECT_TRUE(Logged("YellowBangScenarioThread: Detected Device Yellow Bang...\n"));
  EXPECT_NE(Recorder().find("***** Detected Device Yellow Bang...\n"), std::string::npos);

  StartCoredumpTimer();
  ASSERT_TRUE(Drained());
  EXPECT_TRUE(Logged("ModemCoredumpScenarioThread: Detected Modem CoreDump...\n"));
  EXPECT_TRUE(Logged("ModemCoredumpScenarioThread <-- Timer stop\n"));
  EXPECT_NE(Recorder().find("***** Detected Modem CoreDump...\n"), std::string::npos);

  // Both stop the timer scenarios they supersede.
  g_settings.NoServiceTimer = 60;
  g_registerState = 1;
  StartNoServiceTimer();
  // The thread must have begun its 60 s wait before the next start, so that there is a running
  // scenario to be stopped.
  ASSERT_TRUE(Eventually([&] { return Logged("NoServiceScenarioThread --> Timer (60 s)"); }));
  StartCoredumpTimer();
  // Succeeds in good time only if the core dump detector ended the other thread; left alone, that
  // one would wait out its 60 s.
  ASSERT_TRUE(Drained());
  EXPECT_TRUE(Logged("NoServiceScenarioThread <-- Timer stop\n"));
}

// The monitor against the test's server, reached through a route of the
// connectivity host: each download gets the next answer of a script.
class NoInternetMonitorTest : public ScenarioDetectorsTest {
 protected:
  void SetUp() override {
    ScenarioDetectorsTest::SetUp();
    g_settings.AutoDetectFeature = 1;
    g_niaCycleMs = 30;
    // The script holds one letter per download: s succeeds, w stalls, and anything else answers
    // 404. Once the script is used up its last letter repeats, so "f" alone means failure for
    // ever.
    server_.Get("/connecttest.txt", [this](const httplib::Request&, httplib::Response& r) {
      const int n = requests_++;
      const char answer = n < static_cast<int>(answers_.size()) ? answers_[n] : answers_.back();
      if (answer == 's') {
        r.set_content("Connect Test Success", "text/plain");
      } else if (answer == 'w') {
        // Sends four bytes and then nothing for up to 250 x 100 ms = 25 s, so the client has a
        // response under way that does not finish. Returning false breaks the transfer off, and
        // stop_ cuts the wait short at teardown.
        r.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
          sink.write("part", 4);
          for (int i = 0; i < 250 && !stop_; ++i) std::this_thread::sleep_for(100ms);
          return false;
        });
      } else {
        r.status = 404;
      }
    });
    // Binding to a free port comes before the thread and the route, because the route needs the
    // port number. Listening blocks, hence the thread of its own.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    ASSERT_TRUE(win32::host::SetRoute("connectivity-check.arven.com", "127.0.0.1:" + std::to_string(port_)));
  }
  // The order matters: the monitor is stopped while its server still answers, then stop_ releases
  // a stalled answer, and only then is the server stopped and its thread joined. A thread
  // destroyed without the join would end the test program.
  void TearDown() override {
    StopNIATimer();
    ScenarioDetectorsTest::TearDown();
    stop_ = true;
    server_.stop();
    thread_.join();
  }
  int Failures() const { return LoggedCount("***** connecttest.txt download failed time:"); }

  std::string answers_ = "s";
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The counts run 1, 2, reset, 1, 2, reset. Four failures in all stay below the three in a row that
// detection takes.
TEST_F(NoInternetMonitorTest, SuccessBetweenFailuresRestartsTheCount) {
  answers_ = "ffsffs";
  StartNIATimer();
  // A seventh request starts only after the sixth answer has been dealt with, so the whole script
  // has taken effect before the stop.
  ASSERT_TRUE(Eventually([&] { return requests_ >= 7; }, 5s));
  StopNIATimer();
  ASSERT_TRUE(Drained());
  EXPECT_FALSE(Logged("No internet access"));
  EXPECT_EQ(Recorder().find("download failed time: 3"), std::string::npos);
  EXPECT_NE(Recorder().find("***** connecttest.txt download failed time: 2\n"), std::string::npos);
  EXPECT_TRUE(Logged("NIAScenarioMonitorThread <-- Timer stop due to event triggered\n"));
}

TEST_F(NoInternetMonitorTest, ThreeFailuresDetect) {
  answers_ = "f";
  StartNIATimer();
  // No stop is given: the monitor ends by itself on detection. The checks below show that it also
  // clears its count and makes no fourth download.
  ASSERT_TRUE(Drained(5s));
  const std::string rec = Recorder();
  const std::size_t one = rec.find("***** connecttest.txt download failed time: 1\n");
  const std::size_t three = rec.find("***** connecttest.txt download failed time: 3\n");
  const std::size_t detected = rec.find("***** Detected show \"No internet access\"...\n");
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(three, std::string::npos);
  ASSERT_NE(detected, std::string::npos);
  EXPECT_LT(one, three);
  EXPECT_LT(three, detected);
  EXPECT_TRUE(Logged("NIAScenarioMonitorThread: Detected show \"No internet access\"...\n"));
  EXPECT_TRUE(Logged("NIAScenarioMonitorThread <-- Timer stop\n"));
  EXPECT_EQ(NIAFailureCount(), 0u);
  EXPECT_EQ(requests_, 3);
}

TEST_F(NoInternetMonitorTest, ScreenOffOnModernStandbySkipsCycles) {
  answers_ = "f";
  g_bModernStandby = 1;
  g_dwScreenState = 0;
  StartNIATimer();
  // At 30 ms a cycle this spans about six cycles, enough for a request to show up if the screen
  // state were ignored.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(requests_, 0);
  EXPECT_EQ(NIAFailureCount(), 0u);
  // The same thread carries on when the screen comes back, without a new start.
  g_dwScreenState = 1;
  ASSERT_TRUE(Eventually([&] { return Failures() >= 1; }));
  StopNIATimer();
  ASSERT_TRUE(Drained());
}

TEST_F(NoInternetMonitorTest, OfflineAndStalledDownloadsFailAndAStopEndsTheCycle) {
  ASSERT_TRUE(win32::host::SetHostOffline(true));
  // The server would answer with success, so a failure can only come from the host being offline.
  // The request count of 0 confirms that nothing reached it.
  answers_ = "s";
  StartNIATimer();
  ASSERT_TRUE(Eventually([&] { return Failures() >= 1; }));
  StopNIATimer();
  ASSERT_TRUE(Drained());
  EXPECT_EQ(requests_, 0);
  ASSERT_TRUE(win32::host::SetHostOffline(false));

  // A download that stalls past its bound counts as a failure; a stop given
  // during it ends the run once the download is over.
  capture_.Begin();
  // The handler reads this string on a server thread, so it is changed only while no monitor is
  // running.
  answers_ = "w";
  StartNIATimer();
  ASSERT_TRUE(Eventually([&] { return requests_ >= 1; }));
  StopNIATimer();
  // The server would stall for 25 s, so finishing within 20 s shows that the download's own bound
  // ended it.
  ASSERT_TRUE(Drained(20s));
  EXPECT_EQ(Failures(), 1);
  EXPECT_TRUE(Logged("NIAScenarioMonitorThread <-- Timer stop due to event triggered\n"));
  // The four bytes already received must not stay behind as a file.
  EXPECT_FALSE(fs::exists(C("Palvenor/connecttest.txt")));
}

// A ping program of the test: its arguments go to a file, one per line, and
// it prints the text the test gave it (nothing when there is none).
constexpr const char* kScriptedPing = R"SH(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$KT590_HOST_ROOT/ping_args"
[ -f "$KT590_HOST_ROOT/ping_text" ] && cat "$KT590_HOST_ROOT/ping_text"
[ -f "$KT590_HOST_ROOT/ping_nofile" ] && rm -f "$KT590_HOST_ROOT/C/Palvenor/ping.txt"
exit 0
)SH";

class PingCheckTest : public ScenarioDetectorsTest {
 protected:
  void SetUp() override {
    ScenarioDetectorsTest::SetUp();
    Script("Windows/System32/ping", kScriptedPing);
  }
  // Runs one check to its end and returns true if no failure line was logged. The log capture
  // begins anew each time, so a failure from an earlier link does not count.
  bool Ping(const std::wstring& link) {
    capture_.Begin();
    g_settings.SetText(&SettingsTexts::PingDetectLink, link);
    StartPingDetectThread();
    // An unanswered echo of the stand-in waits out its time.
    EXPECT_TRUE(Drained(40s));
    EXPECT_TRUE(Logged("PingDetectThread <- Timer stop\n"));
    return !Logged("FAILED...");
  }
};

TEST_F(PingCheckTest, OutputDecides) {
  // The summary line decides: one answer of two is enough, while a reply line without a summary is
  // a failure.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),\r\n", true},
      {"Packets: Sent = 2, Received = 1, Lost = 1 (50% loss),\r\n", true},
      {"Packets: Sent = 2, Received = 0, Lost = 2 (100% loss),\r\n", false},
      {"Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n", false},
      {nullptr, false},  // ping.txt missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    // Both control files outlast a case, so they are removed first; a leftover ping_nofile would
    // delete the output of the next run.
    fs::remove(Root("ping_text"));
    fs::remove(Root("ping_nofile"));
    if (c.text)
      Write(Root("ping_text"), c.text);
    else
      Write(Root("ping_nofile"), "");
    EXPECT_EQ(Ping(L"127.0.0.1"), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(Logged("PingDetectThread: Detected PING 127.0.0.1 FAILED...\n"));
      EXPECT_NE(Recorder().find("***** Detected PING 127.0.0.1 FAILED...\n"), std::string::npos);
    } else {
      EXPECT_TRUE(Logged("PingDetectThread: ping 127.0.0.1 OK\n"));
    }
  }
  // Its form, with the output in the install folder.
  EXPECT_EQ(Read(Root("ping_args")), "-c1\n-s1\n127.0.0.1\n-n\n2\n");
}

TEST_F(PingCheckTest, LinksStayOneArgument) {
  // A good result for every link, so a failed check can only come from the way the link was passed
  // on.
  Write(Root("ping_text"), "Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),\r\n");
  const std::string marker = (Root("X")).string();
  for (const std::wstring link : {L"a host with blanks", L"\"quoted\" host", L"h;touch X", L"h & touch X",
                                  L"h | touch X", L"$(touch X)", L"`touch X`", L"h\\\" & touch X"}) {
    SCOPED_TRACE(win32::WideToUtf8(link));
    EXPECT_TRUE(Ping(link));
    const std::vector<std::string> args = Lines(Root("ping_args"));
    // The five are -c1, -s1, the link, -n and 2. A link split at a blank would raise the number,
    // and one run by a shell would create the file X, looked for below in both folders where it
    // could land.
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[2], win32::WideToUtf8(link));
    EXPECT_FALSE(fs::exists(Root("X")));
    EXPECT_FALSE(fs::exists(C("Palvenor/X")));
  }
}

TEST_F(PingCheckTest, RefusedLinksFailWithTheirReason) {
  // The shown text is what the log and the recorder must hold. Control characters appear there as
  // \x0D and the like, so a link with a line break cannot start a log line of its own. The last
  // link is one character over the limit.
  struct Case {
    std::wstring link;
    const char* why;
    const char* shown;
  } cases[] = {
      {L"-t", "it would be read as an option", "-t"},
      {L"/t", "it would be read as an option", "/t"},
      {L"", "empty", ""},
      {L"host\r\n2024-1-1\tforged", "it holds a control character", "host\\x0D\\x0A2024-1-1\\x09forged"},
      {std::wstring(256, L'a'), "longer than 255 characters", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The scripted ping writes this file on every run, so its absence afterwards proves that the
    // program was not started at all.
    fs::remove(Root("ping_args"));
    EXPECT_FALSE(Ping(c.link));
    EXPECT_FALSE(fs::exists(Root("ping_args")));
    EXPECT_TRUE(Logged(std::string("PingDetectThread: ping target not used (") + c.why + ")"));
    if (c.shown) {
      EXPECT_TRUE(Logged(std::string("PingDetectThread: Detected PING ") + c.shown + " FAILED...\n"));
      EXPECT_NE(Recorder().find(std::string("***** Detected PING ") + c.shown + " FAILED...\n"), std::string::npos);
    }
  }
}

// The built stand-in: online it answers 127.0.0.1, offline nothing.
TEST_F(PingCheckTest, TheStandInOnlineAndOffline) {
  // SetUp has put the script under this name, and a link cannot be created over an existing file.
  fs::remove(C("Windows/System32/ping"));
  ASSERT_TRUE(fs::exists(fs::path(KT590_PING_TOOL)));
  fs::create_symlink(KT590_PING_TOOL, C("Windows/System32/ping"));
  EXPECT_TRUE(Ping(L"127.0.0.1"));
  EXPECT_NE(Read(C("Palvenor/ping.txt")).find("Received = 2"), std::string::npos);
  ASSERT_TRUE(win32::host::SetHostOffline(true));
  EXPECT_FALSE(Ping(L"127.0.0.1"));
  EXPECT_NE(Read(C("Palvenor/ping.txt")).find("Request timed out."), std::string::npos);
}

TEST_F(PingCheckTest, RunPastItsBoundIsEndedAndFails) {
  // With exec the shell becomes the sleep, so ending the started process ends the sleep too and
  // leaves no child running for 30 s.
  Script("Windows/System32/ping", "#!/bin/sh\nexec sleep 30\n");
  g_pingRunBoundMs = 200;
  EXPECT_FALSE(Ping(L"127.0.0.1"));
  // The bound is a global, so it is put back for later tests. The check before it is an EXPECT,
  // which does not leave the function on failure.
  g_pingRunBoundMs = 30000;
  EXPECT_TRUE(Logged("PingDetectThread: ping did not run to its end\n"));
}

// The adapter check looks up present devices of the net class.
TEST_F(ScenarioDetectorsTest, MbimCheckWithTheAdapterPresentAndAbsent) {
  constexpr const char* kNetClass = "{CAC88484-7515-4C03-82E6-71A87ABAC361}";
  g_settings.SetText(&SettingsTexts::m_NetAdapter, std::wstring(L"VID_5C9A&PID_0594&MI_00"));
  // The two tables differ only in the present flag, so a device that is known but unplugged must
  // count as missing.
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    win32::devices::DeviceTable table;
    win32::devices::DeviceRow row;
    row.instanceId = "USB\\VID_5C9A&PID_0594&MI_00\\7&1&0&000";
    row.present = present;
    row.interfaces.push_back({kNetClass, std::string("\\\\?\\USB#VID_5C9A&PID_0594&MI_00#7&1&0&000#") + kNetClass, ""});
    table.devices = {row};
    ASSERT_TRUE(win32::devices::Save(table));
    capture_.Begin();
    StartMBIMDetectThread();
    ASSERT_TRUE(Drained());
    EXPECT_TRUE(Logged("MBIMDetectThread -> Timer started\n"));
    EXPECT_TRUE(Logged("MBIMDetectThread: Detect MBIM interface after: 0s\n"));
    // Exactly one of the two lines may appear: available for a present adapter, timeout for an
    // absent one.
    EXPECT_EQ(Logged("MBIMDetectThread <- MBIM device is available\n"), present);
    EXPECT_EQ(Logged("MBIMDetectThread: Detected MBIM device Timeout...\n"), !present);
    EXPECT_TRUE(Logged("MBIMDetectThread <- Timer stop\n"));
  }
}

// Without a stop event (the service start, before host logging) the check
// pauses on the wake: the removal or the service stop ends it at once, and
// undisturbed it checks after its time.
TEST_F(ScenarioDetectorsTest, StartupCheckWithoutAnEventPausesOnTheWake) {
  // Removes what SetUp created, which leaves the check without an event to wait on.
  DeInitAllConditionalSaveTimer();
  g_settings.CheckPowerTimer = 30;
  for (void (*wake)() : {DeInitAllConditionalSaveTimer, WakeStartupChecks}) {
    capture_.Begin();
    StartMBIMDetectThread();
    // The wake is sent only after the check has logged its 30 s wait. Ending within a second can
    // then only be due to the wake.
    ASSERT_TRUE(Eventually([&] { return Logged("MBIMDetectThread: Detect MBIM interface after: 30s"); }));
    const auto begin = std::chrono::steady_clock::now();
    wake();
    ASSERT_TRUE(Drained(2s));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    // The double arrow marks a check that was cut short; one that ran its full time logs a single
    // arrow, as at the end of this test.
    EXPECT_TRUE(Logged("MBIMDetectThread <-- Timer stop\n"));
    EXPECT_FALSE(Logged("Detected MBIM"));
  }
  capture_.Begin();
  g_settings.CheckPowerTimer = 1;
  // Taken before the start, so the measured time includes the whole pause. The limit of 900 ms
  // leaves some slack below the 1 s wait.
  const auto begin = std::chrono::steady_clock::now();
  StartMBIMDetectThread();
  ASSERT_TRUE(Drained(3s));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 900ms);
  EXPECT_TRUE(Logged("MBIMDetectThread <- Timer stop\n"));
}

}  // namespace
}  // namespace scenario_test
