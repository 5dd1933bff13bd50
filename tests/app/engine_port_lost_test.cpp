// The AT port taken away while a reply is awaited: the owner is told with
// UM_TRANSPORT_LOST (wParam 1), later commands are dropped, nothing hangs.
#include <gtest/gtest.h>

#include "sim_engine_test.h"

namespace {

using namespace app_test;

class EnginePortLostTest : public SimEngineTest {};

TEST_F(EnginePortLostTest, APortDroppedMidReplyIsReportedToTheOwner) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithEchoOff());

  ASSERT_EQ(simulator.Order("delay at 2000"), "ok");
  run.SendConsole(L"AT+CGMM?");
  Sleep(200);  // the command is out, its reply held back
  ASSERT_EQ(simulator.Order("drop at"), "ok");
  const auto dropped = Clock::now();
  ASSERT_TRUE(owner.WaitTransportLost(kTransportLostAtPort, 2s));
  EXPECT_LT(Clock::now() - dropped, 1500ms);
  EXPECT_FALSE(run.engine().AtPort().IsOpen());

  // With the port gone a queued command is dropped, not sent or kept.
  run.SendConsole(L"AT+CGMI?");
  EXPECT_FALSE(owner.NextConsoleReply(500ms));
  EXPECT_EQ(run.engine().MainAtQueue().GetCount(), 0);
  EXPECT_EQ(owner.LostCount(), 1u);

  EXPECT_TRUE(run.Stop(2s));
}

}  // namespace
