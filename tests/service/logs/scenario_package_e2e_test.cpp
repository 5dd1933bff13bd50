// The installed service against the simulated module in a fresh host root,
// with host logging on and every scenario switch on at 1 s: each scenario
// the module is driven into is confirmed after its time and packed into
// {store folder}\DETECTED_{reason}_{time}.zip (the real 7zz lists it), whose
// Event_Recorder.txt holds the scenario's lines in order; an all-clear in
// time packs nothing. Also the start-up check of a missing adapter, and the
// stop after the trigger.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "host_logging_service.h"
#include "sim/sim_process.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;

// Drives an installed service through its scenarios. A test first changes the settings it needs,
// then starts the simulated module, then calls StartLogging, which fills in the store folder that
// the package helpers search.
class ScenarioPackages : public HostLoggingService {
 protected:
  void SetUp() override {
    HostLoggingService::SetUp();
    std::ofstream(root_.path() / "facts.ini") << "[Tools]\nSessionBytesPerSecond=262144\n";
    Set(L"Modembroadbandlog", L"ACPI", L"1");
    Set(L"Modembroadbandlog", L"WindowsEvents", L"1");
    Set(L"AutoDetection", L"AutoCompress", L"0");
    for (const wchar_t* key : {L"AutoDetectFeature", L"NormalUseCase", L"NoServiceScenario", L"DisconnectScenario",
                               L"CellularMisScenario", L"NIAScenario", L"SimLostScenario", L"YBScenario",
                               L"CDScenario"})
      Set(L"AutoDetection", key, L"1");
    // These are the times a scenario must last before it is confirmed. The waits in the tests are
    // chosen against this one second, so a longer value here needs longer waits there.
    for (const wchar_t* key : {L"NoServiceTimer", L"DisconnectedTimer", L"CellularMissTimer", L"SimLostTimer"})
      Set(L"AutoDetection", key, L"1");
    Set(L"AutoDetection", L"MaxSaveFailurePackage", L"20");
  }
  // Installs the service and brings it to a running trace in fixed steps. Logging is requested
  // only after the monitor threads are up and the modem version is in the registry, and the
  // function returns only after the trace start is logged as OK.
  void StartLogging() {
    ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
    ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));
    ASSERT_TRUE(Eventually([&] { return !Value(L"Systeminfo", L"MODEMVERSION").empty(); }, 30s)) << Logs();
    Request(L"1");
    ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == 1; }, 40s)) << Logs();
    // The host root is fresh, so the one start must have made exactly one store folder. Packages
    // reads store_ and finds nothing useful before this point.
    const auto folders = StoreFolders(TraceBase());
    ASSERT_EQ(folders.size(), 1u);
    store_ = folders[0];
  }
  // Returns the entries of the store folder whose names begin with the given text, folders as well
  // as archives. The bare prefix DETECTED_ therefore covers all the reasons at once.
  std::vector<fs::path> Packages(const std::string& reason) const {
    std::vector<fs::path> out;
    // With an error code, opening a folder that does not exist gives an empty list instead of an
    // exception, which suits a caller that polls.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(store_, ec))
      if (e.path().filename().string().rfind(reason, 0) == 0) out.push_back(e.path());
    return out;
  }
  // The package's listing and its Event_Recorder.txt, through the real 7zz.
  static std::string Listing(const fs::path& zip) { return RunProgram("/usr/bin/7zz", {"l", "-ba", zip.string()}).out; }
  // The -so switch sends the file's content to standard output, so nothing is unpacked on the
  // disk. The wildcard stands for the folder inside the archive, whose name carries the time of
  // the detection.
  static std::string RecorderOf(const fs::path& zip) {
    return RunProgram("/usr/bin/7zz", {"e", "-so", zip.string(), "*/Event_Recorder.txt"}).out;
  }
  // Each search starts where the previous hit ended, so the lines must come in this order, though
  // others may lie between them. A text listed twice would have to occur twice.
  static void InOrder(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const auto& l : lines) {
      const auto found = text.find(l, at);
      ASSERT_NE(found, std::string::npos) << l << "\n" << text;
      at = found + l.size();
    }
  }

  fs::path store_;
};

TEST_F(ScenarioPackages, EachScenarioIsPackedAfterItsTimeAndAnAllClearPacksNothing) {
  sim::SimProcess module;
  StartLogging();
  // The reason is the start of the package's name. The trigger orders bring the module into the
  // scenario, the recorder lines are what it must leave behind, and the restore orders undo it.
  struct Case {
    const char* reason;
    std::vector<std::string> trigger;
    std::vector<std::string> recorder;
    std::vector<std::string> restore;
  } cases[] = {
      {"DETECTED_NO_SERVICE_",
       {"mbim register 1"},
       {"   Register state -> Deregistered", "   Register state : Deregistered",
        "***** Detected Cellular show \"No service\"..."},
       {"mbim register 3"}},
      {"DETECTED_NO_SIM_",
       {"mbim ready 2"},
       {"   SIM card state -> SIM_NOT_INSERTED", "   SIM card state : SIM_NOT_INSERTED",
        "***** Detected Cellular show \"Insert SIM\"..."},
       {"mbim ready 1"}},
      {"DETECTED_NotConnected_",
       {"mbim connect 3"},
       {"   DATA connection state -> DEACTIVATED ", "***** Detected Cellular no data connection..."},
       {"mbim connect 1"}},
      {"DETECTED_CELLULAR_MISSING_",
       {"mbim close"},
       {"   ***** MBIM Interface -> Removal", "***** Detected Cellular icon missing..."},
       {"mbim open"}},
  };
  // All the cases share one service run and one store folder, so each has to restore the module
  // before the next begins.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    for (const auto& order : c.trigger) ASSERT_EQ(module.Order(order), "ok") << order;
    // The unpacked folder has the same prefix as its archive. While it exists there is either an
    // entry without the .zip extension or more than one entry, so the condition holds only when
    // the packing is over.
    ASSERT_TRUE(Eventually([&] { return Packages(c.reason).size() == 1 && Packages(c.reason)[0].extension() == ".zip"; },
                           30s))
        << Logs();
    const fs::path zip = Packages(c.reason)[0];
    EXPECT_TRUE(std::regex_match(zip.filename().string(),
                                 std::regex(c.reason + std::string(R"(\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d\.zip)"))));
    const std::string listing = Listing(zip);
    for (const char* name : {"Event_Recorder.txt", "acpi.etl", "Windows-System-Events.evtx",
                             "Windows-Application-Events.evtx", "Windows-WWAN_SVC-Events.evtx"})
      EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(/20\S*\.txt\n)"))) << listing;
    EXPECT_EQ(listing.find("MBBLogGatherPackage"), std::string::npos);
    EXPECT_EQ(listing.find("CrashDump"), std::string::npos);
    // The case's own lines are framed by the recorder's opening state and the save line, so the
    // package must hold the whole course of the scenario.
    std::vector<std::string> lines = {"Initial state"};
    lines.insert(lines.end(), c.recorder.begin(), c.recorder.end());
    lines.push_back("   ***** Save conditional package: ");
    InOrder(RecorderOf(zip), lines);
    // Cutting the four characters of ".zip" gives the path of the folder that was packed, which
    // must be deleted by now.
    const std::string folder = zip.string().substr(0, zip.string().size() - 4);
    EXPECT_FALSE(fs::exists(folder));
    for (const auto& order : c.restore) ASSERT_EQ(module.Order(order), "ok") << order;
    // The pause is longer than the one-second scenario times, so a scenario still armed after the
    // restore would run out before the next trigger.
    std::this_thread::sleep_for(1500ms);
  }
  EXPECT_NE(Value(L"AutoDetection", L"DetectedErrorCode"), L"0");

  // An all-clear within the time packs nothing.
  const std::size_t before = Packages("DETECTED_").size();
  // The loss and the recovery follow each other at once, well inside the one second. The wait of
  // 2.5 seconds then outlasts that time, so a scenario that was not cancelled would have added a
  // package.
  ASSERT_EQ(module.Order("mbim register 1"), "ok");
  ASSERT_EQ(module.Order("mbim register 3"), "ok");
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(Packages("DETECTED_").size(), before) << Logs();
}

// NormalUseCase 0: a no-service detection reaches the recorder but packs
// nothing, while a cellular-missing detection still packs; a suspend stops
// an armed no-service scenario before its time.
TEST_F(ScenarioPackages, NormalUseCaseOffPacksOnlyWhatNeedsNoUseCase) {
  Set(L"AutoDetection", L"NormalUseCase", L"0");
  // Three seconds instead of one leave room to send the suspend between the arming of the second
  // scenario and its end.
  Set(L"AutoDetection", L"NoServiceTimer", L"3");
  sim::SimProcess module;
  StartLogging();
  ASSERT_EQ(module.Order("mbim register 1"), "ok");
  ASSERT_TRUE(Eventually([&] { return Logs().find("NoServiceScenarioThread: Detected") != std::string::npos; }, 20s));
  ASSERT_EQ(RunProgram(KT590_HOST_TOOL, {"event", "power", "suspend"}).code, 0);
  ASSERT_EQ(module.Order("mbim register 3"), "ok");
  ASSERT_EQ(module.Order("mbim register 1"), "ok");
  // The first arming ended in the detection above, so a count of two means that the second
  // scenario is now armed and the suspend below meets a running timer.
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "NoServiceScenarioThread --> Timer") == 2; }, 20s)) << Logs();
  ASSERT_EQ(RunProgram(KT590_HOST_TOOL, {"event", "power", "suspend"}).code, 0);
  // Exactly one stop is expected: the first timer ran out by itself, and the suspend sent after
  // its detection had nothing left to stop.
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "NoServiceScenarioThread <-- Timer stop\n") == 1; }, 10s)) << Logs();
  ASSERT_EQ(RunProgram(KT590_HOST_TOOL, {"event", "power", "resume-suspend"}).code, 0);
  ASSERT_EQ(module.Order("mbim register 3"), "ok");
  ASSERT_EQ(module.Order("mbim close"), "ok");
  ASSERT_TRUE(Eventually([&] { return Packages("DETECTED_CELLULAR_MISSING_").size() == 1; }, 30s)) << Logs();
  EXPECT_TRUE(Packages("DETECTED_NO_SERVICE_").empty());
  // The recorder is read from the store folder itself because the no-service detection leaves no
  // package to look into. The single save line belongs to the cellular-missing package.
  const std::string recorder = ReadText(store_ / "Event_Recorder.txt");
  EXPECT_NE(recorder.find("***** Detected Cellular show \"No service\"..."), std::string::npos);
  EXPECT_EQ(Count(recorder, "   ***** Save conditional package: "), 1u);
}

// The test sends no stop request. One no-service detection has to produce its archive and then end
// the trace, with the registry showing that the service no longer logs.
TEST_F(ScenarioPackages, StopAfterTriggerEndsTheRunWithTheFirstArchive) {
  Set(L"AutoDetection", L"StopAfterTrigger", L"1");
  sim::SimProcess module;
  StartLogging();
  ASSERT_EQ(module.Order("mbim register 1"), "ok");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStop -- with status: OK") == 1; }, 60s)) << Logs();
  EXPECT_EQ(Packages("DETECTED_NO_SERVICE_").size(), 1u);
  EXPECT_EQ(Value(L"Modembroadbandlog", L"LogStartFinish"), L"1");
  EXPECT_EQ(Value(L"Modembroadbandlog", L"isServiceLogging"), L"0");
  const std::string recorder = ReadText(store_ / "Event_Recorder.txt");
  EXPECT_NE(recorder.find("   ***** Stop logging After Trigger failure scenario!"), std::string::npos);
  EXPECT_NE(recorder.find("CLOSE History Event"), std::string::npos);
}

}  // namespace
