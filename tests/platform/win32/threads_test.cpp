/*
 * Checks that the win32 layer starts, suspends and ends threads as expected, and that each
 * thread's message queue keeps order, filters, wakes waits and has a limit. Messages are posted by
 * thread id, while completion and results come back through the thread handle and its exit code.
 * Data a worker fills in is read only after a wait on its handle has succeeded. Tests that use the
 * test thread's own queue drain it first, because that queue outlives a single test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace {

constexpr UINT kMsgData = WM_USER + 1;
constexpr UINT kMsgStop = WM_USER + 2;

// Filled by Collector on its own thread without a lock; the test must not read it before that
// thread has ended.
struct Received {
  std::vector<std::pair<WPARAM, LPARAM>> items;
};

// A worker that reads its queue until told to stop.
DWORD Collector(LPVOID p) {
  auto* out = static_cast<Received*>(p);
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error, so the comparison ends the loop on both.
  // Exit code 7 therefore proves that the stop message was what ended the worker.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == kMsgStop) return 7;
    if (msg.message == kMsgData) out->items.emplace_back(msg.wParam, msg.lParam);
  }
  return 0;
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResumeAndReportsItsExitCode) {
  // Static because a lambda without captures is needed to convert to a thread function. It is
  // reset below since it keeps its value if the test runs again in the same process.
  static std::atomic<bool> ran;
  ran = false;
  DWORD tid = 0;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        ran = true;
        return 42;
      },
      nullptr, CREATE_SUSPENDED, &tid);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_EQ(GetThreadId(t), tid);
  // Time for a thread that wrongly ignored CREATE_SUSPENDED to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(ran.load());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The return value is the suspend count before the call: 1 means this single resume lets the
  // thread run.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(t);
}

TEST(ThreadMessages, ArriveInOrderWithTheirParameters) {
  Received got;
  DWORD tid = 0;
  HANDLE t = CreateThread(nullptr, 0, Collector, &got, 0, &tid);
  // The queue exists from creation, so posting at once cannot be lost.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostThreadMessageW(tid, kMsgData, i, -i));
  // Posted last, so an ordered queue hands over the 100 data messages before the worker sees it.
  ASSERT_TRUE(PostThreadMessageW(tid, kMsgStop, 0, 0));
  ASSERT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 7u);
  ASSERT_EQ(got.items.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(got.items[i].first, static_cast<WPARAM>(i));
    // Negative values check that LPARAM keeps its sign on the way through the queue.
    EXPECT_EQ(got.items[i].second, -i);
  }
  CloseHandle(t);

  // The thread is gone: posting to it fails.
  EXPECT_FALSE(PostThreadMessageW(tid, kMsgData, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST(ThreadMessages, PeekFiltersByRangeAndKeepsWhatItDoesNotRemove) {
  const DWORD me = GetCurrentThreadId();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  PostThreadMessageW(me, WM_USER + 10, 1, 0);
  PostThreadMessageW(me, WM_USER + 20, 2, 0);

  // The range skips the older WM_USER + 10. PM_NOREMOVE leaves the match queued, so the next call
  // finds the same message again.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 20, WM_USER + 30, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 20, WM_USER + 30, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 10);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  PostQuitMessage(3);
  // WM_QUIT makes GetMessageW return FALSE, with the code given to PostQuitMessage in wParam.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST(ThreadMessages, WaitsWakeOnPostAndTimeOutOtherwise) {
  const DWORD me = GetCurrentThreadId();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);

  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessageW(me, kMsgData, 5, 0);
  });
  auto start = std::chrono::steady_clock::now();
  // With one handle, index 1 (the handle count) means that a message arrived. The time check below
  // shows that the post ended the wait early.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 2000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  poster.join();
  // The wait only reports the message; it must still be taken from the queue, or it would end the
  // next wait too.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);

  SetEvent(ev);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(ev);
}

TEST(ThreadMessages, AFullQueueRefusesFurtherPosts) {
  DWORD tid = 0;
  // Keeps the worker from reading until the queue has been filled.
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID g) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(g), 5000);
        MSG m;
        DWORD n = 0;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ++n;
        return n;
      },
      gate, 0, &tid);
  // Counts the successful posts; the cap of 20000 ends the loop even if no post is ever refused.
  int accepted = 0;
  while (PostThreadMessageW(tid, kMsgData, 0, 0) && accepted < 20000) ++accepted;
  EXPECT_EQ(accepted, 10000);
  SetEvent(gate);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  DWORD drained = 0;
  GetExitCodeThread(t, &drained);
  // A refused post leaves nothing behind, so the worker drains exactly as many as were accepted.
  EXPECT_EQ(drained, 10000u);
  CloseHandle(t);
  CloseHandle(gate);
}

}  // namespace
