// The command engine over MBIM against the simulated module: AT commands
// through the AT device service, the device-mode query, and what the MBIM
// AT worker does with answers that fail, come short, never come or carry an
// id nobody sent.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/MbnCommandList.h"
#include "app/MbnDeviceServiceClient.h"
#include "engine_fixture.h"
#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "support/host_root.h"

namespace {

using namespace app_test;

class EngineMbimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run.engine().ConnectMbim(), 1);
    // The module's whole reply, its echo included.
    ASSERT_EQ(Ask(L"ATE0"), L"ATE0\r\r\nOK\r\n");
  }
  void TearDown() override {
    run.engine().DisconnectMbim();
    EXPECT_EQ(MbnClientCommands().Size(), 0u);  // nothing left in flight
  }

  // The console reply to one command, or empty when none came.
  std::wstring Ask(const wchar_t* command, std::chrono::milliseconds bound = 3s) {
    run.SendConsole(command);
    auto reply = owner.NextConsoleReply(bound);
    return reply ? reply->m_strResponse.str() : std::wstring();
  }

  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  OwnerWindow owner;
  EngineRun run{owner.hwnd()};
};

TEST_F(EngineMbimTest, RepliesAndTheDeviceModeComeThroughTheDeviceServices) {
  EXPECT_FALSE(run.engine().IsMbimIdle());
  EXPECT_EQ(Ask(L"AT+CGMI?"), L"\r\n+CGMI: \"Quvenda\"\r\n\r\nOK\r\n");
  // The command reached the module as its text and a zero.
  EXPECT_EQ(simulator.Order("mbim last"), "ok ffffffff-abca-4b11-a4e2-f2fc87f94488 1 set 41542b43474d493f0d0a00");
  EXPECT_EQ(Ask(L"####"), L"1");
  EXPECT_EQ(simulator.Order("mbim last"), "ok 613a2c9f-7579-4be2-bf30-94dc8fe47b1c 3 query -");
}

struct FaultCase {
  const char* name;
  const char* order;
  const wchar_t* command;
  std::chrono::milliseconds bound;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class EngineMbimFaultTest : public EngineMbimTest, public ::testing::WithParamInterface<FaultCase> {};

// Each fault costs its command its reply, and only that one: the next
// command is answered and the connection stays.
TEST_P(EngineMbimFaultTest, TheCommandGetsNoReplyAndTheNextOneDoes) {
  const FaultCase& c = GetParam();
  ASSERT_EQ(simulator.Order(c.order), "ok");
  run.SendConsole(c.command);
  EXPECT_FALSE(owner.NextConsoleReply(c.bound)) << "the page is not told";
  EXPECT_EQ(Ask(L"AT+CGMM?"), L"\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n");
  EXPECT_FALSE(run.engine().IsMbimIdle());
  EXPECT_EQ(owner.LostCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EngineMbimFaultTest,
    ::testing::Values(
        // Eight bytes are no device mode: the label gets nothing, not a "0".
        FaultCase{"ShortDeviceMode", "mbim cut devmode 8 1", L"####", 2s},
        FaultCase{"FailureStatus", "mbim fail atservice 2 1", L"AT+CGMR?", 2s},
        FaultCase{"UnknownRequestId", "mbim wrongid atservice 1", L"AT+CGMR?", 7s},
        FaultCase{"NoCompletion", "mbim drop atservice 1", L"AT+CGMR?", 7s},
        // The module answers nothing at all: the service completes with an
        // empty answer.
        FaultCase{"NoAnswer", "fail AT+CGMR? mute", L"AT+CGMR?", 2s}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(EngineMbimTest, FourFailuresInARowEndTheConnection) {
  ASSERT_EQ(simulator.Order("mbim fail atservice 2 4"), "ok");
  for (int i = 0; i < 3; ++i) run.SendConsole(L"AT+CGMR?");
  EXPECT_EQ(Ask(L"AT+CGMR?"), L"");
  ASSERT_TRUE(owner.WaitTransportLost(kTransportLostMbim, 3s));
  EXPECT_TRUE(run.engine().IsMbimIdle());
  EXPECT_FALSE(MbnClientHasInterface());
}

// The module held away empties the device table: the session is seen lost
// within a few seconds with nothing asked, and connecting again works once
// the module is back.
TEST_F(EngineMbimTest, AModuleHeldAwayEndsTheSessionAndConnectingAgainWorks) {
  ASSERT_EQ(simulator.Order("reboot hold"), "ok");
  ASSERT_TRUE(owner.WaitTransportLost(kTransportLostMbim, 5s));
  EXPECT_TRUE(run.engine().IsMbimIdle());
  EXPECT_EQ(run.engine().ConnectMbim(), 0);  // nothing to connect to while it is away
  ASSERT_EQ(simulator.Order("reboot release"), "ok");
  bool connected = false;
  for (int i = 0; i < 50 && !connected; ++i) {
    connected = run.engine().ConnectMbim() == 1;
    if (!connected) std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(connected);
  EXPECT_NE(Ask(L"ATE0").find(L"OK"), std::wstring::npos);
}

TEST_F(EngineMbimTest, TheStopFlagEndsAWaitingCommandWithinHalfASecond) {
  ASSERT_EQ(simulator.Order("mbim drop atservice 1"), "ok");
  run.SendConsole(L"AT+CGMR?");
  Sleep(700);  // the command is waiting for its completion
  // Without the stop flag the command would wait 5 s more; the idle COM
  // worker takes up to 500 ms to see its own.
  const auto start = Clock::now();
  ASSERT_TRUE(run.Stop());
  EXPECT_LT(Clock::now() - start, 1000ms);
  EXPECT_EQ(owner.LostCount(), 0u);
}

TEST(EngineMbim, AModuleWithoutTheAtServiceCannotBeConnected) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator(testing_support::AtPortModule(root.path()));
  OwnerWindow owner;
  EngineRun run{owner.hwnd()};
  EXPECT_EQ(run.engine().ConnectMbim(), 0);
  EXPECT_TRUE(run.engine().IsMbimIdle());
  ASSERT_EQ(simulator.Order("mbim atservice on"), "ok");
  EXPECT_EQ(run.engine().ConnectMbim(), 1);
  run.engine().DisconnectMbim();
}

}  // namespace
