// The GNSS-port worker against a port the test plays the module on: a reply
// whose parts come with a short pause is gathered as one; after four quiet
// passes the gathering is over and what comes later is another one.
#include <gtest/gtest.h>

#include <string>

#include "../platform/serial/pty_port.h"
#include "engine_fixture.h"
#include "support/host_root.h"
#include "win32/device_table.h"

namespace {

using namespace app_test;
using serial_test::PtyPort;

constexpr int kCom = 24;

TEST(EngineGnssQuietTest, TheGatheringEndsAfterFourQuietPasses) {
  // Four passes of 40 ms: a pause of 100 ms keeps the reply together, one of
  // 400 ms ends it (the 1000 ms bound is not reached either way).
  const struct {
    int pauseMs;
    std::wstring response;
  } cases[] = {{100, L"+GTGPSPOWER: 1\r\nOK\r\n"}, {400, L"+GTGPSPOWER: 1\r\n"}};
  for (const auto& c : cases) {
    testing_support::ScopedHostRoot root;
    PtyPort module;
    ASSERT_TRUE(module.ok());
    ASSERT_TRUE(serial_test::AddRow(serial_test::PortRow(kCom, module.tty())));
    OwnerWindow owner;
    EngineRun run(owner.hwnd());
    ComThread_Process& engine = run.engine();
    ASSERT_EQ(engine.OpenPort(kCom, engine.WorkerThreadId(ComThread_Process::kGnssPortWorker), engine.GnssPort()), 1);

    CAtRequestItem item;
    item.m_nPageId = kAtConsolePageId;
    item.m_strCommand = L"AT+GTGPSPOWER?";
    engine.GnssPortQueue().Push(item, 0);
    ASSERT_EQ(module.Receive(16), "AT+GTGPSPOWER?\r\n");
    ASSERT_TRUE(module.Send("\r\n+GTGPSPOWER: 1\r\n"));
    Sleep(static_cast<DWORD>(c.pauseMs));
    ASSERT_TRUE(module.Send("OK\r\n"));
    auto reply = owner.NextConsoleReply(3s);
    ASSERT_TRUE(reply) << "pause " << c.pauseMs;
    EXPECT_EQ(reply->m_strResponse, c.response) << "pause " << c.pauseMs;
    ASSERT_TRUE(run.Stop());
  }
}

// The worker watches the device table for the GNSS port's row, but a port
// opened by its number alone, on a row that does not name it the GNSS port,
// has no row to lose: it stays open and answers.
TEST(EngineGnssQuietTest, APortOpenedByItsNumberAloneIsNotTakenForLost) {
  testing_support::ScopedHostRoot root;
  PtyPort module;
  ASSERT_TRUE(module.ok());
  ASSERT_TRUE(serial_test::AddRow(serial_test::PortRow(kCom, module.tty())));
  OwnerWindow owner;
  EngineRun run(owner.hwnd());
  ComThread_Process& engine = run.engine();
  ASSERT_EQ(engine.OpenPort(kCom, engine.WorkerThreadId(ComThread_Process::kGnssPortWorker), engine.GnssPort()), 1);
  Sleep(2 * ComThread_Process::kGnssRowCheckInterval + 500);
  EXPECT_TRUE(engine.GnssPort().IsOpen());
  CAtRequestItem item;
  item.m_nPageId = kAtConsolePageId;
  item.m_strCommand = L"AT+GTGPSPOWER?";
  engine.GnssPortQueue().Push(item, 0);
  EXPECT_EQ(module.Receive(16), "AT+GTGPSPOWER?\r\n");
  ASSERT_TRUE(run.Stop());
}

}  // namespace
