// Fault orders on the control socket: delayed, chunked and withheld replies,
// ports dropped and restored, reboot, quit, and orders that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/device_table.h"

namespace {

using namespace std::chrono_literals;
using sim_test::PtyClient;
using Clock = std::chrono::steady_clock;

// Gives the simulator fault orders and looks for their effect in the client's reads, in the shared
// device table and in the simulator's own port data. RowFor loads the table afresh on each call,
// so it sees rows come and go between orders; it fills tty only when it finds the row. The AT port
// is COM7 and the GNSS port COM8 throughout. Every test has its own host root and simulator, so a
// delay or a dropped port does not carry over to the next one.
bool RowFor(int com, std::string* tty = nullptr) {
  for (const auto& r : win32::devices::Load().devices) {
    if (r.comNumber == com) {
      if (tty) *tty = r.tty;
      return true;
    }
  }
  return false;
}

class FaultOrdersTest : public ::testing::Test {
 protected:
  // Declared first so that it outlives the simulator, which is still running when the members are
  // destroyed in most tests.
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
};

TEST_F(FaultOrdersTest, DelayHoldsTheReplyBackButNotTheEcho) {
  PtyClient at(simulator.port("AT").path);
  ASSERT_EQ(simulator.Order("delay at 400"), "ok");
  const auto start = Clock::now();
  at.Write("AT\r\n");
  // The echo ends at the carriage return. It has to arrive within 300 ms, well before the 400 ms
  // reply, which shows that the delay covers the reply alone.
  EXPECT_EQ(at.ReadUntil("AT\r", 2s), "AT\r");
  EXPECT_LT(Clock::now() - start, 300ms);
  EXPECT_EQ(at.ReadUntil("OK\r\n", 3s), "\r\nOK\r\n");
  EXPECT_GE(Clock::now() - start, 390ms);

  ASSERT_EQ(simulator.Order("delay at 0"), "ok");
  const auto again = Clock::now();
  EXPECT_EQ(at.Command("AT\r\n"), "AT\r\r\nOK\r\n");
  EXPECT_LT(Clock::now() - again, 300ms);
}

TEST_F(FaultOrdersTest, ChunksArriveAsSeparateReads) {
  PtyClient at(simulator.port("AT").path);
  at.Command("ATE0\r\n");
  ASSERT_EQ(simulator.Order("chunks at 3"), "ok");
  std::vector<std::string> reads;
  at.Write("AT+CGMM?\r\n");
  EXPECT_EQ(at.ReadUntil("OK\r\n", 3s, &reads), "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n");
  // The 3 counts pieces, not bytes: this reply of 24 bytes would take 8 pieces of 3 bytes. Two
  // pieces may reach the client in one read, so 2 reads pass as well, but a single read would mean
  // no split.
  EXPECT_GE(reads.size(), 2u);
  EXPECT_LE(reads.size(), 3u);
}

TEST_F(FaultOrdersTest, SilentPortReadsCommandsAndAnswersNothing) {
  PtyClient at(simulator.port("AT").path);
  at.Command("ATE0\r\n");
  ASSERT_EQ(simulator.Order("silent at on"), "ok");
  at.Write("AT+CGMI?\r\n");
  // Echo is off, so even the command itself must not come back.
  EXPECT_EQ(at.ReadFor(500ms), "");
  ASSERT_EQ(simulator.Order("silent at off"), "ok");
  // The withheld command is not answered late: only the new one is.
  EXPECT_EQ(at.Command("AT\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(at.ReadFor(200ms), "");
}

TEST_F(FaultOrdersTest, DropHangsUpTheClientAndRestoreBringsANewPort) {
  const sim::SimPortInfo before = simulator.port("AT");
  PtyClient at(before.path);
  ASSERT_TRUE(at.ok());
  ASSERT_TRUE(RowFor(7));

  ASSERT_EQ(simulator.Order("drop at"), "ok");
  // The client notices the hang-up only by reading, so it reads in short steps until then or until
  // 2 seconds have passed.
  const auto deadline = Clock::now() + 2s;
  while (!at.hungUp && Clock::now() < deadline) at.ReadOnce(100ms);
  EXPECT_TRUE(at.hungUp) << "the client should see end of file or EIO";
  EXPECT_FALSE(RowFor(7));
  EXPECT_TRUE(RowFor(8)) << "the GNSS port stays";
  EXPECT_EQ(simulator.Order("drop at"), "error port at is already dropped");

  ASSERT_EQ(simulator.Order("restore at"), "ok");
  const sim::SimPortInfo after = simulator.port("AT");
  // A restored port keeps its COM number but is a new port with a higher generation. Its row, its
  // announcement and the port data must all name the same path.
  EXPECT_GT(after.generation, before.generation);
  EXPECT_EQ(after.comNumber, 7);
  std::string tty;
  ASSERT_TRUE(RowFor(7, &tty));
  EXPECT_EQ(tty, after.path);
  const auto out = simulator.output();
  EXPECT_EQ(out.back(), "port AT COM7 " + after.path);

  PtyClient again(after.path);
  EXPECT_EQ(again.Command("AT\r\n"), "AT\r\r\nOK\r\n");  // a fresh session: echo on
  EXPECT_EQ(simulator.Order("restore at"), "error port at is present");
}

TEST_F(FaultOrdersTest, RebootDropsBothPortsAndPowersUpAfresh) {
  PtyClient at(simulator.port("AT").path);
  PtyClient gnss(simulator.port("GNSS").path);
  at.Command("ATE0\r\n");
  ASSERT_EQ(at.Command("AT+GTGPSPOWER=1\r\n"), "\r\nOK\r\n");

  const auto start = Clock::now();
  ASSERT_EQ(simulator.Order("reboot"), "ok");
  // The order's ok comes only after the module has been down and up again, which is why both rows
  // can be checked below without waiting.
  EXPECT_GE(Clock::now() - start, 450ms);
  at.ReadOnce(500ms);
  gnss.ReadFor(300ms);
  EXPECT_TRUE(at.hungUp);
  EXPECT_TRUE(gnss.hungUp);
  EXPECT_TRUE(RowFor(7) && RowFor(8));

  PtyClient at2(simulator.port("AT").path);
  // Both settings made before the reboot are gone: the command is echoed again, and the GPS power
  // is back to 0.
  EXPECT_EQ(at2.Command("AT+GTGPSPOWER?\r\n"), "AT+GTGPSPOWER?\r\r\n+GTGPSPOWER: 0\r\n\r\nOK\r\n");
}

TEST_F(FaultOrdersTest, RefusesBadOrdersAndKeepsWorking) {
  // No row here may change anything, since the port must still answer normally afterwards. Numbers
  // have to be whole words within their range: -1 is too low, and 10ms is refused for its trailing
  // letters.
  struct Case {
    const char* order;
    const char* reply;
  } cases[] = {
      {"", "error empty order"},
      {"frobnicate", "error unknown order frobnicate"},
      {"delay at", "error usage: delay <port> <ms>"},
      {"delay modem 5", "error unknown port modem"},
      {"delay at -1", "error delay takes 0 to 60000 ms"},
      {"delay at 10ms", "error delay takes 0 to 60000 ms"},
      {"chunks at 0", "error chunks takes 1 to 256"},
      {"silent at maybe", "error silent takes on or off"},
      {"drop", "error usage: drop <row>"},
      {"restore gnss", "error port gnss is present"},
      {"set nokey 1", "error unknown key nokey"},
      {"set iot_service one", "error expected a number from -1000000 to 1000000"},
      {"set imei", "error usage: set <key> <value>"},
      {"reboot now", "error usage: reboot [hold|release]"},
      {"reboot release", "error the module is not held down"},
  };
  for (const auto& c : cases) EXPECT_EQ(simulator.Order(c.order), c.reply) << c.order;
  EXPECT_EQ(simulator.Order("DELAY AT 0"), "ok") << "verbs and ports ignore case";
  PtyClient at(simulator.port("AT").path);
  EXPECT_EQ(at.Command("AT\r\n"), "AT\r\r\nOK\r\n");
}

TEST_F(FaultOrdersTest, QuitStopsCleanly) {
  EXPECT_EQ(simulator.Order("quit"), "ok");
  // Stop gives 0 after a quit. The table is then empty because the simulator took its rows out and
  // this test added no others.
  EXPECT_EQ(simulator.Stop(), 0);
  EXPECT_TRUE(win32::devices::Load().devices.empty());
}

}  // namespace
