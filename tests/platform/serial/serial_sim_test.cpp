// CSerialPort against the simulated module's AT port: a command and its
// reply, a reply in chunks, a silent module and a port dropped mid-reply.
#include <gtest/gtest.h>

#include <string>

#include "serial/SerialPort.h"
#include "serial/serial_messages.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "thread_messages.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace {

using namespace serial_test;
using namespace std::chrono_literals;

// Runs CSerialPort against a simulated module and checks the thread messages its reader posts.
// SetUp looks up the simulator's COM number and opens the port with the test thread as receiver; a
// reader thread then posts chunks and errors, which the Gather helpers collect. Tests steer the
// simulator through Order and expect "ok" before relying on the new behaviour. Close must run
// before another Open, which overwrites the reader's handle.
class SerialSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com = static_cast<UINT>(simulator.port("AT").comNumber);
    ASSERT_TRUE(Open()) << GetLastError();
  }
  void TearDown() override { Close(); }

  bool Open() {
    if (!port.InitPortEX(GetCurrentThreadId(), com, 115200, 'N', 8, 1, EV_RXCHAR | EV_RXFLAG | EV_CTS, 1024, 1000,
                         1000, 1000, 1000, 1000))
      return false;
    port.m_hThread = CreateThread(nullptr, 0, CSerialPort::CommThreadEX, &port, 0, nullptr);
    return port.m_hThread != nullptr;
  }

  // Closing the port comes first because that is what ends the reader; the wait would otherwise
  // run out. A second call finds no thread handle and returns, so TearDown can follow a test that
  // closed the port itself.
  void Close() {
    port.ClosePort();
    if (!port.m_hThread) return;
    EXPECT_EQ(WaitForSingleObject(port.m_hThread, 3000), WAIT_OBJECT_0);
    CloseHandle(port.m_hThread);
    port.m_hThread = nullptr;
  }

  // Stops at a final OK or ERROR line or at a port error; when the bound passes, whatever came so
  // far is returned.
  Received Command(const std::string& command, std::chrono::milliseconds bound = 3s) {
    port.WriteToPort(command.data(), static_cast<int>(command.size()));
    return Gather(com, bound, [](const Received& r) {
      return r.errors > 0 || r.data.ends_with("OK\r\n") || r.data.ends_with("ERROR\r\n");
    });
  }

  // Members are destroyed in reverse order, so the port goes before the simulator and the host
  // root last.
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  CSerialPort port;
  UINT com = 0;
};

TEST_F(SerialSimTest, CommandGetsItsReply) {
  const Received r = Command("AT\r\n");
  // The echo is "AT\r" without the sent line feed; "\r\nOK\r\n" follows it.
  EXPECT_EQ(r.data, "AT\r\r\nOK\r\n");
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.badChunks, 0);
  // ATE0 is itself still echoed; only later commands come back without an echo.
  EXPECT_EQ(Command("ATE0\r\n").data, "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(Command("AT+CGMM?\r\n").data, "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n");
}

TEST_F(SerialSimTest, ReplyInChunksArrivesWholeAsSeveralMessages) {
  ASSERT_EQ(Command("ATE0\r\n").errors, 0);
  ASSERT_EQ(simulator.Order("chunks at 3"), "ok");
  const Received r = Command("AT+CGMM?\r\n");
  EXPECT_EQ(r.data, "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n");
  EXPECT_GE(r.counts.size(), 2u);
  EXPECT_EQ(r.badChunks, 0);
}

TEST_F(SerialSimTest, SilentModuleSendsNothingAndThePortStaysOpen) {
  ASSERT_EQ(Command("ATE0\r\n").errors, 0);
  ASSERT_EQ(simulator.Order("silent at on"), "ok");
  port.WriteToPort("AT+CGMI?\r\n", 10);
  const Received r = GatherFor(com, 500ms);
  EXPECT_EQ(r.data, "");
  EXPECT_EQ(r.errors, 0);
  EXPECT_TRUE(port.IsOpen());
  ASSERT_EQ(simulator.Order("silent at off"), "ok");
  // The exact match also shows that no late answer to AT+CGMI? turns up.
  EXPECT_EQ(Command("AT\r\n").data, "\r\nOK\r\n");
}

TEST_F(SerialSimTest, PortDroppedMidReplyReportsAnErrorAndCanBeOpenedAgain) {
  ASSERT_EQ(simulator.Order("delay at 2000"), "ok");
  port.WriteToPort("AT+CGMM?\r\n", 10);
  // The echo comes at once; the reply is still held back when the port goes.
  const Received echo = GatherUntil(com, "AT+CGMM?\r", 2s);
  EXPECT_EQ(echo.data, "AT+CGMM?\r");
  ASSERT_EQ(simulator.Order("drop at"), "ok");
  const Received r = Gather(com, 3s, [](const Received& got) { return got.errors > 0; });
  EXPECT_EQ(r.errors, 1);
  EXPECT_EQ(r.data, "");
  EXPECT_FALSE(port.IsOpen());
  Close();

  ASSERT_EQ(simulator.Order("restore at"), "ok");
  ASSERT_TRUE(Open()) << GetLastError();
  EXPECT_EQ(Command("AT\r\n").data, "AT\r\r\nOK\r\n");
}

}  // namespace
