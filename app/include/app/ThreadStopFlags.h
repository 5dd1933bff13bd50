// ThreadStopFlags: the stop-flag block of the main window. Word 0 is the stop
// request, words 1 to 6 belong to the workers T1 to T6 in their start order.
// The main window raises the words to 1; each worker watches its own and sets
// it back to 0 when it ends, which is how the main window sees it is gone.
#pragma once

#include <atomic>

struct ThreadStopFlags {
  static constexpr int kWords = 7;
  static constexpr int kStopRequest = 0;

  std::atomic<int> words[kWords] = {};

  // Raises the stop request and every worker's flag.
  void RaiseAll() {
    for (auto& w : words) w.store(1);
  }
  // True once every worker has cleared its flag.
  bool AllWorkersStopped() const {
    for (int i = 1; i < kWords; ++i)
      if (words[i].load() != 0) return false;
    return true;
  }
};
