/*
 * Runs timers and file descriptor handlers in one loop around poll(). Each round runs the due
 * timers, builds the poll list anew from fds_, sleeps until a descriptor is ready or the next
 * timer is near, and then calls the handlers. Callbacks may change watches and timers during a
 * round, and the ids drawn from nextId_ let the loop notice it.
 */
#include "sim/event_loop.h"

#include <cerrno>
#include <vector>

namespace sim {

// Watching a descriptor again gives it a new id, so events polled for the old watch are not handed
// to the new one. SetEvents keeps the id.
void EventLoop::Watch(int fd, short events, FdHandler handler) { fds_[fd] = {nextId_++, events, std::move(handler)}; }

void EventLoop::SetEvents(int fd, short events) {
  if (auto it = fds_.find(fd); it != fds_.end()) it->second.events = events;
}

void EventLoop::Unwatch(int fd) { fds_.erase(fd); }

EventLoop::TimerId EventLoop::At(Clock::time_point when, std::function<void()> fn) {
  const TimerId id = nextId_++;
  timers_[id] = {when, std::move(fn)};
  timerOrder_.emplace(when, id);
  return id;
}

EventLoop::TimerId EventLoop::After(std::chrono::milliseconds delay, std::function<void()> fn) {
  return At(Clock::now() + delay, std::move(fn));
}

// The entry in timerOrder_ stays behind; RunDueTimers drops it when its time comes and
// PollTimeoutMs skips it.
void EventLoop::Cancel(TimerId id) { timers_.erase(id); }

void EventLoop::RunDueTimers() {
  // Read once, so a timer that sets itself again some milliseconds ahead waits for a later round
  // and cannot starve the descriptors.
  const auto now = Clock::now();
  while (!timerOrder_.empty() && timerOrder_.begin()->first <= now && !stopping_) {
    const TimerId id = timerOrder_.begin()->second;
    timerOrder_.erase(timerOrder_.begin());
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled
    // Moved out and erased before the call, so the function may cancel or add timers freely.
    auto fn = std::move(it->second.fn);
    timers_.erase(it);
    fn();
  }
}

int EventLoop::PollTimeoutMs() const {
  for (const auto& [when, id] : timerOrder_) {
    if (!timers_.count(id)) continue;
    // Rounded up: 0.4 ms left gives 1, where 0 would make the loop spin until the timer is due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left > 60000 ? 60000 : left);
  }
  // With no live timer, poll() waits without limit.
  return -1;
}

bool EventLoop::Run() {
  stopping_ = false;
  std::vector<pollfd> pfds;
  std::vector<std::uint64_t> ids;
  while (!stopping_) {
    RunDueTimers();
    if (stopping_) break;
    pfds.clear();
    ids.clear();
    for (const auto& [fd, w] : fds_) {
      pfds.push_back({fd, w.events, 0});
      ids.push_back(w.id);
    }
    const int n = ::poll(pfds.data(), pfds.size(), PollTimeoutMs());
    if (n < 0) {
      // A signal just starts a new round.
      if (errno == EINTR) continue;
      return false;
    }
    for (std::size_t i = 0; i < pfds.size() && !stopping_; ++i) {
      if (!pfds[i].revents) continue;
      // A handler may have dropped or replaced this watch meanwhile.
      auto it = fds_.find(pfds[i].fd);
      if (it == fds_.end() || it->second.id != ids[i]) continue;
      auto handler = it->second.handler;  // the handler may unwatch itself
      handler(pfds[i].revents);
    }
  }
  return true;
}

}  // namespace sim
