// A module that stays silent: the command's item is dropped after the 3000 ms
// reply time-out and the next command goes out and is answered.
#include <gtest/gtest.h>

#include "sim_engine_test.h"

namespace {

using namespace app_test;

class EngineSilentTest : public SimEngineTest {};

TEST_F(EngineSilentTest, AnUnansweredCommandIsDroppedAfterTheTimeOutAndTheNextOneGoesOn) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithEchoOff());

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
