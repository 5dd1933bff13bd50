// ChainWatchdog: one thread that calls back when a request chain's deadline
// passes without being disarmed. Each chain has one deadline at a time; a new
// arming replaces it. The callback runs on the watchdog's thread with the
// chain and the generation it was armed for, without the watchdog's lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ChainWatchdog {
 public:
  using Clock = std::chrono::steady_clock;
  using Expired = std::function<void(int chain, int generation)>;

  ChainWatchdog(int chains, Expired expired);
  ~ChainWatchdog();
  ChainWatchdog(const ChainWatchdog&) = delete;
  ChainWatchdog& operator=(const ChainWatchdog&) = delete;

  void Arm(int chain, int generation, Clock::duration bound);
  void Disarm(int chain);

 private:
  struct Deadline {
    bool armed = false;
    int generation = 0;
    Clock::time_point when;
  };

  void Run();

  const Expired expired_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<Deadline> deadlines_;
  bool stop_ = false;
  std::thread thread_;  // started at the first arming
};
