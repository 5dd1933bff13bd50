// The bytes a port has yet to send, in order, each piece not before its due
// time. A piece due later holds back everything queued after it, so replies,
// echoes and unsolicited lines never overtake each other. On order the text
// goes out in random small pieces, a millisecond or two apart, as a module
// whose writes a read can cut anywhere.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <random>
#include <string>

namespace sim {

class PortOutput {
 public:
  using Clock = std::chrono::steady_clock;

  // Queues text due at `due`, or when the piece before it is sent if later.
  void Push(std::string text, Clock::time_point due);
  // Queues text split into `pieces` parts, the first due at `due` and each
  // further one `gap` after the one before.
  void PushSplit(const std::string& text, int pieces, Clock::time_point due, std::chrono::milliseconds gap);

  bool empty() const { return pieces_.empty(); }
  std::size_t pendingBytes() const { return bytes_; }
  // Due time of the first piece; only meaningful when not empty.
  Clock::time_point nextDue() const { return pieces_.front().due; }

  // Writes what is due to fd (non-blocking). Returns false when the write
  // failed for a reason other than a full buffer.
  bool WriteDue(int fd, Clock::time_point now);

  void Clear();

  // From now on each text queued is cut into pieces of 1 to `mostBytes`
  // bytes (0: whole), drawn from a generator seeded with `seed`.
  void CutIntoPieces(int mostBytes, unsigned seed);

 private:
  struct Piece {
    std::string text;
    std::size_t sent = 0;
    Clock::time_point due;
  };
  void PushOne(std::string text, Clock::time_point due);

  std::deque<Piece> pieces_;
  std::size_t bytes_ = 0;
  int cutMost_ = 0;
  std::minstd_rand cutRandom_;
};

}  // namespace sim
