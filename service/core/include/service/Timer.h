// A general-purpose timer: calls a function with a value once after a due
// time and then periodically, on a worker thread of its own. Times are in
// milliseconds; -1 is infinite (never due, no period) in the signed forms.
// The worker checks every 10 ms: the first call comes after the due time
// rounded up to a multiple of 10 ms (at once for 0), and a periodic call
// comes at the first check after more than `period` ms since the previous
// call returned. The callback runs on the worker only, never twice at once,
// and must not throw.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace Vyx {

using TimerCallback = void (*)(void* state);

class ArgumentNullException : public std::exception {
 public:
  explicit ArgumentNullException(std::string message = "The argument is null") : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class ArgumentOutOfRangeException : public std::exception {
 public:
  explicit ArgumentOutOfRangeException(std::string message = "The argument is out of range.")
      : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class Timer {
 public:
  // A null callback throws ArgumentNullException; then a time below -1
  // throws ArgumentOutOfRangeException. A due time of -1 leaves the timer
  // stopped; any other starts it. The unsigned form takes both times as
  // they are (no infinite value) and always starts.
  Timer(TimerCallback callback, void* state, std::int32_t dueTime, std::int32_t period);
  Timer(TimerCallback callback, void* state, std::uint32_t dueTime, std::uint32_t period);
  Timer(TimerCallback callback, void* state, std::int64_t dueTime, std::int64_t period);
  // Ends a running worker first.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Stops the worker, takes the new times and, unless the due time is -1,
  // starts again from the due phase. Returns true.
  bool Change(std::int32_t dueTime, std::int32_t period);
  bool Change(std::uint32_t dueTime, std::uint32_t period);
  bool Change(std::int64_t dueTime, std::int64_t period);

  // Starts a stopped timer whose due time is not -1.
  void Start();
  // Clears the running flag and waits for the worker (one 10 ms step plus a
  // callback in progress). On the worker itself it throws the standard
  // library's resource-deadlock error.
  void Stop();
  // Stop that never throws.
  void Dispose() noexcept;

  static void ValidateCallback(TimerCallback callback);
  static void ValidateTime(std::int32_t time);
  static void ValidateTime(std::int64_t time);

 private:
  void Run();
  void WaitDue();
  void RunPeriodic();

  TimerCallback callback_;
  void* state_;
  std::int64_t dueTime_;
  std::int64_t period_;
  std::unique_ptr<std::thread> thread_;
  std::atomic<bool> running_{false};
};

}  // namespace Vyx
