// The simulator's single-threaded event loop: file descriptors watched with
// poll() and one-shot timers on the steady clock. Everything the simulator
// does runs from here, so its state needs no locks.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace sim {

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;
  using FdHandler = std::function<void(short revents)>;

  // Watches fd for the poll events given (POLLIN, POLLOUT); a second call for
  // the same fd replaces the handler. POLLERR and POLLHUP are always reported.
  void Watch(int fd, short events, FdHandler handler);
  void SetEvents(int fd, short events);
  void Unwatch(int fd);

  TimerId At(Clock::time_point when, std::function<void()> fn);
  TimerId After(std::chrono::milliseconds delay, std::function<void()> fn);
  void Cancel(TimerId id);  // harmless for a timer that has run

  // Runs until Stop(); returns false when poll() itself failed.
  bool Run();
  void Stop() { stopping_ = true; }

 private:
  struct Watched {
    std::uint64_t id;
    short events;
    FdHandler handler;
  };
  struct Timer {
    Clock::time_point when;
    std::function<void()> fn;
  };

  void RunDueTimers();
  int PollTimeoutMs() const;

  std::map<int, Watched> fds_;
  std::map<TimerId, Timer> timers_;
  std::multimap<Clock::time_point, TimerId> timerOrder_;
  std::uint64_t nextId_ = 1;
  bool stopping_ = false;
};

}  // namespace sim
