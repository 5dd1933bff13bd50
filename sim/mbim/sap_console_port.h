// The module's sAP logging port while it is switched on: a console on a pty.
// "logread\r" prints the stored log ({date} {time} {tag}: {text} lines ending
// in LF), "logread -f\r" then prints a new line every period until
// "stop\r"; any other input is ignored.
#pragma once

#include <chrono>
#include <string>

#include "sim/event_loop.h"
#include "sim/pty_pair.h"

namespace sim {

class SapConsolePort {
 public:
  explicit SapConsolePort(EventLoop& loop) : loop_(loop) {}
  ~SapConsolePort() { Close(); }
  SapConsolePort(const SapConsolePort&) = delete;
  SapConsolePort& operator=(const SapConsolePort&) = delete;

  bool Open(std::string& error);
  void Close();
  bool present() const { return pty_.isOpen(); }
  const std::string& path() const { return pty_.slavePath(); }

  void SetStoredLines(int lines) { storedLines_ = lines; }
  void SetFollowPeriod(std::chrono::milliseconds period) { period_ = period; }

 private:
  void OnReadable();
  void Command(const std::string& line);
  void FollowTick();
  std::string Line(const char* tag);
  void Send(const std::string& text);

  EventLoop& loop_;
  PtyPair pty_;
  std::string input_;
  int storedLines_ = 50;
  std::chrono::milliseconds period_{100};
  EventLoop::TimerId follow_ = 0;
  unsigned long long lineNumber_ = 0;
};

}  // namespace sim
