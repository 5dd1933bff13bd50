// SIGTERM and SIGINT turned into a readable file descriptor, so the event loop
// can stop cleanly; SIGPIPE is ignored (a client that went away is seen as a
// failed write instead).
#pragma once

namespace sim {

class StopSignals {
 public:
  StopSignals();  // installs the handlers
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool ok() const { return readFd_ >= 0; }
  int fd() const { return readFd_; }  // readable once a stop signal arrived

 private:
  int readFd_ = -1;
};

}  // namespace sim
