// ReadFile and WriteFile on a COM port follow its COMMTIMEOUTS; a hang-up or
// PurgeComm ends a read that would otherwise wait.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "pty_port.h"
#include "support/host_root.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/systime.h"

namespace {

using namespace serial_test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Measures how long reads and writes on a COM port last and what they deliver. The fixture
// registers the tty of a PtyPort as COM7 and opens it, so the test plays the device through module
// while the code under test sees port. SetTimeouts comes before the transfer it governs, and Read
// packs outcome, error, bytes and duration into a ReadResult. Calls that could block without limit
// run on a second thread, with the purge or hang-up coming from the first.
struct ReadResult {
  bool ok = false;
  DWORD error = 0;
  std::string data;
  milliseconds took{0};
};

class CommReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.ok());
    ASSERT_TRUE(AddRow(PortRow(7, module.tty())));
    port = CreateFileW(L"\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  }
  void TearDown() override { CloseHandle(port); }

  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant, DWORD writeConstant = 0) {
    // The fourth field, the write multiplier, stays 0, so a write's limit is the constant alone,
    // whatever its size.
    COMMTIMEOUTS t{interval, multiplier, constant, 0, writeConstant};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
  }

  ReadResult Read(DWORD size) {
    ReadResult r;
    std::string buf(size, '\0');
    DWORD got = 0;
    const auto start = Clock::now();
    r.ok = ReadFile(port, buf.data(), size, &got, nullptr) != FALSE;
    // The error is taken right after the failed call, before another call can replace it.
    r.error = r.ok ? 0 : GetLastError();
    r.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    r.data = buf.substr(0, got);
    return r;
  }

  // Waits until the port's input queue holds `bytes`.
  void AwaitQueued(DWORD bytes) {
    COMSTAT st{};
    // Sent bytes reach the queue with a delay, so this polls for up to 400 × 5 ms, about two
    // seconds. For 0 bytes the loop ends at its first check.
    for (int i = 0; i < 400 && ClearCommError(port, nullptr, &st) && st.cbInQue < bytes; ++i) Sleep(5);
    ASSERT_GE(st.cbInQue, bytes);
  }

  testing_support::ScopedHostRoot root;
  PtyPort module;
  HANDLE port = INVALID_HANDLE_VALUE;
};

TEST_F(CommReadTest, TotalTimeoutsBoundAReadThatGetsTooLittle) {
  // Lower bounds sit 10 ms under the expected wait and upper bounds leave room for a slow machine.
  // With multiplier 20 and 10 bytes asked the limit is 20 × 10 = 200 ms, hence at least 190 ms,
  // although one byte is already there.
  struct Case {
    DWORD interval, multiplier, constant, size;
    const char* waiting;
    milliseconds atLeast, atMost;
  } cases[] = {
      // Return at once with what waits, also with nothing.
      {MAXDWORD, 0, 0, 100, "", 0ms, 100ms},
      {MAXDWORD, 0, 0, 100, "abc", 0ms, 100ms},
      // The constant alone, and the multiplier counted per byte asked.
      {0, 0, 150, 10, "", 140ms, 700ms},
      {0, 0, 150, 10, "ab", 140ms, 700ms},
      {0, 20, 0, 10, "a", 190ms, 800ms},
      // Wait for the first byte up to the constant; return what waits.
      {MAXDWORD, MAXDWORD, 150, 100, "", 140ms, 700ms},
      {MAXDWORD, MAXDWORD, 1500, 100, "xyz", 0ms, 500ms},
      // A full buffer ends the read before any time-out.
      {0, 0, 2000, 2, "abcd", 0ms, 500ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.interval << "/" << c.multiplier << "/" << c.constant << " '" << c.waiting
                                    << "'");
    // Drops what an earlier case left unread; otherwise AwaitQueued would count old bytes and Read
    // would return them.
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
    SetTimeouts(c.interval, c.multiplier, c.constant);
    const std::string waiting = c.waiting;
    ASSERT_TRUE(module.Send(waiting));
    AwaitQueued(static_cast<DWORD>(waiting.size()));
    const ReadResult r = Read(c.size);
    EXPECT_TRUE(r.ok) << r.error;
    // When more waits than was asked for, only the first size bytes come back: "ab" of "abcd" for
    // size 2.
    EXPECT_EQ(r.data, waiting.substr(0, c.size));
    EXPECT_GE(r.took, c.atLeast);
    EXPECT_LE(r.took, c.atMost);
  }
}

TEST_F(CommReadTest, IntervalTimeoutEndsAReadAfterAGap) {
  SetTimeouts(200, 0, 0);  // no total limit: only the gap ends the read
  std::thread sender([&] {
    Sleep(150);
    module.Send("ab");
    Sleep(20);
    module.Send("cd");
    Sleep(800);
    module.Send("ef");
  });
  const ReadResult first = Read(100);
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.data, "abcd") << "the read waits for the first byte, then takes bytes closer than the interval";
  // The first byte comes at about 150 ms, the last at 170 ms, and the 200 ms gap then ends the
  // read near 370 ms. The wait before the first byte does not count as a gap, and "ef", due near
  // 970 ms, is left for the second read.
  EXPECT_GE(first.took, 340ms);
  EXPECT_LT(first.took, 900ms);
  const ReadResult second = Read(100);
  sender.join();
  EXPECT_EQ(second.data, "ef");
}

TEST_F(CommReadTest, HangUpAndPurgeEndAReadWithoutTimeouts) {
  SetTimeouts(0, 0, 0);  // the read would wait for 10 bytes forever
  auto purged = std::async(std::launch::async, [&] { return Read(10); });
  // Gives the other thread time to enter ReadFile, since the abort is meant for a read already
  // waiting.
  Sleep(100);
  ASSERT_TRUE(PurgeComm(port, PURGE_RXABORT));
  ASSERT_EQ(purged.wait_for(2s), std::future_status::ready);
  const ReadResult aborted = purged.get();
  EXPECT_FALSE(aborted.ok);
  EXPECT_EQ(aborted.error, ERROR_OPERATION_ABORTED);

  auto lost = std::async(std::launch::async, [&] { return Read(10); });
  Sleep(50);
  module.Send("12");
  Sleep(50);
  module.HangUp();
  ASSERT_EQ(lost.wait_for(2s), std::future_status::ready);
  const ReadResult partial = lost.get();
  EXPECT_TRUE(partial.ok) << "bytes got before the hang-up are delivered";
  EXPECT_EQ(partial.data, "12");
  // The loss is reported only once the received bytes have been handed over: the read that got
  // "12" succeeds, and this one fails.
  const ReadResult after = Read(10);
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(after.error, ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(CommReadTest, WriteTimeoutEndsAWriteTheTtyCannotTake) {
  // The read values make reads return at once; the 200 ms write constant is what this test is
  // about.
  SetTimeouts(MAXDWORD, 0, 0, /*writeConstant=*/200);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(port, "AT\r", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(module.Receive(3), "AT\r");

  // Nobody reads the module's end: the tty fills and the write times out.
  const std::string big(1 << 20, 'x');
  const auto start = Clock::now();
  ASSERT_TRUE(WriteFile(port, big.data(), static_cast<DWORD>(big.size()), &written, nullptr))
      << "a write time-out is a success with fewer bytes";
  const auto took = Clock::now() - start;
  // Some bytes fit into the tty before it fills, so written falls strictly between 0 and
  // 1,048,576. Callers must look at the count, because the return value alone does not show a
  // short write.
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());
  EXPECT_GE(took, 190ms);
  EXPECT_LT(took, 1s);

  module.HangUp();
  EXPECT_FALSE(WriteFile(port, "AT\r", 3, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

}  // namespace
