// The module's MD logging port while it is switched on: a pty that reads
// everything the host writes (filter files, logging command frames) and, when
// ordered, sends ETL-like trace records at a given rate, as a module's logging
// port does. What the host leaves unread is dropped at the pty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sha256.h"
#include "sim/event_loop.h"
#include "sim/pty_pair.h"

namespace sim {

class MdLoggingPort {
 public:
  // Received bytes kept for the frame search; the count and hash go on
  // beyond it.
  static constexpr std::size_t kKeptBytes = 64u << 20;
  static constexpr std::chrono::milliseconds kStreamTick{100};

  explicit MdLoggingPort(EventLoop& loop) : loop_(loop) {}
  ~MdLoggingPort() { Close(); }
  MdLoggingPort(const MdLoggingPort&) = delete;
  MdLoggingPort& operator=(const MdLoggingPort&) = delete;

  bool Open(std::string& error);
  void Close();
  bool present() const { return pty_.isOpen(); }
  const std::string& path() const { return pty_.slavePath(); }

  // "ok {count} {sha256}" of the bytes since Clear, then " frames a,b,..."
  // when logging command frames are among them.
  std::string Received() const;
  void Clear();
  // Trace records at this many bytes a second while present (0: none).
  void Stream(int bytesPerSecond);
  // The memory-dump started and finished lines go out with the next records.
  void Dump() { dumpDue_ = true; }

 private:
  void OnReadable();
  void Tick();
  std::string Records(std::size_t bytes);

  EventLoop& loop_;
  PtyPair pty_;
  std::uint64_t count_ = 0;
  Sha256 hash_;
  std::string kept_;
  int rate_ = 0;
  EventLoop::TimerId timer_ = 0;
  std::uint64_t sequence_ = 0;
  bool dumpDue_ = false;
};

}  // namespace sim
