// StartConditionalScenario against the simulated module's MBIM interface:
// the one scenario the state record calls for, for every ready state,
// registered or not, activated or not, both radios on or not, and
// AutoDetectFeature 0 and 1.
#include <set>

#include "../mbim/service_fixture.h"
#include "service/MbnStateQueries.h"
#include "service/ScenarioDetectors.h"
#include "service/ScenarioEngine.h"
#include "service/ServiceHooks.h"
#include "service/ServiceSettings.h"

namespace service_test {
namespace {

// Arms scenarios with times too long to run out during a test, so a slot that was started is still
// running when the test looks. The timers are removed before the base fixture is torn down.
class ScenarioArming : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    Hooks() = ServiceHooks{};
    g_settings.isServiceLogging = 1;
    for (std::atomic<int>* timer : {&g_settings.NoServiceTimer, &g_settings.DisconnectedTimer,
                                    &g_settings.SimLostTimer, &g_settings.CellularMissTimer})
      *timer = 60;
  }
  void TearDown() override {
    DeInitAllConditionalSaveTimer();
    g_settings.isServiceLogging = 0;
    ServiceFixture::TearDown();
  }
  // Walks every slot up to kCount, so a scenario started by mistake appears as an extra entry and
  // breaks the comparison with the expected set.
  static std::set<ScenarioSlot> Running() {
    std::set<ScenarioSlot> out;
    for (int i = 0; i < static_cast<int>(ScenarioSlot::kCount); ++i)
      if (ScenarioSlotRunning(static_cast<ScenarioSlot>(i))) out.insert(static_cast<ScenarioSlot>(i));
    return out;
  }
};

TEST_F(ScenarioArming, TheStateCallsForOneScenario) {
  StartSimulator();
  Connect();
  using S = ScenarioSlot;
  // Rows are best read in pairs. Sim 5 with reg 3 arms kNoService while the radio is 1 and nothing
  // once it is 0; sim 1 with active 1 arms kNIA at autoDetect 1, and the row with autoDetect 0
  // arms nothing.
  struct Case {
    int sim, reg, active, radio, autoDetect;
    std::set<ScenarioSlot> armed;
  } cases[] = {
      {1, 3, 1, 1, 1, {S::kNIA}},        {1, 4, 1, 1, 0, {}},
      {1, 5, 3, 1, 1, {S::kDisconnect}}, {1, 1, 1, 1, 1, {S::kNoService}},
      {1, 6, 3, 0, 1, {}},               {2, 3, 1, 1, 1, {S::kSimLost}},
      {0, 1, 3, 1, 1, {S::kNoService}},  {4, 0, 3, 1, 1, {S::kNoService}},
      {5, 3, 1, 1, 1, {S::kNoService}},  {5, 3, 1, 0, 1, {}},
      {3, 1, 3, 1, 1, {}},               {6, 3, 1, 1, 1, {}},
      {7, 1, 3, 1, 1, {}},               {8, 3, 1, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sim " << c.sim << " reg " << c.reg << " active " << c.active << " radio "
                                    << c.radio << " autodetect " << c.autoDetect);
    // Set up and removed once per row, so no slot armed by one row is still running in the next.
    InitAllConditionalSaveTimer();
    // Connected: a running cellular-missing scenario is stopped.
    StartCellularMissingTimer();
    g_SimState = c.sim;
    g_registerState = c.reg;
    g_activeState = c.active;
    g_softwareRadioState = c.radio;
    // Stays 1 in every row; the radio column varies the software switch alone.
    g_hardwareRadioState = 1;
    g_settings.AutoDetectFeature = c.autoDetect;
    StartConditionalScenario();
    // No expected set contains kCellularMissing, so equality also proves that the call stopped the
    // scenario started above.
    EXPECT_EQ(Running(), c.armed);
    DeInitAllConditionalSaveTimer();
  }
}

// The simulator is never started here, so the call finds no interface and has to choose without
// reading the state record.
TEST_F(ScenarioArming, WithoutTheInterfaceTheCellularMissingScenarioIsArmed) {
  InitAllConditionalSaveTimer();
  StartConditionalScenario();
  EXPECT_TRUE(Logged("StartConditionalScenario: MBIM interface is not available\n"));
  EXPECT_EQ(Running(), std::set<ScenarioSlot>{ScenarioSlot::kCellularMissing});
}

}  // namespace
}  // namespace service_test
