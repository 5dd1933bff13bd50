// A port's reply habits as a test orders them: unsolicited lines between,
// inside and after replies and ahead of the echo at a rate, noise bytes,
// echo kept after ATE0, one late answer or late final line, one answer held
// for the next, output in random small pieces; by default the replies stay
// tidy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using sim_test::PtyClient;
using Clock = std::chrono::steady_clock;

class ReplyHabitsTest : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
};

const std::string kTidy = "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n";

TEST_F(ReplyHabitsTest, EachOrderShapesTheRepliesAtItsRate) {
  const std::string noise("\r\n\x01\x1b[2J\x7f\x02\0\x03\r\n", 13);
  const struct {
    const char* order;
    std::vector<std::string> replies;  // three replies in a row, until their OK
  } cases[] = {
      {"urc at off", {kTidy, kTidy, kTidy}},
      {"urc at inside",
       {"\r\n+CGMM: \"KT590\"\r\n\r\n+CREG: 1\r\n\r\nOK\r\n",
        "\r\n+CGMM: \"KT590\"\r\n\r\n+QIND: \"act\",\"LTE\"\r\n\r\nOK\r\n",
        "\r\n+CGMM: \"KT590\"\r\n\r\n+CEREG: 2,\"1A2B\",\"01C3D4E5\",7\r\n\r\nOK\r\n"}},
      {"urc at between 2", {kTidy, "\r\n+CREG: 1\r\n" + kTidy, kTidy}},
      {"urc at after 3", {kTidy, kTidy, kTidy + "\r\n+CREG: 1\r\n"}},
      {"noise at 2", {kTidy, noise + kTidy, kTidy}},
  };
  PtyClient at(simulator.port("AT").path);
  at.Command("ATE0\r\n");
  for (const auto& c : cases) {
    // Each order counts from the next reply on.
    ASSERT_EQ(simulator.Order(c.order), "ok") << c.order;
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      at.Write("AT+CGMM?\r\n");
      // The line after the final one comes in the same write.
      const std::string got = at.ReadUntil(c.replies[i].substr(c.replies[i].rfind("OK\r\n")), 2s);
      std::string rest = c.replies[i].ends_with("OK\r\n") ? "" : at.ReadUntil("\r\n+CREG: 1\r\n", 1s);
      EXPECT_EQ(got + rest, c.replies[i]) << c.order << ", reply " << i;
    }
    ASSERT_EQ(simulator.Order("urc at off"), "ok");
    ASSERT_EQ(simulator.Order("noise at 0"), "ok");
  }
  EXPECT_EQ(simulator.Order("urc at sometimes"), "error urc takes off, between, inside, after or before-echo");
  EXPECT_EQ(simulator.Order("noise at -1"), "error noise takes 0 to 10000");
}

TEST_F(ReplyHabitsTest, EchoKeptAfterAte0AndOneLateAnswer) {
  PtyClient at(simulator.port("AT").path);
  ASSERT_EQ(simulator.Order("echo at keep"), "ok");
  EXPECT_EQ(at.Command("ATE0\r\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT\r\n"), "AT\r\r\nOK\r\n");
  ASSERT_EQ(simulator.Order("echo at normal"), "ok");
  EXPECT_EQ(at.Command("AT\r\n"), "\r\nOK\r\n");

  ASSERT_EQ(simulator.Order("late at 600"), "ok");
  auto start = Clock::now();
  at.Write("AT\r\n");
  EXPECT_EQ(at.ReadUntil("OK\r\n", 3s), "\r\nOK\r\n");
  EXPECT_GE(Clock::now() - start, 590ms);
  start = Clock::now();
  EXPECT_EQ(at.Command("AT\r\n"), "\r\nOK\r\n");
  EXPECT_LT(Clock::now() - start, 300ms) << "only the one answer is late";
}

TEST_F(ReplyHabitsTest, AUrcAheadOfTheEchoAndALateFinalLine) {
  PtyClient at(simulator.port("AT").path);
  ASSERT_EQ(simulator.Order("urc at before-echo 2"), "ok");
  EXPECT_EQ(at.Command("AT+CGMM?\r\n"), "AT+CGMM?\r" + kTidy);
  EXPECT_EQ(at.Command("AT+CGMM?\r\n"), "\r\n+CREG: 1\r\nAT+CGMM?\r" + kTidy);
  ASSERT_EQ(simulator.Order("urc at off"), "ok");
  ASSERT_EQ(at.Command("ATE0\r\n"), "ATE0\r\r\nOK\r\n");

  ASSERT_EQ(simulator.Order("late at 400 final"), "ok");
  const auto start = Clock::now();
  at.Write("AT+CGMM?\r\n");
  EXPECT_EQ(at.ReadUntil("\"KT590\"\r\n", 300ms), "\r\n+CGMM: \"KT590\"\r\n") << "the rest comes at once";
  EXPECT_EQ(at.ReadUntil("OK\r\n", 2s), "\r\nOK\r\n");
  EXPECT_GE(Clock::now() - start, 390ms);
  EXPECT_EQ(simulator.Order("late at 400 first"), "error usage: late <port> <ms> [final]");
}

TEST_F(ReplyHabitsTest, AHeldAnswerGoesInOneWriteWithTheNext) {
  PtyClient at(simulator.port("AT").path);
  ASSERT_EQ(at.Command("ATE0\r\n"), "ATE0\r\r\nOK\r\n");
  ASSERT_EQ(simulator.Order("together at"), "ok");
  at.Write("AT+CGMM?\r\n");
  EXPECT_EQ(at.ReadOnce(300ms), "") << "held for the next answer";
  at.Write("AT\r\n");
  EXPECT_EQ(at.ReadOnce(1s), kTidy + "\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT\r\n"), "\r\nOK\r\n") << "only the one answer is held";
}

TEST_F(ReplyHabitsTest, OutputInRandomSmallPieces) {
  PtyClient at(simulator.port("AT").path);
  ASSERT_EQ(simulator.Order("pieces at 3 7"), "ok");
  std::vector<std::string> reads;
  at.Write("AT+CGMM?\r\n");
  EXPECT_EQ(at.ReadUntil("OK\r\n", 2s, &reads), "AT+CGMM?\r" + kTidy);
  // 39 bytes in pieces of at most 3, a millisecond or two apart: a reader
  // that a busy machine holds up sees a few of them together.
  EXPECT_GE(reads.size(), 6u);
  ASSERT_EQ(simulator.Order("pieces at off"), "ok");
  reads.clear();
  at.Write("AT+CGMM?\r\n");
  EXPECT_EQ(at.ReadUntil("OK\r\n", 2s, &reads), "AT+CGMM?\r" + kTidy);
  EXPECT_LE(reads.size(), 2u);
  EXPECT_EQ(simulator.Order("pieces at 65"), "error pieces takes off or 1 to 64 bytes");
}

}  // namespace
