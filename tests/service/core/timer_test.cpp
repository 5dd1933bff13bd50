// The general-purpose timer: its argument checks and their texts, a single
// immediate call, the due phase and the periodic calls at the 10 ms checks,
// Change stopping and restarting it, Stop refused on its own worker, and a
// running timer ended by its destructor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "service/Timer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Shared between the timer's worker and the test body: Record changes it on the worker, the tests
// take the lock to read the list, and the atomic count can be read without it.
struct Calls {
  std::mutex lock;
  Clock::time_point start = Clock::now();
  std::vector<Clock::duration> at;
  std::atomic<int> count{0};

  static void Record(void* state) {
    auto* self = static_cast<Calls*>(state);
    std::lock_guard<std::mutex> guard(self->lock);
    self->at.push_back(Clock::now() - self->start);
    self->count.fetch_add(1);
  }
};

TEST(Timer, ArgumentsAreCheckedCallbackFirst) {
  try {
    // The callback and both times are bad here, so the exception's type shows that the callback is
    // checked first.
    Vyx::Timer t(nullptr, nullptr, -5, -5);
    FAIL() << "no exception";
  } catch (const Vyx::ArgumentNullException& e) {
    EXPECT_STREQ(e.what(), "The argument is null");
  }
  Calls calls;
  try {
    Vyx::Timer t(&Calls::Record, &calls, -2, 100);
    FAIL() << "no exception";
  } catch (const Vyx::ArgumentOutOfRangeException& e) {
    EXPECT_STREQ(e.what(), "The argument is out of range.");
  }
  EXPECT_THROW(Vyx::Timer(&Calls::Record, &calls, 10, -2), Vyx::ArgumentOutOfRangeException);
  {
    // A due time of -1 is accepted and means stopped, even with a period of 10. The 60 ms sleep
    // would hold several such periods, so a count of 0 also shows that the refused Change started
    // nothing.
    Vyx::Timer stopped(&Calls::Record, &calls, -1, 10);
    EXPECT_THROW(stopped.Change(-2, 0), Vyx::ArgumentOutOfRangeException);
    std::this_thread::sleep_for(60ms);
  }
  EXPECT_EQ(calls.count.load(), 0);
}

TEST(Timer, DueZeroWithoutPeriodCallsOnceAtOnce) {
  Calls calls;
  Vyx::Timer t(&Calls::Record, &calls, 0, -1);
  std::this_thread::sleep_for(150ms);
  // Declared after the timer, the guard is released before the timer's destructor runs, so a
  // callback waiting in Record for the lock can't hold up the join.
  std::lock_guard<std::mutex> guard(calls.lock);
  ASSERT_EQ(calls.at.size(), 1u);
  EXPECT_LT(calls.at[0], 50ms);
}

TEST(Timer, DuePhaseThenPeriodicCallsAtTheChecks) {
  Calls calls;
  Vyx::Timer t(&Calls::Record, &calls, 25, 100);
  std::this_thread::sleep_for(500ms);
  t.Stop();
  std::lock_guard<std::mutex> guard(calls.lock);
  ASSERT_GE(calls.at.size(), 3u);
  EXPECT_GE(calls.at[0], 25ms) << "the due time, rounded up to the checks";
  for (std::size_t i = 1; i < calls.at.size(); ++i) EXPECT_GT(calls.at[i] - calls.at[i - 1], 100ms) << i;
  // With the first call no earlier than 25 ms and gaps above 100 ms, the earliest possible calls
  // are at 25, 125, 225, 325 and 425 ms. A sixth would come after 525 ms, past the sleep.
  EXPECT_LE(calls.at.size(), 5u);
}

TEST(Timer, TheUnsignedAllOnesDueTimeIsFarAwayNotNever) {
  Calls calls;
  // The u suffixes matter: these bits as a signed -1 would mean stopped, but unsigned they are
  // 4294967295 ms, about 49.7 days.
  Vyx::Timer t(&Calls::Record, &calls, 0xFFFFFFFFu, 0u);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(calls.count.load(), 0);
}  // and the waiting worker is ended here

TEST(Timer, ChangeStopsAndRestartsFromTheDuePhase) {
  Calls calls;
  Vyx::Timer t(&Calls::Record, &calls, 0, 20);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(t.Change(-1, -1));
  const int stoppedAt = calls.count.load();
  EXPECT_GE(stoppedAt, 2);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls.count.load(), stoppedAt) << "stopped for good";
  calls.start = Clock::now();
  // A due time of 200 with no period gives nothing at 100 ms and exactly one call by 400 ms.
  EXPECT_TRUE(t.Change(200, -1));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls.count.load(), stoppedAt) << "the due phase starts again";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(calls.count.load(), stoppedAt + 1);
}

struct SelfStop {
  // With a due time of 0 the callback can run before the test has stored the timer's address, so
  // Call yields until the pointer is set.
  std::atomic<Vyx::Timer*> timer{nullptr};
  std::atomic<bool> refused{false};
  std::atomic<bool> called{false};
  static void Call(void* state) {
    auto* self = static_cast<SelfStop*>(state);
    while (!self->timer.load()) std::this_thread::yield();
    try {
      self->timer.load()->Stop();
    } catch (const std::system_error& e) {
      self->refused.store(e.code() == std::errc::resource_deadlock_would_occur);
    }
    // Stored last, so once the test sees it set, the value in refused is final.
    self->called.store(true);
  }
};

TEST(Timer, StopOnItsOwnWorkerIsRefusedAndTheDestructorEndsARunningTimer) {
  SelfStop s;
  {
    Vyx::Timer t(&SelfStop::Call, &s, 0, -1);
    s.timer.store(&t);
    while (!s.called.load()) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(s.refused.load());
  }
  // Declared outside the block so that it outlives the timer: a call made after the destructor
  // would still be counted and fail the comparison.
  Calls calls;
  {
    Vyx::Timer running(&Calls::Record, &calls, 0, 15);
    std::this_thread::sleep_for(50ms);
  }  // the worker is joined here, not left running
  const int after = calls.count.load();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(calls.count.load(), after);
}

}  // namespace
