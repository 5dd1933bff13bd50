// A reply that never brings its final result line: the worker waits out the
// 3000 ms time-out and still delivers what came.
#include <gtest/gtest.h>

#include "pty_engine_test.h"

namespace {

using namespace app_test;

class EngineTimeoutTest : public PtyEngineTest<22> {};

TEST_F(EngineTimeoutTest, AnUnfinishedReplyIsDeliveredAfterTheTimeOut) {
  run.SendConsole(L"AT+CSQ");
  ASSERT_EQ(module.Receive(8), "AT+CSQ\r\n");
  const auto sent = Clock::now();
  ASSERT_TRUE(module.Send("\r\n+CSQ: 20,99\r\nO"));
  auto reply = owner.NextConsoleReply(4s);
  ASSERT_TRUE(reply);
  EXPECT_GE(Clock::now() - sent, 2800ms);
  EXPECT_EQ(reply->m_strResponse, L"\r\n+CSQ: 20,99\r\nO");
}

}  // namespace
