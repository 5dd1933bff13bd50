// The conditional save with a test config.ini and the scripted interpreter
// and 7z.exe: the reason table and its switches, the package limit (also
// under a race), a folder that exists, a path past 259 characters, the stop
// after the trigger, the host-logging stop waiting for a running save, and
// the time texts and the recorder copy.
#include <regex>
#include <thread>
#include <vector>

#include "logs/HostLogging.h"
#include "scenario_fixture.h"
#include "win32/text.h"

namespace scenario_test {
namespace {

using namespace std::chrono_literals;

// Fixture that starts with detection on and all the listed scenario switches off, so a test turns
// on just what its reason code needs. Most tests call HandleConditionalSaveThread directly, on
// their own thread, and can read the archives, log and config as soon as it returns.
class ConditionalSaveTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    for (std::atomic<int>* key : Switches()) *key = 0;
    g_settings.AutoDetectFeature = 1;
  }
  // Returns pointers into g_settings, so writing through them changes what the save code reads. A
  // switch left out of this list would keep the value the base fixture gave it.
  static std::vector<std::atomic<int>*> Switches() {
    ServiceSettings& s = g_settings;
    return {&s.NoServiceScenario, &s.NormalUseCase,   &s.DisconnectScenario, &s.CellularMisScenario,
            &s.NIAScenario,       &s.CDScenario,      &s.YBScenario,         &s.CheckAfterPower,
            &s.CheckMBIMDetect,   &s.StressTestUseCase, &s.CheckPingDetect,  &s.SimLostScenario};
  }
  // The archives of the run's log root, by name.
  std::vector<std::string> Archives(const std::string& prefix = "DETECTED_") const {
    // Takes files and folders alike. A count of one after a save therefore also shows that the
    // package folder is gone and its archive alone remains. The order is that of the directory
    // iterator, which is unspecified.
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(C("Telephonylogs/run"))) {
      const std::string n = e.path().filename().string();
      if (n.rfind(prefix, 0) == 0) out.push_back(n);
    }
    return out;
  }
  void ClearRun() {
    // Archives() has finished its listing before the first removal, so the directory does not
    // change under an open iterator.
    for (auto& n : Archives()) fs::remove_all(C("Telephonylogs/run/" + n));
  }
};

TEST_F(ConditionalSaveTest, ReasonTableAndSwitches) {
  ServiceSettings& s = g_settings;
  // All the switches of a row must be on together for a save. Code 10 has none and is saved
  // without any.
  struct Case {
    ScenarioType code;
    const char* reason;
    std::vector<std::atomic<int>*> switches;
  } cases[] = {
      {1, "DETECTED_NO_SERVICE_", {&s.NoServiceScenario, &s.NormalUseCase}},
      {2, "DETECTED_NotConnected_", {&s.DisconnectScenario, &s.NormalUseCase}},
      {3, "DETECTED_CELLULAR_MISSING_", {&s.CellularMisScenario}},
      {4, "DETECTED_NO_INTERNET_ACCESS_", {&s.NIAScenario, &s.NormalUseCase}},
      {5, "DETECTED_MODEM_COREDUMP_", {&s.CDScenario}},
      {6, "DETECTED_YELLOW_BANG_", {&s.YBScenario}},
      {7, "DETECTED_MBIM_TIMEOUT_", {&s.CheckAfterPower, &s.CheckMBIMDetect, &s.StressTestUseCase}},
      {8, "DETECTED_PING_FAILED_", {&s.CheckAfterPower, &s.CheckPingDetect, &s.StressTestUseCase}},
      {9, "DETECTED_NO_SIM_", {&s.SimLostScenario, &s.NormalUseCase}},
      {10, "DETECTED_UNKNOWN_REASON_", {}},
  };
  // The time part has the form 2024-05-06_13_45_07, 19 characters, between the reason and ".zip".
  const std::regex name(R"(DETECTED_[A-Za-z_]+_\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d\.zip)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Each switch off in turn: a silent end.
    for (std::atomic<int>* off : c.switches) {
      // For code 7 this gives three runs, each with one of its three switches at 0 and the other
      // two at 1, so any one of them is shown to block the save.
      for (std::atomic<int>* on : c.switches) *on = on == off ? 0 : 1;
      capture_.Begin();
      // The recorder's size is taken before the run, as earlier cases have already written to it
      // and it can't be expected to be empty.
      const std::size_t recorder = Recorder().size();
      HandleConditionalSaveThread(c.code);
      EXPECT_EQ(g_packageCount, 0u);
      EXPECT_FALSE(Logged("HandleConditionalSaveThread: folder:"));
      EXPECT_EQ(Recorder().size(), recorder);
      EXPECT_TRUE(Archives().empty());
    }
    for (std::atomic<int>* on : c.switches) *on = 1;
    capture_.Begin();
    HandleConditionalSaveThread(c.code);
    EXPECT_EQ(g_packageCount, 1u);
    const std::vector<std::string> made = Archives();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind(c.reason, 0), 0u) << made[0];
    EXPECT_TRUE(std::regex_match(made[0], name)) << made[0];
    EXPECT_EQ(ConfigValue(L"AutoDetection", L"DetectedErrorCode"), std::to_string(c.code));
    // Dropping the last 4 characters, ".zip", gives the name of the folder the archive was packed
    // from, which the log and the recorder show.
    const std::string folder = "c:\\Telephonylogs\\run\\" + made[0].substr(0, made[0].size() - 4);
    EXPECT_TRUE(Logged("HandleConditionalSaveThread: folder: " + folder + "\n"));
    EXPECT_NE(Recorder().find("   ***** Save conditional package: " + folder + "\n"), std::string::npos);
    // The recorder, then the log root's trace files, then the pack.
    EXPECT_EQ(CommandsWith("copy /y \"c:\\Telephonylogs\\run\\acpi*\" \"" + folder + "\"").size(), 1u);
    ClearRun();
    // NormalUseCase and the power and stress switches are shared between rows, so they go back to
    // 0. The count is reset too, because the next row expects to start from 0 packages.
    for (std::atomic<int>* on : c.switches) *on = 0;
    g_packageCount = 0;
  }
}

TEST_F(ConditionalSaveTest, LimitOfPackagesPerLoggingRun) {
  g_settings.CellularMisScenario = 1;
  g_settings.YBScenario = 1;
  g_settings.CDScenario = 1;
  // A maximum of 0 means no package at all, not an absence of a limit.
  g_settings.MaxSaveFailurePackage = 0;
  HandleConditionalSaveThread(3);
  EXPECT_TRUE(Logged("HandleConditionalSaveThread: Packaged conditional scenario: 0, maximum: 0\n"));
  EXPECT_TRUE(Logged("HandleConditionalSaveThread: Conditional save package reached maximum file number, will not package.\n"));
  EXPECT_TRUE(Archives().empty());

  // A config.ini without the key gives 0 too.
  Write(C("Palvenor/Config/config.ini"), "[Modembroadbandlog]\r\nisServiceLogging=1\r\n[AutoDetection]\r\nCellularMisScenario=1\r\nAutoDetectFeature=1\r\n");
  UpdateAllConfigFile();
  EXPECT_EQ(g_settings.MaxSaveFailurePackage, 0);

  g_settings.MaxSaveFailurePackage = 2;
  capture_.Begin();
  // Codes 3 and 6 use up the limit of 2 and code 5 is refused. The codes differ, so their folder
  // names can't clash even within one second.
  HandleConditionalSaveThread(3);
  HandleConditionalSaveThread(6);
  EXPECT_FALSE(Logged("reached maximum"));
  HandleConditionalSaveThread(5);
  EXPECT_TRUE(Logged("HandleConditionalSaveThread: Packaged conditional scenario: 2, maximum: 2\n"));
  EXPECT_EQ(LoggedCount("reached maximum file number"), 1);
  EXPECT_EQ(Archives().size(), 2u);
  // A new logging run starts the count again.
  g_packageCount = 0;
  // The limit follows g_packageCount and not the archives on disk: two are still there, and the
  // save goes through as the third.
  HandleConditionalSaveThread(5);
  EXPECT_EQ(Archives().size(), 3u);
}

TEST_F(ConditionalSaveTest, TwentyRacingSavesTakeExactlyTheLimit) {
  g_settings.CellularMisScenario = 1;
  g_settings.MaxSaveFailurePackage = 5;
  std::vector<std::thread> threads;
  // Holds the threads until all 20 exist, so that they reach the limit check as close together as
  // possible.
  std::atomic<bool> go{false};
  for (int i = 0; i < 20; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // Odd threads save with code 3 and even ones with code 10, so two folder names are in play.
      HandleConditionalSaveThread(i % 2 ? 3 : 10);
    });
  go = true;
  for (auto& t : threads) t.join();
  // Of 20 saves 5 get a place and 15 are refused. That holds only if testing the limit and raising
  // the count are one step; otherwise two threads could take the same last place.
  EXPECT_EQ(g_packageCount, 5u);
  EXPECT_EQ(LoggedCount("reached maximum file number"), 15);
  // Saves of one name in one second meet the folder of the first.
  EXPECT_EQ(static_cast<int>(Archives().size()) + LoggedCount("folder Create FAILED"), 5);
}

TEST_F(ConditionalSaveTest, FolderThatExistsRaisesTheCountAndEnds) {
  g_settings.CellularMisScenario = 1;
  // The folder of this second is there already (a save of the same code in
  // the same second); tried again should the second pass in between.
  for (int attempt = 0; attempt < 3 && !Logged("folder Create FAILED"); ++attempt) {
    // A new attempt begins from an empty run folder and a count of 0, so the count of 1 expected
    // below comes from the last attempt alone.
    ClearRun();
    g_packageCount = 0;
    fs::create_directories(C("Telephonylogs/run/DETECTED_CELLULAR_MISSING_" + win32::WideToUtf8(MakeTimeText())));
    HandleConditionalSaveThread(3);
  }
  EXPECT_TRUE(Logged("HandleConditionalSaveThread: folder Create FAILED: c:\\Telephonylogs\\run\\DETECTED_CELLULAR_MISSING_"));
  // The place is taken before the folder is made and is not given back when that fails. The error
  // code is not stored and no copy is started.
  EXPECT_EQ(g_packageCount, 1u);
  EXPECT_EQ(ConfigValue(L"AutoDetection", L"DetectedErrorCode"), "<missing>");
  EXPECT_TRUE(CommandsWith("copy /y").empty());
}

TEST_F(ConditionalSaveTest, PackagePathPastTheLimitIsNotMade) {
  g_settings.CellularMisScenario = 1;
  const std::string deep = "Telephonylogs/" + std::string(200, 'd');
  fs::create_directories(C(deep));
  const std::wstring root = L"c:\\Telephonylogs\\" + std::wstring(200, L'd');
  SetLogRoot(root);
  HandleConditionalSaveThread(3);
  const std::string log = Log();
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(folder Create FAILED: c:\\Telephonylogs\\d{200}\\DETECTED_CELLULAR_MISSING_\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d\n)")))
      << log;
  EXPECT_EQ(g_packageCount, 1u);
  // Nothing was created under the long root, not even a folder with a shortened name.
  EXPECT_EQ(std::distance(fs::directory_iterator(C(deep)), fs::directory_iterator()), 0);
}

TEST_F(ConditionalSaveTest, StopAfterTriggerAsksForTheStop) {
  g_settings.CellularMisScenario = 1;
  g_settings.StopAfterTrigger = 1;
  HandleConditionalSaveThread(3);
  // The package is still made; asking for the stop does not replace the save that triggered it.
  EXPECT_EQ(Archives().size(), 1u);
  EXPECT_NE(Recorder().find("   ***** Stop logging After Trigger failure scenario!\n"), std::string::npos);
  EXPECT_TRUE(Logged("\t ***** Stop logging After Trigger failure scenario!\n"));
  // The stop is asked for through config.ini: logging is set to 0, and PleaseRead and
  // LogStartFinish are set to 1.
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"isServiceLogging"), "0");
  EXPECT_EQ(ConfigValue(L"ServiceParameter", L"PleaseRead"), "1");
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"LogStartFinish"), "1");
}

// A save that runs when the logging stop begins: the stop returns only once
// it has packed its archive.
TEST_F(ConditionalSaveTest, LoggingStopWaitsForARunningSave) {
  g_settings.CellularMisScenario = 1;
  // Keeps the scripted 7z.exe busy, so the save is still packing when the stop begins.
  Write(Root("7z_sleep"), "1");
  StartConditionalSaveThread(3);
  // The stop may begin only once the save has reached its packing step. The assertion on the
  // running count then rules out a save that is already over, with which the test would pass
  // without any waiting.
  ASSERT_TRUE(Eventually([&] { return Logged("CompressFolderFiles"); }));
  ASSERT_EQ(RunningConditionalSaves(), 1);
  g_settings.isServiceLogging = 0;
  VyxTraceStop();
  // Checked at once and without polling, because the wait has to happen inside VyxTraceStop.
  EXPECT_EQ(RunningConditionalSaves(), 0);
  EXPECT_EQ(Archives().size(), 1u);
  EXPECT_NE(Archives()[0].find(".zip"), std::string::npos);
}

TEST_F(ConditionalSaveTest, SavesStartOnlyWithDetectionAndLoggingOn) {
  g_settings.CellularMisScenario = 1;
  // Pairs of detection and logging: either one at 0 prevents the start, and a detection value of 2
  // does not count as on.
  for (auto [feature, logging] : {std::pair{0, 1}, {1, 0}, {2, 1}}) {
    g_settings.AutoDetectFeature = feature;
    g_settings.isServiceLogging = logging;
    StartConditionalSaveThread(3);
    EXPECT_EQ(RunningConditionalSaves(), 0);
  }
  EXPECT_TRUE(Archives().empty());
}

TEST_F(ConditionalSaveTest, TimeTextsAndTheRecorderCopy) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 5;
  t.wDay = 6;
  t.wHour = 13;
  t.wMinute = 45;
  t.wSecond = 7;
  wchar_t compact[260];
  // The given time becomes year, month with day, and hour with minute and second: 4 + 1 + 4 + 1 +
  // 6 = 16 characters. The call without a time uses a changing one, so just its length is checked.
  EXPECT_EQ(FormatCompactTimeStamp(compact, t), 1);
  EXPECT_EQ(std::wstring(compact), L"2024_0506_134507");
  EXPECT_EQ(FormatCompactTimeStamp(compact), 1);
  EXPECT_EQ(std::wcslen(compact), 16u);

  wchar_t text[80];
  testing::internal::CaptureStdout();
  // Called this way, MakeTimeText also prints the text and a line end to stdout, which is why the
  // output is captured around it.
  EXPECT_EQ(MakeTimeText(text, 0), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::wcslen(text), 19u);
  EXPECT_EQ(printed, win32::WideToUtf8(text) + "\n");

  fs::create_directories(C("Telephonylogs/run/pkg"));
  // An older copy is put in place first, to show that the recorder file replaces it.
  Write(C("Telephonylogs/run/pkg/Event_Recorder.txt"), "old");
  EXPECT_TRUE(CopyEventRecorderFile(L"c:\\Telephonylogs\\run\\pkg"));
  EXPECT_EQ(Read(C("Telephonylogs/run/pkg/Event_Recorder.txt")), Recorder());
  // This log root has no recorder file, so the copy has nothing to read and reports failure.
  SetLogRoot(L"c:\\Telephonylogs\\nothing");
  EXPECT_FALSE(CopyEventRecorderFile(L"c:\\Telephonylogs\\run\\pkg"));
  SetLogRoot(L"c:\\Telephonylogs\\run");
}

}  // namespace
}  // namespace scenario_test
