// A pollable wake-up flag (an eventfd): one thread signals, another finds it
// readable in poll and clears it.
#pragma once

namespace serial::detail {

class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // False when no descriptor could be made (the process is out of them).
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Signal();
  void Clear();

 private:
  int fd_;
};

}  // namespace serial::detail
