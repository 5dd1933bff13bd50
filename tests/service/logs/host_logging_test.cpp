// The start and stop sequences of host logging against the scripted
// interpreter: the store folder and its answers, the custom folder and the
// values it refuses, a start without any folder, the sessions' commands by
// switch, the netsh command file and markers, the packs by AutoCompress, one
// rollover thread and one event-log monitor per run, and the boot files.
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <regex>

#include "logs/HostLogging.h"
#include "logs/HostTraces.h"
#include "logs/StoreFolders.h"
#include "logs/TraceSessions.h"
#include "logs_fixture.h"
#include "service/ConfigFile.h"
#include "service/ServiceHooks.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/sync.h"
#include "win32/systime.h"

namespace logs_test {
namespace {

inline constexpr const char* kNetshScript = R"SH(#!/bin/sh
printf '%s\n' "$KT590_COMMAND_LINE" >> "$KT590_HOST_ROOT/netsh.log"
echo $$ > "$KT590_HOST_ROOT/netsh.pid"
[ -f "$KT590_HOST_ROOT/netsh_slow" ] && sleep "$(cat "$KT590_HOST_ROOT/netsh_slow")"
echo "netsh says: trace started"
exit 0
)SH";

// Runs the real start and stop calls inside the test process, so settings, the folder flag and the
// log root are globals that outlive a test. SetUp puts the settings back to a known state, and a
// test then turns on what it examines. Start and Stop each capture stdout and add it to one
// growing text.
class HostLoggingTest : public LogsTest {
 protected:
  void SetUp() override {
    LogsTest::SetUp();
    Script("Windows/System32/netsh", kNetshScript);
    ServiceSettings& s = g_settings;
    // Switches left on by an earlier test would add sessions and commands, and many tests compare
    // exact command counts.
    for (std::atomic<int>* key : {&s.UsbTrace, &s.UsbVerboseTrc, &s.WindowsEvents, &s.ACPI, &s.UdeRilTrace,
                                  &s.HostBootTrace, &s.WdfTrace, &s.GeolocationTrace, &s.SAPLOGGING, &s.ModemTrace,
                                  &s.WmiTrace, &s.NetshTrc, &s.NetWwanTrace, &s.AutoCompress})
      *key = 0;
    s.EtlSize = 5;
    s.isServiceLogging = 1;
    // Starts at 1 so that the 0 some tests expect later must have been written by the start or
    // stop under test.
    s.g_lastServiceLogging = 1;
    s.SetText(&SettingsTexts::SpecialPath, std::wstring());
    // Tests may lengthen this period for their own run, so it is set again for each one.
    g_eventMonitorPeriodMs = 30000;
    g_bootWaitPauseMs = 20;
    // A default-constructed value replaces any hooks that were set before this test.
    Hooks() = ServiceHooks{};
  }
  void TearDown() override {
    // Background threads watch this value. Clearing it lets them end even when a failed ASSERT
    // left the test before its own stop.
    g_settings.isServiceLogging = 0;
    LogsTest::TearDown();
  }

  // Returns all output gathered so far, not just this run's: a second Start in one test also
  // returns the text of the first. GoogleTest allows one stdout capture at a time, so neither
  // Start nor Stop may be called while a test holds a capture of its own.
  std::string Start() {
    testing::internal::CaptureStdout();
    VyxTraceStart();
    return log_ += testing::internal::GetCapturedStdout();
  }
  // The capture begins before logging leaves 1: the rollover thread may end
  // (and log its exit) as soon as it sees the change.
  std::string Stop() {
    testing::internal::CaptureStdout();
    g_settings.isServiceLogging = 0;
    VyxTraceStop();
    return log_ += testing::internal::GetCapturedStdout();
  }
  // Matches do not overlap, because the search resumes behind the last one. The part must not be
  // empty, or the position would never advance.
  std::size_t Count(const std::string& text, const std::string& part) const {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
  }
  // The store folders made below a base.
  std::vector<fs::path> StoreFolders(const fs::path& base) const {
    std::vector<fs::path> out;
    // A base that was never made counts as having no store folders; iterating it would throw. The
    // result is in directory order, which is unspecified, so callers rely on its size or on a
    // single element.
    if (!fs::exists(base)) return out;
    for (auto& e : fs::directory_iterator(base))
      if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d)")))
        out.push_back(e.path());
    return out;
  }
  // A new store folder needs a new second.
  static void NextSecond() {
    // Takes the time text once and polls until it differs, so the caller goes on near the
    // beginning of a new second.
    const std::wstring now = MakeTimeText();
    while (MakeTimeText() == now) Sleep(20);
  }
  // Output of the test's Start and Stop calls in order. Text that a test captures by itself is not
  // added.
  std::string log_;
};

// LogStartFinish is 1 after a failed start too, so it tells only that the start has finished.
// Success shows in DetectedErrorCode 0 and in a StorePath equal to the log root.
TEST_F(HostLoggingTest, AStartWithEverySwitchOffMakesTheStoreFolderAndAnswers) {
  const std::string log = Start();
  const auto folders = StoreFolders(C("Telephonylogs/trace_folder"));
  ASSERT_EQ(folders.size(), 1u) << log;
  EXPECT_EQ(win32::WideToUtf8(GetLogRoot()), "c:\\Telephonylogs\\trace_folder\\" + folders[0].filename().string());
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"StorePath"), win32::WideToUtf8(GetLogRoot()));
  EXPECT_EQ(ConfigValue(L"AutoDetection", L"DetectedErrorCode"), "0");
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"LogStartFinish"), "1");
  EXPECT_NE(log.find("VyxTraceStart -- with status: OK"), std::string::npos);
  EXPECT_EQ(log.find("TIMEOUT"), std::string::npos);
  // Only the service log's copy ran.
  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_EQ(CommandsWith("copy /y").size(), 1u);

  Stop();
  EXPECT_FALSE(g_bStoreFolderCreated);
  EXPECT_EQ(g_settings.g_lastServiceLogging, 0);
  EXPECT_NE(log_.find("VyxTraceStop -- with status: OK"), std::string::npos);
  // The exit line has to be in the captured text, so the rollover thread runs even with the
  // switches off, and it has ended before VyxTraceStop returns.
  EXPECT_EQ(Count(log_, "Thread: LogFiles::MonitorLogFileNumberThread <- Exit"), 1u);
}

// A refused custom folder is not an error for the caller: the store folder is made under the
// default base instead, and the custom value is erased. Refused are a missing folder, a path with
// "..", a quote or a percent sign, a link, a relative path and a path of 190 characters.
TEST_F(HostLoggingTest, ACustomFolderIsTakenOnlyWhenItIsSafe) {
  fs::create_directories(C("custom"));
  fs::create_directories(C("outside"));
  // Both this link and the ".." path lead to a folder that does exist, so they must be refused for
  // their form. The folder behind them has to stay empty in each round.
  fs::create_directory_symlink(C("outside"), C("linked"));
  const struct {
    std::wstring special;
    bool used;
  } cases[] = {
      {L"C:\\custom", true},
      {L"C:\\missing\\deeper", false},
      {L"C:\\custom\\..\\outside", false},
      {L"C:\\custom\" & echo", false},
      {L"C:\\custom%x%", false},
      {L"C:\\linked", false},
      {L"custom", false},
      {L"C:\\custom\\" + std::wstring(180, L'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win32::WideToUtf8(c.special));
    // The counts below are exact, and rounds may fall within the same second, so the folders of
    // the previous round have to go first. The flag is cleared as well, since a start keeps the
    // current folder while it is set.
    fs::remove_all(C("Telephonylogs"));
    fs::remove_all(C("custom/trace_folder"));
    g_bStoreFolderCreated = false;
    g_settings.SetText(&SettingsTexts::SpecialPath, c.special);
    // The value is set in memory and in config.ini, so that a refusal can be seen to clear both.
    WriteConfigValue(L"Modembroadbandlog", L"SpecialPath", c.special.c_str());
    testing::internal::CaptureStdout();
    // The result is 1 for refused paths too, because falling back to the default folder counts as
    // success.
    EXPECT_EQ(CreateLogFolder(), 1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(StoreFolders(C("custom/trace_folder")).size(), c.used ? 1u : 0u);
    EXPECT_EQ(StoreFolders(C("Telephonylogs/trace_folder")).size(), c.used ? 0u : 1u);
    EXPECT_TRUE(fs::is_empty(C("outside")));
    if (!c.used) {
      EXPECT_NE(log.find("CreateTraceStoreFolder FAILED try default folder"), std::string::npos);
      EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"SpecialPath"), "");
      EXPECT_TRUE(g_settings.Text(&SettingsTexts::SpecialPath).empty());
    }
  }
}

// A plain file named Telephonylogs stops the default base from being created, and no custom folder
// is set to fall back on. LogStartFinish must still become 1; the failure shows in
// isServiceLogging turning 0, in memory and in config.ini. Not even the copy of the service log
// runs.
TEST_F(HostLoggingTest, AStartWithoutAnyFolderAnswersThatItFailedAndTurnsLoggingOff) {
  Write(C("Telephonylogs"), "a file where the folder would be");
  const std::string log = Start();
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"LogStartFinish"), "1");
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"isServiceLogging"), "0");
  EXPECT_EQ(ConfigValue(L"AutoDetection", L"DetectedErrorCode"), "<missing>");
  EXPECT_EQ(g_settings.isServiceLogging, 0);
  EXPECT_EQ(g_settings.g_lastServiceLogging, 0);
  EXPECT_NE(log.find("VyxTraceStart -- with status: FAIL"), std::string::npos);
  EXPECT_TRUE(Commands().empty());
}

// With the flag already set, a start makes no folder and leaves the log root alone. The path is
// not created here, so the start relies on the flag and not on the disk.
TEST_F(HostLoggingTest, AFolderTheModemTraceMadeIsKept) {
  g_bStoreFolderCreated = true;
  SetLogRoot(L"C:\\made\\before");
  Start();
  EXPECT_EQ(GetLogRoot(), L"C:\\made\\before");
  EXPECT_FALSE(fs::exists(C("Telephonylogs/trace_folder")));
  Stop();
}

TEST_F(HostLoggingTest, StoreFoldersOfOneSecondAndAnUnwritableBase) {
  Write(C("file"), "x");
  testing::internal::CaptureStdout();
  // The parent is a file, so the folder cannot be made. A failed call must leave the flag false
  // and the log root at the value it had.
  EXPECT_FALSE(CreateTraceStoreFolder(L"C:\\file\\trace_folder\\"));
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("CreateTraceStoreFolder: Create folder FAILED: C:\\file\\trace_folder\\"), std::string::npos);
  EXPECT_NE(log.find("FAILED, hr: 0x"), std::string::npos);
  EXPECT_FALSE(g_bStoreFolderCreated);
  EXPECT_EQ(GetLogRoot(), L"c:\\Telephonylogs");

  fs::create_directories(C("base"));
  // Two within one second: the second finds the folder made. An attempt
  // after one that crossed into a new second begins in a later second, so
  // it never meets the folder that the earlier attempt made.
  bool checked = false;
  for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
    if (attempt > 0) NextSecond();
    const std::wstring before = MakeTimeText();
    const bool first = CreateTraceStoreFolder(L"C:\\base\\");
    const std::wstring root = GetLogRoot();
    const bool second = CreateTraceStoreFolder(L"C:\\base\\");
    // If the second changed, the second call may have made a folder of its own, and its result
    // would prove nothing. Such an attempt is dropped, and up to five are made.
    if (MakeTimeText() != before) continue;  // the second changed meanwhile
    checked = true;
    EXPECT_TRUE(first);
    // The second call fails because the name is taken, but it must not disturb the first: the log
    // root and StorePath still name the folder that was made.
    EXPECT_FALSE(second);
    EXPECT_EQ(GetLogRoot(), root);
    EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"StorePath"), win32::WideToUtf8(root));
  }
  EXPECT_TRUE(checked) << "no attempt had both calls within one second";
}

// C:\root is never created here, so the 13 copies are issued without looking for matching files
// first. Each takes a stem with a wildcard, and the order of the stems is fixed at both ends.
TEST_F(HostLoggingTest, CopyLogFilesCopiesEveryStemEvenWithoutTraceFiles) {
  SetLogRoot(L"C:\\root");
  testing::internal::CaptureStdout();
  CopyLogFiles(L"C:\\pkg");
  const std::string log = testing::internal::GetCapturedStdout();
  const auto copies = CommandsWith("copy /y");
  ASSERT_EQ(copies.size(), 13u);
  EXPECT_EQ(copies.front(), "copy /y \"C:\\root\\acpi*\" \"C:\\pkg\"");
  EXPECT_EQ(copies.back(), "copy /y \"C:\\root\\20*\" \"C:\\pkg\"");
  EXPECT_NE(log.find("CopyLogFiles ++ : C:\\pkg"), std::string::npos);
  EXPECT_NE(log.find("CopyLogFiles --"), std::string::npos);
}

// A positive EtlSize is passed on as it is, and zero or a negative one becomes 100: 7 gives " -max
// 7", while 0 and -3 give " -max 100".
TEST_F(HostLoggingTest, SequenceSessionsGetTheSizeLimitOrOneHundred) {
  g_settings.UdeRilTrace = 1;
  g_settings.NetWwanTrace = 1;
  g_settings.UsbTrace = 1;
  for (int size : {7, 0, -3}) {
    SCOPED_TRACE(size);
    // One create command per session is expected, so the commands of the previous round must not
    // be counted. The new second keeps this round's store folder from meeting the last one's.
    fs::remove(Root("commands.log"));
    NextSecond();
    // The Stop of the previous round left this at 0.
    g_settings.isServiceLogging = 1;
    g_settings.EtlSize = size;
    Start();
    const std::string max = " -max " + std::to_string(size > 0 ? size : 100);
    for (const char* session : {"IHVRIL_5G -o", "UDE_5G -o", "netwwan_5G -o", "usbtrace_5G -o"}) {
      // Session names that begin with a small n or u are created with "-n " in front, the others
      // without: "create trace -n usbtrace_5G -o", but "create trace UDE_5G -o", as the comparison
      // is case-sensitive.
      const auto created = CommandsWith(std::string("create trace ") + (session[0] == 'n' || session[0] == 'u' ? "-n " : "") + session);
      ASSERT_EQ(created.size(), 1u) << session;
      // Compares the end of the command, so the size limit must be its last argument.
      EXPECT_EQ(created[0].substr(created[0].size() - max.size()), max) << created[0];
    }
    Stop();
  }
}

// Verbose 1 selects the 43 rows and sets VerboseOn, whatever UsbTrace says. Verbose 2 gives the
// normal 24 rows even with UsbTrace 0, and leaves VerboseOn alone. The boot session gets the same
// rows plus two, so 26 or 45.
TEST_F(HostLoggingTest, TheUsbSwitchesChooseTheProviderRowsAndVerboseOn) {
  g_settings.HostBootTrace = 1;
  const struct {
    int usb, verbose;
    std::size_t rows;
    const char* firstRow;
    bool verboseOn;
  } cases[] = {
      {1, 0, 24, "Microsoft-Windows-USB-USBXHCI (Default,StateMachine,FullDataBusTrace)", false},
      {1, 1, 43, "Microsoft-Windows-Kernel-IoTrace 0 2", true},
      {0, 1, 43, "Microsoft-Windows-Kernel-IoTrace 0 2", true},
      {0, 2, 24, "Microsoft-Windows-USB-USBXHCI (Default,StateMachine,FullDataBusTrace)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.usb) + "/" + std::to_string(c.verbose));
    fs::remove(Root("commands.log"));
    g_settings.UsbTrace = c.usb;
    g_settings.UsbVerboseTrc = c.verbose;
    WwanRelatedTraceStart();
    const auto rows = CommandsWith("logman update trace -n usbtrace_5G -ct system -ets -p ");
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows[0], std::string("logman update trace -n usbtrace_5G -ct system -ets -p ") + c.firstRow);
    const auto boot = CommandsWith("logman update autosession\\UsbBootTrace_5G -ct system -ets -p ");
    ASSERT_EQ(boot.size(), c.rows + 2);  // and then the two ACPI rows
    EXPECT_NE(boot.back().find("{C514638F-7723-485B-BCFC-96565D735D4A} 0xFFFFFFFF 0xFF"), std::string::npos);
    const auto adds = CommandsWith("reg add \"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\usbser\\parameters\" "
                                   "/t REG_DWORD /f /v \"VerboseOn\" /d \"1\" ");
    EXPECT_EQ(adds.size(), c.verboseOn ? 2u : 0u);
  }
}

// A command file is taken if it holds one line that begins with "netsh trace start" in any letter
// case. Its trailing line end is dropped, the trace file argument is appended, and netsh is
// started directly, so "& del" reaches it as plain text. Otherwise the built-in command runs
// through the interpreter.
TEST_F(HostLoggingTest, TheNetshCommandFileRunsAsNetshArgumentsOrIsRefused) {
  g_settings.NetshTrc = 1;
  const std::string builtIn = "netsh trace start wwan_dbg,wireless_dbg,mbn persistent=yes overwrite=yes maxsize=512M";
  const struct {
    const char* name;
    const char* text;  // null: no file
    bool taken;
  } cases[] = {
      {"valid", "netsh trace start scenario=mbn capture=yes & del C:\\x\r\n", true},
      {"any case", "NETSH Trace Start provider=x", true},
      {"empty", "", false},
      {"several lines", "netsh trace start a=b\nnetsh trace start c=d\n", false},
      {"another command", "netsh advfirewall reset", false},
      {"too long", nullptr, false},
      {"missing", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This also removes the Netsh folder with its transcript and markers, which would otherwise
    // carry over and affect the next start.
    fs::remove_all(C("Telephonylogs"));
    fs::remove(Root("commands.log"));
    fs::remove(Root("netsh.log"));
    fs::remove(C("Palvenor/WPR/NetshCmd.txt"));
    if (c.text) Write(C("Palvenor/WPR/NetshCmd.txt"), c.text);
    // Two rows of the table have no text, and this line tells them apart: here a file of 18 + 4090
    // = 4108 characters is written, while for "missing" none exists.
    if (std::string(c.name) == "too long") Write(C("Palvenor/WPR/NetshCmd.txt"), "netsh trace start " + std::string(4090, 'a'));
    g_bStoreFolderCreated = false;
    Start();
    // The store base ends with a backslash. The Netsh folder lies directly below it and not in a
    // time-named folder, so successive runs share it.
    const std::string dir = win32::WideToUtf8(GetStoreBase()) + "Netsh";
    const auto viaInterpreter = CommandsWith("netsh trace start");
    const std::string transcript = Read(C("Telephonylogs/trace_folder/Netsh/netsh_start.txt"));
    if (c.taken) {
      // Nothing of the file's text reaches the interpreter.
      EXPECT_TRUE(viaInterpreter.empty());
      const auto runs = Lines(Root("netsh.log"));
      ASSERT_EQ(runs.size(), 1u);
      std::string text = c.text;
      while (text.back() == '\n' || text.back() == '\r') text.pop_back();
      // The text is passed on unchanged, letter case included, with just the trace file added
      // behind it.
      EXPECT_EQ(runs[0], text + " tracefile=\"" + dir + "\\netsh_mbn.etl\"");
      EXPECT_NE(transcript.find("netsh says: trace started"), std::string::npos);
      EXPECT_NE(transcript.find(text + " tracefile="), std::string::npos);
    } else {
      ASSERT_EQ(viaInterpreter.size(), 2u);  // the echo and the run
      EXPECT_EQ(viaInterpreter[1], builtIn + " tracefile=\"" + dir + "\\netsh_mbn.etl\" >> \"" + dir +
                                       "\\netsh_start.txt\"");
      EXPECT_FALSE(fs::exists(Root("netsh.log")));
    }
    EXPECT_EQ(CommandsWith("mkdir \"" + dir + "\"").size(), 1u);
    Stop();
  }
}

// The files netsh_start.txt and netsh_stop.txt serve as markers as well as transcripts. The start
// marker alone means a trace was started and not stopped; a persistent trace goes on after a
// reboot, so starting another is skipped. With neither or both present, a trace starts.
TEST_F(HostLoggingTest, TheNetshMarkersDecideWhetherATraceStarts) {
  g_settings.NetshTrc = 1;
  // Neither marker: a trace starts; the stop leaves both.
  Start();
  // The two commands are the echo of the command line and the run itself.
  EXPECT_EQ(CommandsWith("netsh trace start").size(), 2u);
  EXPECT_TRUE(CommandsWith("taskkill").empty());  // no netsh of the service runs
  EXPECT_TRUE(CommandsWith("netsh.exe").empty());
  Stop();
  const auto stops = CommandsWith("netsh_stop.txt");
  // Three commands write to the stop transcript, and the middle one is the actual stop.
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[1].rfind("netsh trace stop >> ", 0), 0u);

  // The start marker alone: a trace still runs; nothing is run.
  const fs::path dir = C("Telephonylogs/trace_folder/Netsh");
  Write(dir / "netsh_start.txt", "");
  fs::remove(dir / "netsh_stop.txt");
  // Removes the commands of the first run, so that the skipped start can be seen to issue none and
  // the counts after it belong to the last start.
  fs::remove(Root("commands.log"));
  testing::internal::CaptureStdout();
  NetshStart();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Commands().empty());
  EXPECT_NE(log.find("last time reboot not stop netsh, no need start"), std::string::npos);

  // Both markers: a new trace.
  Write(dir / "netsh_stop.txt", "");
  NetshStart();
  EXPECT_EQ(CommandsWith("netsh trace start").size(), 2u);
}

// The process is ended by its id, together with its children through /T. Ending it by image name
// would also hit netsh processes that the service did not start.
TEST_F(HostLoggingTest, TheNetshKillEndsOnlyTheServicesOwnRunThatStillRuns) {
  g_settings.NetshTrc = 1;
  Write(C("Palvenor/WPR/NetshCmd.txt"), "netsh trace start scenario=mbn");
  Write(Root("netsh_slow"), "1.5");
  g_bStoreFolderCreated = true;
  SetLogRoot(L"C:\\root");
  CreateTraceStoreFolder(L"C:\\root\\");
  testing::internal::CaptureStdout();
  // NetshStart runs on its own thread so that NetshStop can be called while the slow netsh is
  // still going. The wait for the pid file lasts up to about two seconds, 200 pauses of 10 ms.
  std::thread start([] { NetshStart(); });
  for (int i = 0; i < 200 && !fs::exists(Root("netsh.pid")); ++i) Sleep(10);
  Sleep(50);
  NetshStop();
  start.join();
  testing::internal::GetCapturedStdout();
  const std::string pid = Read(Root("netsh.pid")).substr(0, Read(Root("netsh.pid")).find('\n'));
  const std::string transcript = win32::WideToUtf8(GetStoreBase()) + "Netsh\\netsh_start.txt";
  const auto kills = CommandsWith("taskkill");
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0], "taskkill /F /T /PID " + pid + " >> \"" + transcript + "\"");
  EXPECT_TRUE(CommandsWith("/IM netsh.exe").empty());
}

// The create command takes one second but the start waits just 100 ms for its threads, so it logs
// a timeout and returns while one still works. The stop has to wait for that thread; otherwise the
// session could be set up after it was stopped and would keep running.
TEST_F(HostLoggingTest, AStopWaitsForStartThreadsThatOutlivedTheirWait) {
  g_settings.ACPI = 1;
  CmdSlow("create trace -n acpitrace_5G", 1.0);
  g_startJoinBoundMs = 100;
  const std::string log = Start();
  // The bound is a global, so it is put back before the stop and the tests that follow.
  g_startJoinBoundMs = 50000;
  EXPECT_NE(log.find("VyxTraceStart: Log start thread TIMEOUT"), std::string::npos);
  Stop();
  const auto commands = Commands();
  std::size_t lastUpdate = 0, lastStop = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].rfind("logman update acpitrace_5G", 0) == 0) lastUpdate = i;
    if (commands[i] == "logman stop -n acpitrace_5G -ets") lastStop = i;
  }
  // Index 0 also stands for "not found". A real update cannot be there, since the create command
  // comes before it.
  ASSERT_GT(lastUpdate, 0u);
  EXPECT_GT(lastStop, lastUpdate);  // no session is created after its stop
}

// AutoCompress 0 packs nothing, 1 packs the crash dump folder and the trace files, and 2 packs
// just the crash dump folder.
TEST_F(HostLoggingTest, AStopPacksByAutoCompress) {
  g_settings.ACPI = 1;
  g_settings.WdfTrace = 1;
  const struct {
    int autoCompress;
    std::vector<std::string> archives;  // sources 7-Zip packs, in the order of its runs
  } cases[] = {
      {0, {}},
      {1, {"CrashDump", "acpi.etl", "drivers_serial.etl", "wdf01000.etl"}},
      {2, {"CrashDump"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.autoCompress);
    fs::remove_all(C("Telephonylogs"));
    fs::remove(Root("7z.log"));
    g_bStoreFolderCreated = false;
    g_settings.isServiceLogging = 1;
    g_settings.AutoCompress = c.autoCompress;
    Start();
    // The folder can be made only now, because the start chooses the name of the store folder that
    // holds it.
    fs::create_directories(win32::host::ToNative(GetLogRoot() + L"\\CrashDump"));
    Stop();
    std::vector<std::string> packed;
    for (auto& line : Lines(Root("7z.log"))) {
      // Finds the quote that closes the source path and then the last backslash before it. A
      // source ending in \acpi.etl" -mx1 yields acpi.etl.
      const auto from = line.rfind("\\", line.rfind("\" -mx1"));
      packed.push_back(line.substr(from + 1, line.rfind("\" -mx1") - from - 1));
    }
    // Sorting makes the check independent of the order of the runs, so the expected lists must be
    // in byte order, where capitals come first: CrashDump before acpi.etl.
    std::sort(packed.begin(), packed.end());
    EXPECT_EQ(packed, c.archives);
  }
}

// A second start during a run must not add another pair of threads. After a stop, the next start
// must create them again.
TEST_F(HostLoggingTest, OneRolloverThreadAndOneEventMonitorPerRun) {
  g_settings.WindowsEvents = 1;
  // Far longer than any stop takes: a stop that ends well within it has
  // woken the monitor rather than waited for its period.
  g_eventMonitorPeriodMs = 120000;
  // The threads log their start on their own time, so a run's output is
  // taken from its first start to its stop, which joins both.
  testing::internal::CaptureStdout();
  VyxTraceStart();
  VyxTraceStart();
  // The first export runs at once, well before the monitor's period.
  const ULONGLONG started = GetTickCount64();
  while (CommandsWith("wevtutil.exe epl system").empty() && GetTickCount64() - started < 60000) Sleep(20);
  EXPECT_EQ(CommandsWith("wevtutil.exe epl system").size(), 1u);
  // Logging is turned off inside the open capture, so an exit line logged at once is still
  // counted.
  g_settings.isServiceLogging = 0;
  const ULONGLONG begin = GetTickCount64();
  VyxTraceStop();
  const ULONGLONG stopTook = GetTickCount64() - begin;
  std::string run = testing::internal::GetCapturedStdout();
  EXPECT_LT(stopTook, 60000u);  // the stop wakes both
  EXPECT_EQ(Count(run, "Thread: LogFiles::MonitorLogFileNumberThread -> Started"), 1u) << run;
  EXPECT_EQ(Count(run, "Thread: MonitorWindowsEventThread -> Started"), 1u) << run;
  EXPECT_EQ(Count(run, "Thread: LogFiles::MonitorLogFileNumberThread <- Exit"), 1u) << run;
  EXPECT_EQ(Count(run, "Thread: MonitorWindowsEventThread <- Exit"), 1u) << run;
  const auto exports = CommandsWith("wevtutil.exe epl ");
  ASSERT_GE(exports.size(), 6u);  // the monitor's and the stop's
  EXPECT_EQ(exports[0], "wevtutil.exe epl Microsoft-Windows-WWAN-SVC-Events/Operational \"" +
                            win32::WideToUtf8(GetLogRoot()) + "\\Windows-WWAN_SVC-Events.evtx\" -ow");

  // A new run has a thread of its own again.
  NextSecond();
  g_settings.isServiceLogging = 1;
  testing::internal::CaptureStdout();
  // The stop follows immediately, yet both threads must log their start and their exit, so a quick
  // stop does not lose a thread that has barely begun.
  VyxTraceStart();
  g_settings.isServiceLogging = 0;
  VyxTraceStop();
  run = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Count(run, "Thread: LogFiles::MonitorLogFileNumberThread -> Started"), 1u) << run;
  EXPECT_EQ(Count(run, "Thread: MonitorWindowsEventThread -> Started"), 1u) << run;
  EXPECT_EQ(Count(run, "Thread: LogFiles::MonitorLogFileNumberThread <- Exit"), 1u) << run;
  EXPECT_EQ(Count(run, "Thread: MonitorWindowsEventThread <- Exit"), 1u) << run;
}

// A numbered file counts as closed once the file with the next number exists: ihvril_2 closes
// ihvril_1, and ihvril_3 closes ihvril_2. A gap stops its kind, so WwanNetTrc_1 stays unpacked
// although number 3 is there. The highest file is left alone.
TEST_F(HostLoggingTest, TheRolloverPacksEachClosedFileOnce) {
  g_settings.AutoCompress = 1;
  SetLogRoot(L"C:\\root");
  Write(C("root/ihvril_1.etl"), "1");
  Write(C("root/ihvril_2.etl"), "2");
  Write(C("root/WwanNetTrc_1.etl"), "1");
  Write(C("root/WwanNetTrc_3.etl"), "3");  // 2 is missing: this kind stalls
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread rollover([&] { LogFiles::MonitorLogFileNumberThread(stop); });
  Sleep(300);
  Write(C("root/ihvril_3.etl"), "3");
  for (int i = 0; i < 100 && Lines(Root("7z.log")).size() < 2; ++i) Sleep(20);
  // The extra pause gives a wrong third run, or a repeated one, time to show up before the thread
  // is stopped.
  Sleep(200);
  SetEvent(stop);
  rollover.join();
  CloseHandle(stop);
  const auto runs = Lines(Root("7z.log"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[0].find("\"C:\\root\\ihvril_1.etl\" -mx1"), std::string::npos);
  EXPECT_NE(runs[1].find("\"C:\\root\\ihvril_2.etl\" -mx1"), std::string::npos);
  // The archive takes a hyphen in place of the underscore, so ihvril_1.etl becomes ihvril-1.zip.
  EXPECT_TRUE(fs::exists(C("root/ihvril-1.zip")));
  EXPECT_TRUE(fs::exists(C("root/ihvril_3.etl")));

  // AutoCompress 0 advances without packing.
  g_settings.AutoCompress = 0;
  fs::remove(Root("7z.log"));
  // The result tells whether the kind may move on: file 3 exists, so true; file 4 does not, so
  // false.
  EXPECT_TRUE(LogFiles::CheckHostLogRollover(L"C:\\root\\ihvril_3.etl", 1, 3));
  EXPECT_FALSE(LogFiles::CheckHostLogRollover(L"C:\\root\\ihvril_4.etl", 1, 4));
  EXPECT_FALSE(LogFiles::CheckHostLogRollover(L"C:\\root\\ihvril_3.etl", 3, 3));  // not a kind
  EXPECT_FALSE(fs::exists(Root("7z.log")));
}

// The stop event is never set here, so the thread can end only through the change of
// isServiceLogging. It must outlast the first 150 ms, longer than one period, and then end within
// about a second.
TEST_F(HostLoggingTest, TheRolloverEndsWhenLoggingLeavesOne) {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LogFiles::rolloverPeriodMs = 100;
  std::atomic<bool> ended{false};
  std::thread rollover([&] {
    LogFiles::MonitorLogFileNumberThread(stop);
    ended = true;
  });
  Sleep(150);
  EXPECT_FALSE(ended);
  g_settings.isServiceLogging = 0;
  for (int i = 0; i < 50 && !ended; ++i) Sleep(20);
  EXPECT_TRUE(ended);
  rollover.join();
  CloseHandle(stop);
}

TEST_F(HostLoggingTest, TheBootWaiterCopiesThePreviousBootsFile) {
  g_settings.HostBootTrace = 1;
  SetLogRoot(L"C:\\root");
  Write(C("Windows/System32/boot_ril.etl"), "boot");
  static wchar_t name[] = L"boot_ril.etl";
  WaitBootTraceFile(name);
  // at(0) throws if nothing was copied, which fails the test instead of reading past the end.
  EXPECT_EQ(CommandsWith("copy /y").at(0),
            "copy /y \"C:\\Windows\\System32\\boot_ril.etl\" \"C:\\root\\boot_ril.etl\"");

  // Without the file it ends once logging is off.
  fs::remove(Root("commands.log"));
  static wchar_t other[] = L"boot_WwanNetTrc.etl";
  g_settings.isServiceLogging = 0;
  WaitBootTraceFile(other);
  EXPECT_TRUE(Commands().empty());

  // The boot stop removes the autologger keys and moves the NetWwan file.
  BootTraceStop();
  EXPECT_EQ(CommandsWith("reg delete HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\WMI\\Autologger\\").size(),
            4u);
  // The source has no folder, so the move depends on the directory the interpreter runs in.
  EXPECT_EQ(CommandsWith("move /Y boot_net_wwan.etl \"C:\\root\\boot_net_wwan.etl\"").size(), 1u);
}

}  // namespace
}  // namespace logs_test
