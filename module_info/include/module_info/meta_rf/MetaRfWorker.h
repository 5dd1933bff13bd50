// The META RF page's worker: one thread that runs the page's library calls,
// one action at a time, so the window keeps answering while the target
// takes its time. An action's work runs on the worker and returns what is
// to be applied afterwards; that goes to the poster, which hands it to the
// UI thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class MetaRfWorker {
 public:
  using Apply = std::function<void()>;
  using Work = std::function<Apply()>;
  using Poster = std::function<void(Apply)>;

  explicit MetaRfWorker(Poster poster) : poster_(std::move(poster)) {}
  ~MetaRfWorker();
  MetaRfWorker(const MetaRfWorker&) = delete;
  MetaRfWorker& operator=(const MetaRfWorker&) = delete;

  // Starts the work; false (and nothing runs) while another action runs.
  bool Run(Work work);
  // True from Run until the work has returned and its result was posted.
  bool Busy() const;
  // Returns once no work runs.
  void WaitIdle();

 private:
  void Loop();

  Poster poster_;
  mutable std::mutex lock_;
  std::condition_variable wake_, idle_;
  Work job_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};
