// A pseudo-terminal standing for one of the module's serial ports. The master
// side is the module's end; the slave is the tty a client opens. The
// simulator keeps the slave open itself, so the port stays up (and output is
// kept) while no client is attached. Both sides are raw.
#pragma once

#include <string>

namespace sim {

class PtyPair {
 public:
  PtyPair() = default;
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Creates a new pair, closing any earlier one; on failure returns false
  // with the reason in error.
  bool Open(std::string& error);
  // Closes both sides; a client still on the slave then reads end of file or
  // EIO (a hang-up).
  void Close();

  bool isOpen() const { return master_ >= 0; }
  int master() const { return master_; }  // non-blocking
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace sim
