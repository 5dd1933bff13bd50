/*
 * Runs the win32 layer's events, waits, mutexes, semaphores, critical sections, interlocked calls
 * and clock against real threads. Each test creates its own objects and drives them from the test
 * thread, with helper threads as the competing waiters or owners. A wait of 0 polls an object's
 * state, while a longer bounded wait turns a missing wake-up into a failed check rather than a
 * hang. Successful waits can consume state (an auto-reset signal, a semaphore count), so the order
 * of the calls within a test matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace {

using Ms = std::chrono::milliseconds;

long long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - since).count();
}

TEST(Events, AutoResetReleasesOneWaiterManualResetReleasesAll) {
  for (bool manual : {false, true}) {
    HANDLE ev = CreateEventW(nullptr, manual, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back([&] {
        // The 400 ms bound lets the two waiters that an auto-reset event leaves behind give up, so
        // the joins below return.
        if (WaitForSingleObject(ev, 400) == WAIT_OBJECT_0) ++woken;
      });
    // Gives the waiters time to block first. A late one still gets the right result: a manual
    // event stays set, and an auto-reset signal is gone once one waiter took it.
    std::this_thread::sleep_for(Ms(50));
    SetEvent(ev);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), manual ? 3 : 1) << (manual ? "manual" : "auto");
    EXPECT_EQ(WaitForSingleObject(ev, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    CloseHandle(ev);
  }
}

TEST(Waits, TimeOutAfterTheGivenTimeAndReportTheFirstSignaledIndex) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {a, b};

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 80), WAIT_TIMEOUT);
  // The 5 ms of slack allow for rounding and for the two clocks differing, since ElapsedMs
  // truncates to whole milliseconds.
  EXPECT_GE(ElapsedMs(start), 75);
  EXPECT_LT(ElapsedMs(start), 400);

  SetEvent(b);
  // Only b is set, hence index 1. Being manual-reset, b stays set after this wait, so the wait for
  // both that follows times out on a alone.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), WAIT_TIMEOUT);
  std::thread later([&] {
    std::this_thread::sleep_for(Ms(30));
    SetEvent(a);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 2000), WAIT_OBJECT_0);
  later.join();
  // With both set, the lowest index is reported.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);

  CloseHandle(a);
  CloseHandle(b);
}

TEST(Handles, BadOrClosedHandlesFailCleanly) {
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(ev));
  EXPECT_FALSE(CloseHandle(ev));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The stale handle value is used again on purpose: a wait must return WAIT_FAILED at once
  // instead of timing out.
  EXPECT_EQ(WaitForSingleObject(ev, 10), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(ev));
  HANDLE none[1] = {nullptr};
  EXPECT_EQ(WaitForMultipleObjects(0, none, FALSE, 0), WAIT_FAILED);
}

TEST(Events, NamedEventsAreSharedWithinTheProcess) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, L"Local\\kt590-test");
  // The last error is the only sign of whether the name was new, so it is read before another call
  // can change it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, L"Local\\kt590-test");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE c = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"Local\\kt590-test");
  ASSERT_NE(c, nullptr);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
  // The name lasts as long as a handle to it is open; after the third close it can no longer be
  // opened.
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"Local\\kt590-test"), nullptr);
}

TEST(Mutexes, AreRecursiveExclusiveAndAbandonedWithTheirOwner) {
  // Created already owned, so the wait below makes it two acquisitions: two releases succeed and
  // the third fails.
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));

  // An owner that ends without releasing leaves the mutex abandoned.
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }, m, 0, nullptr);
  // Once the thread handle is signaled, the thread has ended while it still owned the mutex.
  ASSERT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  // An abandoned wait still grants ownership, which is why the release after it succeeds.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(t);
  CloseHandle(m);
}

TEST(Semaphores, CountAndLimit) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // The wait took the count from 1 to 0, so adding 2 reaches the limit of 2 and reports 0 as the
  // previous count. One more would make 3 and is refused.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  CloseHandle(s);
}

TEST(CriticalSections, AreRecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
  other.join();
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);

  long counter = 0;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) {
        EnterCriticalSection(&cs);
        // A plain long on purpose: the total reaches 4 * 1000 only if the section keeps the
        // increments apart.
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 4000);
  DeleteCriticalSection(&cs);
}

// Increment and decrement return the new value, the exchange calls the old one. At the end 9 + 3
// returns 9 and leaves 12, which the decrement turns into 11.
TEST(Interlocked, ReturnValuesFollowWindows) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedExchange(&v, 1), 6);
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 2), 1);  // no swap: returns the old value
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 1), 1);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(InterlockedDecrement(&v), 11);
}

TEST(Time, TickCountWrapsAt32Bits) {
  const DWORD now = GetTickCount();
  // The shifted count starts near 0xFFFFFFFA, so a 20 ms sleep ends near 14, and 14 - 0xFFFFFFFA
  // is 20 in 32-bit arithmetic.
  win32::SetTickOffsetForTesting(0xFFFFFFFFu - now - 5);  // about 5 ms before the wrap
  const DWORD before = GetTickCount();
  Sleep(20);
  const DWORD after = GetTickCount();
  win32::SetTickOffsetForTesting(0);
  EXPECT_GT(before, 0xFFFFFF00u);
  EXPECT_LT(after, 100u);
  EXPECT_GE(static_cast<DWORD>(after - before), 20u);  // unsigned difference survives the wrap

  SYSTEMTIME st{};
  GetLocalTime(&st);
  EXPECT_GE(st.wYear, 2024);
  EXPECT_LT(st.wMilliseconds, 1000);
  FILETIME ft{};
  // Neither conversion applies a time zone, so the local time comes back with the same fields.
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, st.wYear);
  EXPECT_EQ(back.wMinute, st.wMinute);
  EXPECT_EQ(back.wMilliseconds, st.wMilliseconds);
}

}  // namespace
