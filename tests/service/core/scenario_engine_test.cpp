// The scenario engine's slots: stoppers on idle and fresh runs, one detector
// per slot, isServiceLogging other than 1, starts outside host logging, the
// no-SIM hand-over, and the removal of the events racing starters and
// waiting (bounded) for a detector held in its check.
#include <atomic>
#include <thread>
#include <vector>

#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace std::chrono_literals;

class ScenarioEngineTest : public ScenarioTest {};

TEST_F(ScenarioEngineTest, StopperOnAnIdleSlotDoesNothing) {
  InitAllConditionalSaveTimer();
  StopNoServiceTimer();
  StopNIATimer();
  StopYellowBangTimer();
  EXPECT_FALSE(Logged("SetEvent"));
  EXPECT_FALSE(Logged("StopYellowBangTimer..."));
}

// A stop right after the start reaches the new run: through the event during
// the wait, or by the run found cleared when the wait ends.
TEST_F(ScenarioEngineTest, StopRightAfterStartReachesTheRun) {
  InitAllConditionalSaveTimer();
  g_settings.NoServiceTimer = 30;
  g_registerState = 1;
  StartNoServiceTimer();
  StopNoServiceTimer();
  ASSERT_TRUE(Drained());
  EXPECT_TRUE(Logged("StopNoServiceTimer SetEvent\n"));
  EXPECT_TRUE(Logged("NoServiceScenarioThread <-- Timer stop\n"));
  EXPECT_FALSE(Logged("Check register state again"));

  // A stop during the wait ends it at once, through the event.
  capture_.Begin();
  StartNoServiceTimer();
  ASSERT_TRUE(Eventually([&] { return Logged("NoServiceScenarioThread --> Timer (30 s) started"); }));
  std::this_thread::sleep_for(50ms);
  StopNoServiceTimer();
  ASSERT_TRUE(Drained(1s));
  EXPECT_TRUE(Logged("NoServiceScenarioThread <-- Timer stop\n"));

  // The yellow bang's stopper has its own line.
  StartYellowBangTimer();
  StopYellowBangTimer();
  ASSERT_TRUE(Drained());
  EXPECT_TRUE(Logged("StopYellowBangTimer...\n"));
  EXPECT_TRUE(Logged("YellowBangScenarioThread <-- Timer stop due to time stop\n"));
  EXPECT_FALSE(Recorder().find("Yellow Bang") != std::string::npos);
}

TEST_F(ScenarioEngineTest, SecondStartOfARunningSlotDoesNothing) {
  InitAllConditionalSaveTimer();
  g_settings.DisconnectedTimer = 30;
  StartDisconnectTimer();
  StartDisconnectTimer();
  ASSERT_TRUE(Eventually([&] { return Logged("DisconnectScenarioThread --> Timer (30 s) started"); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(LiveScenarioRuns(), 1);
  StopDisconnectTimer();
  ASSERT_TRUE(Drained());
  EXPECT_EQ(LoggedCount("DisconnectScenarioThread --> Timer"), 1);
  EXPECT_TRUE(Logged("DisconnectScenarioThread <-- Timer stop due to stop Timer\n"));
}

TEST_F(ScenarioEngineTest, NothingStartsUnlessLoggingIsOne) {
  InitAllConditionalSaveTimer();
  g_settings.AutoDetectFeature = 1;
  for (int logging : {0, 2, -1}) {
    g_settings.isServiceLogging = logging;
    StartCellularMissingTimer();
    StartDisconnectTimer();
    StartNoServiceTimer();
    StartNIATimer();
    StartSimLostTimer();
    StartYellowBangTimer();
    StartCoredumpTimer();
    StartMBIMDetectThread();
    StartPingDetectThread();
    EXPECT_EQ(LiveScenarioRuns(), 0) << logging;
  }
  // Still: not connected, the conditional arming says so.
  StartConditionalScenario();
  EXPECT_TRUE(Logged("StartConditionalScenario: MBIM interface is not available\n"));
  EXPECT_EQ(LiveScenarioRuns(), 0);
}

// Before InitAllConditionalSaveTimer (and after the removal) a timer scenario
// ends at once, each with its own line.
TEST_F(ScenarioEngineTest, StartsOutsideHostLoggingEndAtOnce) {
  g_settings.NoServiceTimer = 60;
  g_settings.CellularMissTimer = 60;
  StartNoServiceTimer();
  StartCellularMissingTimer();
  StartYellowBangTimer();
  ASSERT_TRUE(Drained(2s));
  EXPECT_TRUE(Logged("NoServiceScenarioThread <-- Timer stop with unknown reason.\n"));
  EXPECT_TRUE(Logged("CellularMissingThread <-- Timer stop with unknown reason.\n"));
  EXPECT_TRUE(Logged("YellowBangScenarioThread <-- Timer stop\n"));
  EXPECT_EQ(Recorder().find("Detected"), std::string::npos);

  InitAllConditionalSaveTimer();
  EXPECT_TRUE(ScenarioSlotHasEvent(ScenarioSlot::kNoService));
  DeInitAllConditionalSaveTimer();
  EXPECT_FALSE(ScenarioSlotHasEvent(ScenarioSlot::kNoService));
  capture_.Begin();
  StartSimLostTimer();
  ASSERT_TRUE(Drained(2s));
  EXPECT_TRUE(Logged("SimLostThread <-- Timer stop with unknown reason.\n"));
}

TEST_F(ScenarioEngineTest, NoServiceHandsOverToTheNoSimDetector) {
  InitAllConditionalSaveTimer();
  g_settings.NoServiceTimer = 30;
  g_settings.SimLostTimer = 30;
  g_SimState = 2;
  StartNoServiceTimer();
  ASSERT_TRUE(Eventually([] { return ScenarioSlotRunning(ScenarioSlot::kSimLost); }));
  ASSERT_TRUE(Eventually([&] { return Logged("NoServiceScenarioThread <-- Timer stop due to SIM lost timer in progress.\n"); }));
  // While the no-SIM detector runs, no no-service run is started.
  ASSERT_TRUE(Eventually([] { return !ScenarioSlotRunning(ScenarioSlot::kNoService); }));
  StartNoServiceTimer();
  EXPECT_FALSE(ScenarioSlotRunning(ScenarioSlot::kNoService));
  StopSimLostTimer();
  ASSERT_TRUE(Drained());
  EXPECT_EQ(LoggedCount("NoServiceScenarioThread --> Timer"), 1);
}

TEST_F(ScenarioEngineTest, SecondsOfASettingAreSixtyFourBitAndCapped) {
  EXPECT_EQ(ScenarioSecondsToMs(0), 0u);
  EXPECT_EQ(ScenarioSecondsToMs(60), 60000u);
  EXPECT_EQ(ScenarioSecondsToMs(4294968), INFINITE - 1);  // would wrap to 704 ms
  EXPECT_EQ(ScenarioSecondsToMs(-1), INFINITE - 1);
}

// Many threads start and stop one slot: never two detectors at once, and a
// stop issued after a start has returned always ends the run it started.
TEST_F(ScenarioEngineTest, ManyThreadsStartAndStopOneSlot) {
  InitAllConditionalSaveTimer();
  g_settings.DisconnectedTimer = 60;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 50; ++i) {
        StartDisconnectTimer();
        StopDisconnectTimer();
      }
    });
  go = true;
  for (auto& t : threads) t.join();
  // Every run was stopped after its start: all end without their minute.
  ASSERT_TRUE(Drained(5s));
  EXPECT_FALSE(Logged("Check cellular connect state again"));
  EXPECT_EQ(LoggedCount("DisconnectScenarioThread --> Timer"),
            LoggedCount("DisconnectScenarioThread <-- Timer stop due to stop Timer\n"));
}

// The removal races starters: each either starts before the events go (and
// is waited for) or finds no event and ends at once.
TEST_F(ScenarioEngineTest, RemovalRacesStarters) {
  g_settings.SimLostTimer = 60;
  g_SimState = 2;
  for (int round = 0; round < 10; ++round) {
    InitAllConditionalSaveTimer();
    std::thread starter([&] {
      for (int i = 0; i < 20; ++i) {
        StartSimLostTimer();
        std::this_thread::sleep_for(100us);
      }
    });
    std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
    DeInitAllConditionalSaveTimer();
    EXPECT_FALSE(ScenarioSlotHasEvent(ScenarioSlot::kSimLost));
    starter.join();
    ASSERT_TRUE(Drained(2s));
  }
  EXPECT_FALSE(Logged("Check MBN state again"));
}

// A ping program that sleeps: the check holds its run while it pings.
constexpr const char* kSlowPing = R"SH(#!/bin/sh
sleep 1
echo "    Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),"
)SH";

TEST_F(ScenarioEngineTest, RemovalWaitsForARunInItsCheck) {
  Script("Windows/System32/ping", kSlowPing);
  g_settings.SetText(&SettingsTexts::PingDetectLink, std::wstring(L"127.0.0.1"));
  InitAllConditionalSaveTimer();
  StartPingDetectThread();
  ASSERT_TRUE(Eventually([&] { return Logged("PingDetectThread: Start ping:"); }));
  const auto begin = std::chrono::steady_clock::now();
  DeInitAllConditionalSaveTimer();
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 500ms);
  EXPECT_EQ(LiveScenarioRuns(), 0);
  EXPECT_TRUE(Logged("PingDetectThread: ping 127.0.0.1 OK\n"));
  EXPECT_FALSE(Logged("still live"));
}

TEST_F(ScenarioEngineTest, RemovalWaitIsBoundedAndNamesTheLiveSlot) {
  Script("Windows/System32/ping", kSlowPing);
  g_settings.SetText(&SettingsTexts::PingDetectLink, std::wstring(L"127.0.0.1"));
  g_scenarioDrainBoundMs = 100;
  InitAllConditionalSaveTimer();
  StartPingDetectThread();
  ASSERT_TRUE(Eventually([&] { return Logged("PingDetectThread: Start ping:"); }));
  DeInitAllConditionalSaveTimer();
  EXPECT_TRUE(Logged("DeInitAllConditionalSaveTimer: detector runs still live after 100 ms: StressTestDetect\n"));
  EXPECT_EQ(LiveScenarioRuns(), 1);
  // The run keeps its event until it ends, and closes it then.
  ASSERT_TRUE(Drained(5s));
  EXPECT_TRUE(Logged("PingDetectThread <- Timer stop\n"));
}

}  // namespace
}  // namespace scenario_test
