// A thread that runs posted tasks one after another: the layer raises its
// events from such threads, never from the caller's. Stop takes no more
// tasks, runs (drain) or discards what is queued, and joins, except when
// called from the thread itself, which then ends on its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mbn::detail {

class TaskThread {
 public:
  TaskThread();
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // False once stopped (the task is dropped).
  bool Post(std::function<void()> task);
  void Stop(bool drain = false);
  bool OnThisThread() const { return std::this_thread::get_id() == id_; }

 private:
  struct Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };
  static void Loop(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::thread::id id_;
};

}  // namespace mbn::detail
