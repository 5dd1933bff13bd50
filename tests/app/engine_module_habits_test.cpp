// The COM AT worker against a port the test plays a real module's habits on:
// input between commands never becomes a reply, an unsolicited line cut by a
// read is judged whole, a late answer to a command that timed out (a final
// line after the time-out, a reply still streaming, two replies in one
// write) is not the next command's reply, the fourth send failure in a row
// ends the connection, and a stop ends a file send that is under way.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "pty_engine_test.h"

namespace {

using namespace app_test;

class EngineModuleHabitsTest : public PtyEngineTest<23> {};

TEST_F(EngineModuleHabitsTest, InputBetweenCommandsIsDiscardedBeforeTheNextCommand) {
  ComThread_Process& engine = run.engine();
  // While COM is idle the worker takes no input: it piles up as chunks.
  engine.SetTransport(ComThread_Process::kTransportCom, false);
  Sleep(600);
  for (const char* junk : {"\r\n+CGMI: \"stale\"\r\n", "\r\nOK\r\n", "\r\n+CREG: 1\r\n", "\r\nJUNK\r\n"}) {
    ASSERT_TRUE(module.Send(junk));
    Sleep(50);
  }
  engine.SetTransport(ComThread_Process::kTransportCom, true);
  Send(L"AT+CGMI?");
  EXPECT_EQ(module.Receive(10), "AT+CGMI?\r\n");
  ASSERT_TRUE(module.Send("\r\n+CGMI: \"fresh\"\r\n\r\nOK\r\n"));
  auto reply = owner.NextConsoleReply(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strResponse, L"\r\n+CGMI: \"fresh\"\r\n\r\nOK\r\n");
}

TEST_F(EngineModuleHabitsTest, WhatFollowsTheFinalLineIsNotTheNextReply) {
  Send(L"ATI9");
  Send(L"AT+CGMI?");
  EXPECT_EQ(module.Receive(6), "ATI9\r\n");
  ASSERT_TRUE(module.Send("\r\nHW 1.0\r\n\r\nOK\r\n\r\n+CEREG: 2\r\n\r\nOK\r\n"));
  EXPECT_EQ(module.Receive(10), "AT+CGMI?\r\n");
  ASSERT_TRUE(module.Send("\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n"));
  auto first = owner.NextConsoleReply(3s);
  auto second = owner.NextConsoleReply(3s);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->m_strResponse, L"\r\nHW 1.0\r\n\r\nOK\r\n");
  EXPECT_EQ(second->m_strResponse, L"\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n");
}

TEST_F(EngineModuleHabitsTest, ALateAnswerIsNotTheNextCommandsReply) {
  // The second command goes out as soon as the first has timed out; the
  // first one's answer comes after that, just ahead of the second one's.
  Send(L"AT+CFSN?");
  Send(L"AT+CGMI?");
  EXPECT_EQ(module.Receive(10), "AT+CFSN?\r\n");
  EXPECT_EQ(module.Receive(10, 4s), "AT+CGMI?\r\n");
  Sleep(200);
  ASSERT_TRUE(module.Send("\r\n+CFSN: \"late\"\r\n\r\nOK\r\n"));
  Sleep(50);
  ASSERT_TRUE(module.Send("\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n"));
  auto reply = owner.NextConsoleReply(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strResponse, L"\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n");
  EXPECT_FALSE(owner.NextConsoleReply(300ms)) << "the timed-out command has no reply";
}

TEST_F(EngineModuleHabitsTest, AnUnsolicitedLineCutByAReadIsJudgedWhole) {
  // The line's head comes right after a final result line, its tail a
  // moment later: the next command waits for the line's end.
  Send(L"AT+CGMI?");
  Send(L"AT+CSQ");
  EXPECT_EQ(module.Receive(10), "AT+CGMI?\r\n");
  ASSERT_TRUE(module.Send("\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n\r\n+QIN"));
  Sleep(60);
  ASSERT_TRUE(module.Send("D: \"csq\",21,99\r\n"));
  EXPECT_EQ(module.Receive(8), "AT+CSQ\r\n");
  ASSERT_TRUE(module.Send("\r\n+CSQ: 20,99\r\n\r\nOK\r\n"));
  auto first = owner.NextConsoleReply(3s);
  auto second = owner.NextConsoleReply(3s);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->m_strResponse, L"\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n");
  EXPECT_EQ(second->m_strResponse, L"\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
}

// A timed-out command's answer that comes on: the next command's reply is
// its own, whatever the late answer looks like.
struct LateAnswerCase {
  const char* name;
  // What the module does after the timed-out ATI9 came, up to the moment
  // the test looks for the next command.
  std::function<void(serial_test::PtyPort&)> afterFirst;
  // Sent in one write ahead of the next command's own reply.
  std::string withNext;
};

void PrintTo(const LateAnswerCase& c, std::ostream* os) { *os << c.name; }

class EngineLateAnswerTest : public EngineModuleHabitsTest, public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(EngineLateAnswerTest, TheNextCommandGetsItsOwnReply) {
  const LateAnswerCase& c = GetParam();
  Send(L"ATI9");
  Send(L"AT+CGMI?");
  ASSERT_EQ(module.Receive(6), "ATI9\r\n");
  c.afterFirst(module);
  ASSERT_EQ(module.Receive(10, 7s), "AT+CGMI?\r\n");
  ASSERT_TRUE(module.Send(c.withNext + "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n"));
  // The timed-out command may have delivered what came in time.
  std::optional<CAtRequestItem> reply;
  do reply = owner.NextConsoleReply(4s);
  while (reply && reply->m_strCommand.Find(L"ATI9") == 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strResponse, L"\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n");
  EXPECT_FALSE(owner.NextConsoleReply(300ms));
}

INSTANTIATE_TEST_SUITE_P(
    Habits, EngineLateAnswerTest,
    ::testing::Values(
        LateAnswerCase{"AFinalLineAfterTheTimeOut",
                       [](serial_test::PtyPort& m) {
                         ASSERT_TRUE(m.Send("\r\nHW 1.0\r\n"));
                         Sleep(3200);
                         ASSERT_TRUE(m.Send("\r\nOK\r\n"));
                       },
                       ""},
        LateAnswerCase{"AReplyStillStreamingAtTheTimeOut",
                       [](serial_test::PtyPort& m) {
                         ASSERT_TRUE(m.Send("\r\nHW 1.0\r\n"));
                         for (int i = 1; i <= 16; ++i) {
                           Sleep(250);
                           ASSERT_TRUE(m.Send("part " + std::to_string(i) + "\r\n"));
                         }
                         ASSERT_TRUE(m.Send("\r\nOK\r\n"));
                       },
                       ""},
        // Nothing until the next command went out, then both answers at once.
        LateAnswerCase{"TwoRepliesInOneWrite", [](serial_test::PtyPort&) {}, "\r\nHW 1.0\r\n\r\nOK\r\n"}),
    [](const ::testing::TestParamInfo<LateAnswerCase>& info) { return std::string(info.param.name); });

TEST_F(EngineModuleHabitsTest, TheFourthSendFailureInARowEndsTheConnection) {
  const auto good = root.path() / "C" / "good.bin";
  std::filesystem::create_directories(good.parent_path());
  std::ofstream(good) << "data";
  // A file that cannot be opened fails the send after the prompt; a success
  // in between starts the count again.
  const struct {
    bool fails;
    bool lost;
  } steps[] = {{true, false}, {true, false}, {true, false}, {false, false},
               {true, false}, {true, false}, {true, false}, {true, true}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    Send(L"AT+ESTORE=4", steps[i].fails ? L"C:\\missing.bin" : L"C:\\good.bin");
    ASSERT_EQ(module.Receive(13), "AT+ESTORE=4\r\n") << "step " << i;
    ASSERT_TRUE(module.Send("\r\n> "));
    if (!steps[i].fails) {
      EXPECT_EQ(module.Receive(4), "data");
    }
    Sleep(100);  // the prompt and the verdict in chunks of their own
    if (steps[i].lost) {
      EXPECT_TRUE(owner.WaitTransportLost(kTransportLostAtPort, 2s)) << "step " << i;
      EXPECT_FALSE(run.engine().AtPort().IsOpen());
      break;
    }
    ASSERT_TRUE(module.Send(steps[i].fails ? "\r\nERROR\r\n" : "\r\nOK\r\n"));
    ASSERT_TRUE(owner.NextConsoleReply(3s)) << "step " << i;
    EXPECT_EQ(owner.LostCount(), 0u) << "step " << i;
    EXPECT_TRUE(run.engine().AtPort().IsOpen()) << "step " << i;
  }
}

TEST_F(EngineModuleHabitsTest, AStopEndsAFileSendUnderWay) {
  // A module that takes the file slowly: 8 KiB every 50 ms, some 25 s for
  // the whole file.
  const std::string content(4 * 1024 * 1024, 'f');
  const auto path = root.path() / "C" / "big.bin";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  Send(L"AT+ESTORE=4194304", L"C:\\big.bin");
  ASSERT_EQ(module.Receive(19), "AT+ESTORE=4194304\r\n");
  ASSERT_TRUE(module.Send("\r\n> "));
  std::atomic<bool> reading{true};
  std::size_t taken = 0;
  std::thread slowReader([&] {
    while (reading.load()) {
      taken += module.Receive(8192, 50ms).size();
      Sleep(50);
    }
  });
  Sleep(500);
  const auto start = Clock::now();
  const bool stopped = run.Stop(4s);
  const auto took = Clock::now() - start;
  reading.store(false);
  slowReader.join();
  EXPECT_TRUE(stopped);
  EXPECT_LT(took, 3s);
  EXPECT_LT(taken, content.size() / 2);
}

}  // namespace
