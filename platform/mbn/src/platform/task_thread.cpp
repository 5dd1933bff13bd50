/*
 * Runs posted tasks in order on one thread. Queue, lock and stop flag sit in a block that the loop
 * co-owns, so a thread that Stop had to detach can still finish after the TaskThread is gone.
 */
#include "task_thread.h"

namespace mbn::detail {

TaskThread::TaskThread() : shared_(std::make_shared<Shared>()) {
  thread_ = std::thread(&TaskThread::Loop, shared_);
  id_ = thread_.get_id();
}

TaskThread::~TaskThread() { Stop(); }

bool TaskThread::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(shared_->lock);
  if (shared_->stopping) return false;
  shared_->tasks.push_back(std::move(task));
  shared_->wake.notify_one();
  return true;
}

void TaskThread::Stop(bool drain) {
  {
    std::lock_guard<std::mutex> lock(shared_->lock);
    shared_->stopping = true;
    // A task already taken off the queue still runs to its end.
    if (!drain) shared_->tasks.clear();
    shared_->wake.notify_one();
  }
  if (!thread_.joinable()) return;
  if (OnThisThread())
    thread_.detach();
  else
    thread_.join();
}

void TaskThread::Loop(std::shared_ptr<Shared> shared) {
  std::unique_lock<std::mutex> lock(shared->lock);
  for (;;) {
    shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
    if (shared->tasks.empty()) return;  // stopping, nothing left
    auto task = std::move(shared->tasks.front());
    shared->tasks.pop_front();
    // Tasks run without the lock, so one may itself call Post or Stop.
    lock.unlock();
    task();
    task = nullptr;  // whatever the task held goes before the next one runs
    lock.lock();
  }
}

}  // namespace mbn::detail
