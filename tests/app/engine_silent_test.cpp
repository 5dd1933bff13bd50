// A module that stays silent: the command's item is dropped after the 3000 ms
// reply time-out and the next command goes out and is answered.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using namespace app_test;

TEST(EngineSilentTest, AnUnansweredCommandIsDroppedAfterTheTimeOutAndTheNextOneGoesOn) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  OwnerWindow owner;
  EngineRun run(owner.hwnd());
  ASSERT_TRUE(run.engine().ConnectCom(0));
  run.SendConsole(L"ATE0", 1);
  ASSERT_TRUE(owner.NextConsoleReply(3s));

  // The silent module reads the first command and never answers it.
  ASSERT_EQ(simulator.Order("silent at on"), "ok");
  const auto sent = Clock::now();
  run.SendConsole(L"AT+CGMI?");
  EXPECT_FALSE(owner.NextConsoleReply(1000ms));
  ASSERT_EQ(simulator.Order("silent at off"), "ok");
  run.SendConsole(L"AT+CGMM?");

  auto reply = owner.NextConsoleReply(4s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strCommand, L"AT+CGMM?\r\n\r\n") << "the silent command got no reply";
  EXPECT_GE(Clock::now() - sent, 2900ms) << "the worker waited out the first command";
  EXPECT_EQ(owner.LostCount(), 0u);
  EXPECT_TRUE(run.engine().AtPort().IsOpen());
}

}  // namespace
