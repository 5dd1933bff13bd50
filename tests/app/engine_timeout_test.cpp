// A reply that never brings its final result line: the worker waits out the
// 3000 ms time-out and still delivers what came.
#include <gtest/gtest.h>

#include "../platform/serial/pty_port.h"
#include "engine_fixture.h"
#include "support/host_root.h"

namespace {

using namespace app_test;

TEST(EngineTimeoutTest, AnUnfinishedReplyIsDeliveredAfterTheTimeOut) {
  testing_support::ScopedHostRoot root;
  serial_test::PtyPort module;
  ASSERT_TRUE(module.ok());
  win32::devices::DeviceRow row = serial_test::PortRow(22, module.tty());
  row.instanceId = "USB\\VID_5C9A&PID_0590&MI_02\\TEST";
  row.friendlyName = "KT590 AT Port (COM22)";
  ASSERT_TRUE(serial_test::AddRow(row));
  OwnerWindow owner;
  EngineRun run(owner.hwnd());
  ASSERT_TRUE(run.engine().ConnectCom(0));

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
