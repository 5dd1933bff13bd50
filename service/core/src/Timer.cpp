/*
 * Runs a callback on a worker thread, once after a due time and then repeatedly at a period.
 * Starting creates the worker, which sleeps in short steps and checks a shared running flag
 * between them; stopping clears the flag and joins. A change of times is a stop, a store and a new
 * start, so the worker never sees its times change under it.
 */
#include "service/Timer.h"

#include <chrono>
#include <system_error>

namespace Vyx {

namespace {

using Clock = std::chrono::system_clock;
constexpr auto kStep = std::chrono::milliseconds(10);

void SleepOneStep() { std::this_thread::sleep_until(Clock::now() + kStep); }

}  // namespace

void Timer::ValidateCallback(TimerCallback callback) {
  if (!callback) throw ArgumentNullException();
}

// -1 is the lowest value accepted and switches a time off: as due time no worker starts, as period
// nothing repeats.
void Timer::ValidateTime(std::int32_t time) {
  if (time < -1) throw ArgumentOutOfRangeException();
}

void Timer::ValidateTime(std::int64_t time) {
  if (time < -1) throw ArgumentOutOfRangeException();
}

Timer::Timer(TimerCallback callback, void* state, std::int32_t dueTime, std::int32_t period)
    : Timer(callback, state, static_cast<std::int64_t>(dueTime), static_cast<std::int64_t>(period)) {}

Timer::Timer(TimerCallback callback, void* state, std::uint32_t dueTime, std::uint32_t period)
    : callback_(callback), state_(state), dueTime_(dueTime), period_(period) {
  ValidateCallback(callback);
  Start();
}

Timer::Timer(TimerCallback callback, void* state, std::int64_t dueTime, std::int64_t period)
    : callback_(callback), state_(state), dueTime_(dueTime), period_(period) {
  ValidateCallback(callback);
  ValidateTime(dueTime);
  ValidateTime(period);
  if (dueTime_ != -1) Start();
}

Timer::~Timer() {
  Dispose();
  // Destroyed by its own callback, which an owner must not do: the worker is
  // let go rather than ending the process.
  if (thread_ && thread_->joinable()) thread_->detach();
}

bool Timer::Change(std::int32_t dueTime, std::int32_t period) {
  return Change(static_cast<std::int64_t>(dueTime), static_cast<std::int64_t>(period));
}

bool Timer::Change(std::uint32_t dueTime, std::uint32_t period) {
  Stop();
  dueTime_ = dueTime;
  period_ = period;
  Start();
  return true;
}

bool Timer::Change(std::int64_t dueTime, std::int64_t period) {
  // Both checks come before Stop, so a rejected argument leaves a running timer as it was.
  ValidateTime(dueTime);
  ValidateTime(period);
  Stop();
  dueTime_ = dueTime;
  period_ = period;
  if (dueTime_ != -1) Start();
  return true;
}

void Timer::Start() {
  // A worker that has finished still counts here: thread_ stays set until Stop joins it.
  if (dueTime_ == -1 || thread_) return;
  // Set before the thread exists, since the worker quits as soon as it reads false.
  running_.exchange(true);
  thread_ = std::make_unique<std::thread>(&Timer::Run, this);
}

// Waits for a callback in progress to return. Called from the callback itself it throws instead of
// joining, but the flag is already clear, so the worker still winds down.
void Timer::Stop() {
  running_.exchange(false);
  if (!thread_) return;
  if (thread_->get_id() == std::this_thread::get_id())
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  thread_->join();  // a failing join throws its own system error
  thread_.reset();
}

void Timer::Dispose() noexcept {
  try {
    Stop();
  } catch (...) {
    // Called on the worker itself: the worker ends on its own once the
    // flag is clear; its thread object is left to the next Stop.
  }
}

void Timer::Run() {
  WaitDue();
  RunPeriodic();
}

void Timer::WaitDue() {
  if (dueTime_ == -1) return;
  // Counts steps, not the clock: a due time of 25 runs through 25, 15 and 5, three sleeps or about
  // 30 ms. A due time of 0 fires at once.
  for (std::int64_t left = dueTime_; running_.load() && left > 0; left -= 10) SleepOneStep();
  if (running_.load()) callback_(state_);
}

void Timer::RunPeriodic() {
  if (period_ == -1) return;
  auto last = Clock::now();
  // A period of 0 never enters the loop, which leaves a one-shot timer.
  while (running_.load() && period_ > 0) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
    if (elapsed > period_) {
      callback_(state_);
      // Taken after the callback returns, so its running time adds to the interval between calls.
      last = Clock::now();
    }
    SleepOneStep();
  }
}

}  // namespace Vyx
