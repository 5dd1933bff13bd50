/*
 * Keeps one deadline per chain and reports those that pass from a single background thread, which
 * the first accepted Arm starts. Arm and Disarm edit the slots under lock_, and Run holds that
 * lock except while it waits or calls expired_. Arming a chain again overwrites its slot, so only
 * the latest deadline counts.
 */
#include "module_info/ota/ChainWatchdog.h"

ChainWatchdog::ChainWatchdog(int chains, Expired expired)
    : expired_(std::move(expired)), deadlines_(static_cast<std::size_t>(chains)) {}

ChainWatchdog::~ChainWatchdog() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ChainWatchdog::Arm(int chain, int generation, Clock::duration bound) {
  if (chain < 0 || static_cast<std::size_t>(chain) >= deadlines_.size()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    deadlines_[static_cast<std::size_t>(chain)] = {true, generation, Clock::now() + bound};
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

void ChainWatchdog::Disarm(int chain) {
  if (chain < 0 || static_cast<std::size_t>(chain) >= deadlines_.size()) return;
  std::lock_guard<std::mutex> guard(lock_);
  // No wake-up is needed: Run wakes at the old time, finds the slot unarmed and waits again.
  deadlines_[static_cast<std::size_t>(chain)].armed = false;
}

void ChainWatchdog::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    const Clock::time_point now = Clock::now();
    bool any = false;
    Clock::time_point next = Clock::time_point::max();
    for (std::size_t i = 0; i < deadlines_.size(); ++i) {
      Deadline& d = deadlines_[i];
      if (!d.armed) continue;
      if (d.when <= now) {
        d.armed = false;
        const int generation = d.generation;
        // The lock is dropped so that expired_ may call Arm or Disarm without deadlock. The
        // generation is copied first because the slot can be rearmed meanwhile.
        guard.unlock();
        expired_(static_cast<int>(i), generation);
        guard.lock();
        any = true;
        break;  // the deadlines may have changed meanwhile: look again
      }
      if (d.when < next) next = d.when;
    }
    if (any) continue;
    if (next == Clock::time_point::max()) wake_.wait(guard);
    else wake_.wait_until(guard, next);
  }
}
