// The scenario engine in a fresh host root: the logs fixture's install
// folder, scripted interpreter and 7z.exe, the service log read back from a
// file, the event recorder open in a log root of its own, the engine's hooks
// installed and its times short. Each test ends with no detector run and no
// save left.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../logs/log_capture.h"
#include "../logs/logs_fixture.h"
#include "logs/StoreFolders.h"
#include "service/ConditionalSave.h"
#include "service/EventRecorder.h"
#include "service/MbnStateQueries.h"
#include "service/PowerState.h"
#include "service/RequestChannel.h"
#include "service/ScenarioDetectors.h"
#include "service/ScenarioEngine.h"
#include "service/ServiceHooks.h"
#include "service/ServiceSettings.h"

namespace scenario_test {

using logs_test::Eventually;
using logs_test::LogCapture;
namespace fs = std::filesystem;

class ScenarioTest : public logs_test::LogsTest {
 protected:
  void SetUp() override {
    LogCapture::Open();
    LogsTest::SetUp();
    g_debugLevel = 3;
    Hooks() = ServiceHooks{};
    InstallScenarioEngine();
    ServiceSettings& s = g_settings;
    for (std::atomic<int>* key :
         {&s.WindowsEvents, &s.WmiTrace, &s.NetshTrc, &s.StopAfterTrigger, &s.CellularMissTimer, &s.DisconnectedTimer,
          &s.NoServiceTimer, &s.SimLostTimer, &s.CheckPowerTimer, &s.AutoDetectFeature})
      *key = 0;
    s.isServiceLogging = 1;
    s.MaxSaveFailurePackage = 20;
    g_fixedDetectorWaitMs = 5000;
    g_niaCycleMs = 20000;
    g_scenarioDrainBoundMs = 60000;
    g_packageCount = 0;
    g_activeState = 1;
    g_registerState = 3;
    g_SimState = 1;
    g_softwareRadioState = 1;
    g_hardwareRadioState = 1;
    g_bModernStandby = 0;
    g_dwScreenState = 1;
    fs::create_directories(C("Telephonylogs/run"));
    SetLogRoot(L"c:\\Telephonylogs\\run");
    ASSERT_EQ(InitHistoryEvent(GetLogRoot()), 0);
    capture_.Begin();
  }
  void TearDown() override {
    DeInitAllConditionalSaveTimer();
    EXPECT_TRUE(WaitConditionalSaves(30000, nullptr));
    EXPECT_EQ(LiveScenarioRuns(), 0);
    CloseHistoryEvent();
    g_settings.isServiceLogging = 0;
    Hooks() = ServiceHooks{};
    LogsTest::TearDown();
  }

  // The recorder of this run, and the service log since the test began.
  std::string Recorder() const { return Read(C("Telephonylogs/run/Event_Recorder.txt")); }
  bool Logged(const std::string& text) const { return capture_.Has(text); }
  int LoggedCount(const std::string& text) const { return capture_.Count(text); }
  std::string Log() const { return capture_.Since(); }
  // Waits until every detector run has ended.
  static bool Drained(std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    return Eventually([] { return LiveScenarioRuns() == 0 && RunningConditionalSaves() == 0; }, bound);
  }

  LogCapture capture_;
};

}  // namespace scenario_test
