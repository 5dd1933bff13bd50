// Habits of a real module that tests can order on a port: unsolicited lines
// between replies, inside a reply, right after its final result line or
// ahead of a command's echo, at a rate; noise bytes; echo kept on after
// ATE0; one answer (or only its final result line) sent late; one answer
// held back and sent in one write with the next. Off by default: the
// simulator answers tidily.
#pragma once

#include <string>

namespace sim {

struct ShapedReply {
  std::string before;  // sent on its own ahead of the reply (between replies)
  std::string reply;   // the reply with what a habit put into it
  int lateMs = 0;      // extra delay of this reply
  // The reply's final result line (with the line ends around it), when it
  // goes `lateMs` after the rest; empty: the reply goes whole.
  std::string lateFinal;
  bool holdForNext = false;  // goes out with the next reply, in one write
};

class ReplyHabits {
 public:
  enum class UrcPlace { kOff, kBetween, kInside, kAfter, kBeforeEcho };

  // Each order counts its rate from the next reply on.
  void SetUrcs(UrcPlace place, int every) {
    urcPlace_ = place;
    urcEvery_ = every;
    replies_ = 0;
    echoes_ = 0;
    nextUrc_ = 0;
  }
  void SetNoise(int every) {  // 0: none
    noiseEvery_ = every;
    replies_ = 0;
  }
  // The next reply only; `finalOnly`: only its final result line is late.
  void SetLateOnce(int ms, bool finalOnly = false) {
    lateOnceMs_ = ms;
    lateFinalOnly_ = finalOnly;
  }
  void SetHoldOnce() { holdOnce_ = true; }  // the next reply waits for the one after it
  void SetKeepEcho(bool keep) { keepEcho_ = keep; }
  bool keepEcho() const { return keepEcho_; }

  // The reply (final result line included) as the habits send it.
  ShapedReply Shape(const std::string& reply);
  // What goes ahead of a command's echo (empty: nothing).
  std::string BeforeEcho();

 private:
  std::string NextUrc();

  UrcPlace urcPlace_ = UrcPlace::kOff;
  int urcEvery_ = 1;
  int noiseEvery_ = 0;
  int lateOnceMs_ = 0;
  bool lateFinalOnly_ = false;
  bool holdOnce_ = false;
  long long echoes_ = 0;
  bool keepEcho_ = false;
  long long replies_ = 0;
  std::size_t nextUrc_ = 0;
};

}  // namespace sim
