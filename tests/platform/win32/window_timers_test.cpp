// Window and thread timers: resolution, reset, KillTimer, and a message loop
// that sleeps until the next timer instead of spinning.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <thread>

#include "window_test_util.h"

using namespace window_test;

namespace {

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

class WindowTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal::Get().Take();
    hwnd_ = MakeTop(0, 0, 10, 10, WS_POPUP);
  }
  void TearDown() override { DestroyWindow(hwnd_); }

  // Runs GetMessage for `ms` and returns the tick times of WM_TIMER `id`.
  std::vector<double> Run(UINT_PTR id, int ms) {
    std::vector<double> ticks;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(ms);
    UINT_PTR guard = SetTimer(nullptr, 0, static_cast<UINT>(ms), nullptr);  // ends the loop
    MSG m{};
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
      if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == guard) break;
      if (m.message == WM_TIMER && m.hwnd == hwnd_ && m.wParam == id)
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      DispatchMessageW(&m);
      if (std::chrono::steady_clock::now() > end + std::chrono::milliseconds(500)) break;
    }
    KillTimer(nullptr, guard);
    return ticks;
  }

  HWND hwnd_ = nullptr;
};

TEST_F(WindowTimers, PeriodsAreKeptWithinTolerance) {
  struct Case {
    UINT period;
    size_t ticks;  // gathered within a bound generous for loaded machines and sanitizers
  };
  for (const Case c : {Case{1, 40}, Case{50, 8}}) {
    const auto set = std::chrono::steady_clock::now();
    SetTimer(hwnd_, 7, c.period, nullptr);
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, nullptr);  // bounds the wait
    std::vector<double> ticks;  // ms since the timer was set, as the test sees them
    std::vector<DWORD> times;   // the messages' own times
    MSG m{};
    while (ticks.size() < c.ticks && GetMessageW(&m, nullptr, 0, 0) > 0) {
      if (m.message == WM_TIMER && !m.hwnd && m.wParam == guard) break;
      if (m.message == WM_TIMER && m.hwnd == hwnd_ && m.wParam == 7) {
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - set).count());
        times.push_back(m.time);
      }
      DispatchMessageW(&m);
    }
    KillTimer(nullptr, guard);
    KillTimer(hwnd_, 7);
    ASSERT_EQ(ticks.size(), c.ticks) << "period " << c.period;
    // Never faster than the period: the k-th tick comes k periods after the
    // set at the earliest, and no two ticks are closer than one period, also
    // after a late one (no catching up).
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_GE(ticks[i], (i + 1.0) * c.period) << c.period << " #" << i;
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], c.period) << c.period << " #" << i;
  }
}

TEST_F(WindowTimers, KillTimerStopsItAndSetTimerAgainResetsIt) {
  SetTimer(hwnd_, 3, 10, nullptr);
  EXPECT_FALSE(Run(3, 60).empty());
  EXPECT_TRUE(KillTimer(hwnd_, 3));
  EXPECT_FALSE(KillTimer(hwnd_, 3));
  EXPECT_TRUE(Run(3, 60).empty());
  // Setting an existing id again restarts its period.
  SetTimer(hwnd_, 4, 80, nullptr);
  Sleep(50);
  SetTimer(hwnd_, 4, 80, nullptr);
  const auto ticks = Run(4, 100);
  ASSERT_FALSE(ticks.empty());
  EXPECT_GE(ticks[0], 60.0);
  KillTimer(hwnd_, 4);
  // A destroyed window's timers go with it.
  HWND other = MakeTop(0, 0, 5, 5, WS_POPUP);
  SetTimer(other, 9, 1, nullptr);
  DestroyWindow(other);
  EXPECT_FALSE(KillTimer(other, 9));
}

TEST_F(WindowTimers, GetMessageSleepsUntilTheNextTimer) {
  SetTimer(hwnd_, 1, 200, nullptr);
  const double cpu0 = ThreadCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  MSG m{};
  ASSERT_GT(GetMessageW(&m, nullptr, 0, 0), 0);
  const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = ThreadCpuMs() - cpu0;
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_GE(waited, 190.0);
  EXPECT_LT(cpu, 50.0) << "the wait spun";
  KillTimer(hwnd_, 1);
}

std::atomic<int> g_procTicks{0};
void CALLBACK CountTicks(HWND hwnd, UINT msg, UINT_PTR, DWORD) {
  if (!hwnd && msg == WM_TIMER) ++g_procTicks;
}

TEST_F(WindowTimers, ThreadTimerCallsItsProcedureFromDispatch) {
  const UINT_PTR id = SetTimer(nullptr, 0, 5, &CountTicks);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(PumpUntil([] { return g_procTicks.load() >= 3; }));
  EXPECT_TRUE(KillTimer(nullptr, id));
  const int after = g_procTicks.load();
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(g_procTicks.load(), after);
}

TEST_F(WindowTimers, TimerSetFromAnotherThreadWakesTheOwner) {
  std::thread t([h = hwnd_] {
    Sleep(30);
    SetTimer(h, 11, 1, nullptr);
  });
  const UINT_PTR guard = SetTimer(nullptr, 0, 2000, nullptr);  // bounds the wait
  MSG m{};
  bool got = false;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && !m.hwnd && m.wParam == guard) break;
    if (m.message == WM_TIMER && m.wParam == 11) {
      got = true;
      break;
    }
  }
  KillTimer(nullptr, guard);
  t.join();
  EXPECT_TRUE(got);
  KillTimer(hwnd_, 11);
}

}  // namespace
