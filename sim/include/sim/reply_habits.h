// Habits of a real module that tests can order on a port: unsolicited lines
// between replies, inside a reply or right after its final result line, at a
// rate; noise bytes; echo kept on after ATE0; one answer sent late. Off by
// default: the simulator answers tidily.
#pragma once

#include <string>

namespace sim {

struct ShapedReply {
  std::string before;  // sent on its own ahead of the reply (between replies)
  std::string reply;   // the reply with what a habit put into it
  int lateMs = 0;      // extra delay of this reply
};

class ReplyHabits {
 public:
  enum class UrcPlace { kOff, kBetween, kInside, kAfter };

  // Each order counts its rate from the next reply on.
  void SetUrcs(UrcPlace place, int every) {
    urcPlace_ = place;
    urcEvery_ = every;
    replies_ = 0;
    nextUrc_ = 0;
  }
  void SetNoise(int every) {  // 0: none
    noiseEvery_ = every;
    replies_ = 0;
  }
  void SetLateOnce(int ms) { lateOnceMs_ = ms; }      // the next reply only
  void SetKeepEcho(bool keep) { keepEcho_ = keep; }
  bool keepEcho() const { return keepEcho_; }

  // The reply (final result line included) as the habits send it.
  ShapedReply Shape(const std::string& reply);

 private:
  std::string NextUrc();

  UrcPlace urcPlace_ = UrcPlace::kOff;
  int urcEvery_ = 1;
  int noiseEvery_ = 0;
  int lateOnceMs_ = 0;
  bool keepEcho_ = false;
  long long replies_ = 0;
  std::size_t nextUrc_ = 0;
};

}  // namespace sim
