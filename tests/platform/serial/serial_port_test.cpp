// CSerialPort against a pty of the test's own: received chunks, queued
// writes, hang-up, closing, refused opens and a receiver that cannot take
// messages.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pty_port.h"
#include "serial/SerialPort.h"
#include "serial/serial_messages.h"
#include "support/host_root.h"
#include "thread_messages.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace {

using namespace serial_test;
using namespace std::chrono_literals;

constexpr UINT kCom = 7;

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.ok());
    ASSERT_TRUE(AddRow(PortRow(kCom, module.tty())));
  }

  void TearDown() override {
    port.ClosePort();
    JoinReader();
  }

  bool Open(CSerialPort& p, UINT writeBuffer = 1024, DWORD receiver = GetCurrentThreadId()) {
    return p.InitPortEX(receiver, kCom, 115200, 'N', 8, 1, EV_RXCHAR | EV_RXFLAG | EV_CTS, writeBuffer, 1000, 1000,
                        1000, 1000, 1000) != FALSE;
  }

  bool StartReader() {
    port.m_hThread = CreateThread(nullptr, 0, CSerialPort::CommThreadEX, &port, 0, nullptr);
    return port.m_hThread != nullptr;
  }

  bool OpenAndRead(UINT writeBuffer = 1024, DWORD receiver = GetCurrentThreadId()) {
    return Open(port, writeBuffer, receiver) && StartReader();
  }

  // The reader has ended (or there is none).
  bool JoinReader() {
    if (!port.m_hThread) return true;
    const bool ended = WaitForSingleObject(port.m_hThread, 3000) == WAIT_OBJECT_0;
    CloseHandle(port.m_hThread);
    port.m_hThread = nullptr;
    return ended;
  }

  testing_support::ScopedHostRoot root;
  PtyPort module;
  CSerialPort port;
};

TEST_F(SerialPortTest, ChunkCarriesItsBytesCountPortAndTerminator) {
  ASSERT_TRUE(OpenAndRead());
  EXPECT_TRUE(port.IsOpen());
  const std::string sent("\r\nOK\0x\r\n", 8);  // a zero byte inside is data like any other
  ASSERT_TRUE(module.Send(sent));
  const Received r = GatherUntil(kCom, std::string_view("x\r\n"), 2s);
  EXPECT_EQ(r.data, sent);
  EXPECT_EQ(r.badChunks, 0);
  EXPECT_EQ(r.errors, 0);
}

TEST_F(SerialPortTest, LongInputArrivesCompleteInBoundedChunks) {
  ASSERT_TRUE(OpenAndRead());
  std::string sent;
  for (int i = 0; sent.size() < 120000; ++i) sent += "+LINE: " + std::to_string(i) + "\r\n";
  std::thread sender([&] { module.Send(sent, 5s); });
  const Received r =
      Gather(kCom, 5s, [&](const Received& got) { return got.data.size() >= sent.size() || got.errors > 0; });
  sender.join();
  EXPECT_EQ(r.data, sent);
  EXPECT_EQ(r.badChunks, 0);
  EXPECT_GT(r.counts.size(), 1u);
}

TEST_F(SerialPortTest, WritesFromSeveralThreadsKeepTheirOrderAndNeverBlock) {
  ASSERT_TRUE(OpenAndRead(16));  // small pieces: many writes per command
  // More than the pty holds while nobody reads: WriteToPort must queue it.
  constexpr int kPerThread = 400;
  auto writer = [&](char tag) {
    for (int i = 0; i < kPerThread; ++i) {
      const std::string cmd = std::string(1, tag) + std::to_string(i) + std::string(100, '.') + "\r";
      port.WriteToPort(cmd.data(), static_cast<int>(cmd.size()));
    }
  };
  const auto start = Clock::now();
  std::thread a(writer, 'A'), b(writer, 'B');
  a.join();
  b.join();
  EXPECT_LT(Clock::now() - start, 1s) << "WriteToPort waited for the tty";

  std::size_t total = 0;
  for (int i = 0; i < kPerThread; ++i) total += 2 * (1 + std::to_string(i).size() + 100 + 1);
  const std::string got = module.Receive(total, 5s);
  ASSERT_EQ(got.size(), total);
  // Each thread's commands arrive whole and in its order.
  for (char tag : {'A', 'B'}) {
    int next = 0;
    for (std::size_t pos = 0; (pos = got.find(tag, pos)) != std::string::npos; ++pos) {
      const std::string expect = std::string(1, tag) + std::to_string(next) + std::string(100, '.') + "\r";
      ASSERT_EQ(got.compare(pos, expect.size(), expect), 0) << "at " << pos;
      ++next;
    }
    EXPECT_EQ(next, kPerThread);
  }
}

TEST_F(SerialPortTest, PendingBytesAreBoundedAndAFullQueueFailsTheWriteAfterItsWait) {
  ASSERT_TRUE(OpenAndRead());
  // Nobody reads the module's end: the pty fills, then the port's queue.
  const std::string piece(1024, 'p');
  std::size_t queued = 0;
  Clock::time_point failedAt{};
  const auto start = Clock::now();
  while (queued < 8 * CSerialPort::kMaxPendingBytes) {
    if (!port.WriteToPort(piece.data(), static_cast<int>(piece.size()))) {
      failedAt = Clock::now();
      break;
    }
    queued += piece.size();
  }
  ASSERT_NE(failedAt, Clock::time_point{}) << "the queue took " << queued << " bytes";
  EXPECT_GE(failedAt - start, CSerialPort::kWriteRoomBound);
  EXPECT_LT(failedAt - start, CSerialPort::kWriteRoomBound + 2s);
  // Once the module reads again there is room at once.
  const std::string drained = module.Receive(queued, 5s);
  EXPECT_EQ(drained.size(), queued) << "what was queued still goes out";
  const auto again = Clock::now();
  EXPECT_TRUE(port.WriteToPort("AT\r", 3));
  EXPECT_LT(Clock::now() - again, 500ms);
}

TEST_F(SerialPortTest, ClosingHandsQueuedBytesToTheTtyFirst) {
  // With a reader and without one (the queue then waits for ClosePort).
  for (bool withReader : {true, false}) {
    ASSERT_TRUE(Open(port));
    if (withReader) {
      ASSERT_TRUE(StartReader());
    }
    const std::string last = "at+gtgpspower=0\n";
    port.WriteToPort(last.data(), static_cast<int>(last.size()));
    port.ClosePort();
    EXPECT_TRUE(JoinReader());
    EXPECT_EQ(module.Receive(last.size(), 2s), last) << (withReader ? "with reader" : "without reader");
  }
}

TEST_F(SerialPortTest, HangUpClosesThePortAndPostsOneError) {
  ASSERT_TRUE(OpenAndRead());
  module.HangUp();
  MSG msg{};
  ASSERT_TRUE(NextMessage(msg, 2s));
  EXPECT_EQ(msg.message, UM_SERIAL_ERROR);
  EXPECT_EQ(msg.lParam, static_cast<LPARAM>(kCom));
  EXPECT_FALSE(port.IsOpen()) << "the port is closed before the error is posted";
  EXPECT_EQ(port.m_hComm.load(), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(JoinReader());
  EXPECT_FALSE(NextMessage(msg, 200ms)) << "one error only";
  port.WriteToPort("AT\r", 3);  // ignored on a closed port
  port.ClosePort();
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, ClosePortIsHarmlessAndSilencesThePort) {
  CSerialPort never;
  never.ClosePort();
  never.ClosePort();
  EXPECT_FALSE(never.IsOpen());

  ASSERT_TRUE(OpenAndRead());
  port.ClosePort();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(JoinReader());
  port.ClosePort();
  module.Send("late\r\n");
  MSG msg{};
  EXPECT_FALSE(NextMessage(msg, 200ms)) << "nothing is posted after ClosePort";

  // A reader started on a closed port ends at once.
  ASSERT_TRUE(StartReader());
  EXPECT_TRUE(JoinReader());
}

TEST_F(SerialPortTest, ReopeningClosesFirstAndASecondOpenerIsRefused) {
  ASSERT_TRUE(Open(port));
  const HANDLE first = port.m_hComm.load();
  ASSERT_TRUE(Open(port)) << "InitPortEX on an open port closes it first";
  EXPECT_NE(port.m_hComm.load(), first);

  CSerialPort other;
  EXPECT_FALSE(Open(other));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(other.IsOpen());

  // The open port's handle takes the serial calls.
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port.m_hComm.load(), &dcb));
  EXPECT_EQ(dcb.BaudRate, 115200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  COMMTIMEOUTS t{};
  ASSERT_TRUE(GetCommTimeouts(port.m_hComm.load(), &t));
  EXPECT_EQ(t.ReadIntervalTimeout, 1000u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
}

// Closing waits for a running reader; by then the tty and its lock must be
// released, or opening the same port again at once is refused as in use.
TEST_F(SerialPortTest, APortIsOpenedAgainAtOnceAfterItsReaderEnds) {
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(OpenAndRead());
    ASSERT_TRUE(module.Send("x"));
    ASSERT_EQ(GatherUntil(kCom, "x", 2s).data, "x") << "the reader runs";
    const HANDLE reader = port.m_hThread;
    port.m_hThread = nullptr;
    const bool reopened = Open(port);
    const DWORD error = GetLastError();
    EXPECT_EQ(WaitForSingleObject(reader, 3000), WAIT_OBJECT_0);
    CloseHandle(reader);
    ASSERT_TRUE(reopened) << "error " << error;
  }
}

TEST_F(SerialPortTest, InitPortFailsWithoutAUsablePort) {
  ASSERT_TRUE(AddRow(PortRow(9, module.tty(), /*present=*/false)));
  // Rows naming something that is no tty: a file, a character device.
  ASSERT_TRUE(AddRow(PortRow(10, (root.path() / "Devices" / "devices.json").string())));
  ASSERT_TRUE(AddRow(PortRow(11, "/dev/null")));
  struct Case {
    UINT com;
    char parity;
    UINT dataBits, stopBits;
    DWORD error;
  } cases[] = {
      {3, 'N', 8, 1, ERROR_FILE_NOT_FOUND},  // no row
      {9, 'N', 8, 1, ERROR_FILE_NOT_FOUND},  // row not present
      {10, 'N', 8, 1, ERROR_FILE_NOT_FOUND},
      {11, 'N', 8, 1, ERROR_FILE_NOT_FOUND},
      {kCom, 'X', 8, 1, ERROR_INVALID_PARAMETER},
      {kCom, 'N', 9, 1, ERROR_INVALID_PARAMETER},
      {kCom, 'N', 8, 3, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    CSerialPort p;
    EXPECT_FALSE(p.InitPortEX(GetCurrentThreadId(), c.com, 115200, c.parity, c.dataBits, c.stopBits, EV_RXCHAR, 1024,
                              1000, 1000, 1000, 1000, 1000))
        << "COM" << c.com;
    EXPECT_EQ(GetLastError(), c.error) << "COM" << c.com;
    EXPECT_FALSE(p.IsOpen());
  }
  // Other framings open.
  CSerialPort even;
  EXPECT_TRUE(even.InitPortEX(GetCurrentThreadId(), kCom, 921600, 'E', 7, 2, EV_RXCHAR, 1024, 0, 0, 0, 0, 0));
  DCB dcb{};
  ASSERT_TRUE(GetCommState(even.m_hComm.load(), &dcb));
  EXPECT_EQ(dcb.BaudRate, 921600u);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
}

DWORD EndAtOnce(LPVOID) { return 0; }

TEST_F(SerialPortTest, ChunksForAReceiverThatIsGoneAreFreed) {
  DWORD gone = 0;
  HANDLE t = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, &gone);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  CloseHandle(t);

  ASSERT_TRUE(OpenAndRead(1024, gone));
  ASSERT_TRUE(module.Send("+CSQ: 20,99\r\n\r\nOK\r\n"));
  // The bytes reach the tty shortly; the reader has taken them once the input
  // queue is empty again. The leak checker tells whether the undelivered
  // chunk was freed.
  Sleep(100);
  COMSTAT st{};
  for (int i = 0; i < 200 && ClearCommError(port.m_hComm.load(), nullptr, &st) && st.cbInQue > 0; ++i) Sleep(5);
  EXPECT_EQ(st.cbInQue, 0u);
  port.ClosePort();
  EXPECT_TRUE(JoinReader());
}

TEST_F(SerialPortTest, FullReceiverQueueDropsAfterABriefBackOff) {
  ASSERT_TRUE(OpenAndRead());
  // Fill this thread's queue to its limit.
  int posted = 0;
  while (PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0)) ++posted;
  ASSERT_GT(posted, 0);
  ASSERT_TRUE(module.Send("dropped\r\n"));
  Sleep(100);
  const auto start = Clock::now();
  port.ClosePort();  // the reader stops backing off as soon as the port closes
  EXPECT_TRUE(JoinReader());
  EXPECT_LT(Clock::now() - start, 2s);

  MSG msg;
  int chunks = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == UM_SERIAL_RXSTR) {
      ++chunks;
      ReleaseSerialRx(msg.wParam, msg.lParam);
    }
  }
  EXPECT_EQ(chunks, 0);
}

}  // namespace
