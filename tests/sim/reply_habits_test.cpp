// A port's reply habits as a test orders them: unsolicited lines between,
// inside and after replies at a rate, noise bytes, echo kept after ATE0 and
// one late answer; by default the replies stay tidy.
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
  EXPECT_EQ(simulator.Order("urc at sometimes"), "error urc takes off, between, inside or after");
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

}  // namespace
