/*
 * Runs one job at a time on a background thread that the first Run starts. Run stores the job and
 * wakes Loop, which executes it without the lock, hands its result to poster_ and only then clears
 * busy_, so WaitIdle returns after the result has been posted.
 */
#include "module_info/meta_rf/MetaRfWorker.h"

MetaRfWorker::~MetaRfWorker() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool MetaRfWorker::Run(Work work) {
  std::lock_guard<std::mutex> guard(lock_);
  if (busy_ || stop_) return false;
  busy_ = true;
  job_ = std::move(work);
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  wake_.notify_one();
  return true;
}

bool MetaRfWorker::Busy() const {
  std::lock_guard<std::mutex> guard(lock_);
  return busy_;
}

void MetaRfWorker::WaitIdle() {
  std::unique_lock<std::mutex> guard(lock_);
  idle_.wait(guard, [this] { return !busy_; });
}

void MetaRfWorker::Loop() {
  for (;;) {
    Work work;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // A stop with a job still queued also gets through here: that job is run and posted first,
      // and the next pass returns.
      wake_.wait(guard, [this] { return stop_ || job_; });
      if (!job_) return;  // stopping with nothing to do
      work.swap(job_);
    }
    Apply apply = work();
    if (apply) poster_(std::move(apply));
    {
      std::lock_guard<std::mutex> guard(lock_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}
