// The COM AT worker against a port the test plays the module on: a file sent
// after the ">" prompt, a reply whose value holds "OK" arriving in pieces,
// the MBIM-only device-mode query, the transport switch, and a stop while
// the worker waits for a prompt.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pty_engine_test.h"

namespace {

using namespace app_test;

class EnginePtyTest : public PtyEngineTest<21> {};

TEST_F(EnginePtyTest, AFileFollowsThePromptInPiecesAndTheReplyComesBack) {
  std::string content;
  for (int i = 0; i < 2600; ++i) content += static_cast<char>('a' + i % 26);
  const auto path = root.path() / "C" / "upload.bin";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;

  Send(L"AT+ESTORE=2600", L"C:\\upload.bin");
  EXPECT_EQ(module.Receive(16), "AT+ESTORE=2600\r\n");
  ASSERT_TRUE(module.Send("\r\n> "));
  EXPECT_EQ(module.Receive(content.size()), content);
  ASSERT_TRUE(module.Send("\r\nOK\r\n"));

  auto reply = owner.NextConsoleReply(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strResponse, L"\r\nOK\r\n") << "what came with the prompt is not kept";
}

TEST_F(EnginePtyTest, OkInsideAValueDoesNotEndTheGathering) {
  Send(L"AT+CGMR?");
  EXPECT_EQ(module.Receive(10), "AT+CGMR?\r\n");
  ASSERT_TRUE(module.Send("\r\n+CGMR: \"BOOK_OK_ok\"\r\n"));
  Sleep(150);  // a second chunk
  ASSERT_TRUE(module.Send("\r\nOK\r\n"));
  auto reply = owner.NextConsoleReply(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strResponse, L"\r\n+CGMR: \"BOOK_OK_ok\"\r\n\r\nOK\r\n");
}

TEST_F(EnginePtyTest, TheDeviceModeQueryIsNotSentOverCom) {
  Send(L"####");
  Send(L"AT");
  EXPECT_EQ(module.Receive(64, 500ms), "AT\r\n");
  ASSERT_TRUE(module.Send("\r\nOK\r\n"));
  auto reply = owner.NextConsoleReply(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strCommand, L"AT\r\n\r\n");
}

TEST_F(EnginePtyTest, SwitchingTheTransportClearsTheQueuesAndIdlesTheWorker) {
  ComThread_Process& engine = run.engine();
  EXPECT_EQ(engine.SetTransport(ComThread_Process::kTransportCom, false), 1);
  EXPECT_TRUE(engine.IsComIdle());
  EXPECT_TRUE(engine.IsMbimIdle());
  CAtRequestItem item;
  item.m_strCommand = L"AT";
  engine.ComResultQueue().Push(item, 0);
  engine.MbimResultQueue().Push(item, 0);
  // The worker sees the idle flag at its next pass (the flag is not a lock:
  // a pass already under way may still take one item).
  Sleep(300);
  Send(L"AT+CSQ");
  // Idle: nothing is sent.
  EXPECT_EQ(module.Receive(64, 700ms), "");
  EXPECT_EQ(engine.SetTransport(ComThread_Process::kTransportMbim, false), 1);
  EXPECT_EQ(engine.MainAtQueue().GetCount(), 0);
  EXPECT_EQ(engine.MbimResultQueue().GetCount(), 0);

  // Active again: the next command goes out at once.
  engine.SetTransport(ComThread_Process::kTransportCom, true);
  Send(L"AT");
  EXPECT_EQ(module.Receive(4, 500ms), "AT\r\n");
}

TEST_F(EnginePtyTest, AStopEndsAWaitForThePromptAtOnce) {
  const auto path = root.path() / "C" / "never.bin";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "data";
  Send(L"AT+ESTORE=4", L"C:\\never.bin");
  EXPECT_EQ(module.Receive(13), "AT+ESTORE=4\r\n");
  const auto start = Clock::now();
  ASSERT_TRUE(run.Stop(2s));
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_EQ(module.Receive(64, 200ms), "") << "the file is not sent without the prompt";
}

}  // namespace
