#include "sim/reply_habits.h"

namespace sim {

namespace {

// The unsolicited lines sent, in turn: registration, the maker's indication,
// a ring and an incoming message.
constexpr const char* kUrcs[] = {"+CREG: 1", "+QIND: \"act\",\"LTE\"", "+CEREG: 2,\"1A2B\",\"01C3D4E5\",7", "RING",
                                 "+CMTI: \"SM\",3"};

// Control bytes between two line ends, with a NUL among them.
const std::string kNoise("\r\n\x01\x1b[2J\x7f\x02\0\x03\r\n", 13);

// Where the final result line's frame ("\r\nOK\r\n") begins.
std::size_t FinalFrameStart(const std::string& reply) {
  std::size_t end = reply.size();
  while (end > 0 && (reply[end - 1] == '\r' || reply[end - 1] == '\n')) --end;
  const std::size_t lineStart = reply.find_last_of("\r\n", end == 0 ? 0 : end - 1);
  if (lineStart == std::string::npos) return 0;
  // One line end back: the CR LF that opens the final line's frame.
  std::size_t frame = lineStart + 1;
  if (frame >= 2 && reply.compare(frame - 2, 2, "\r\n") == 0) return frame - 2;
  return frame - 1;
}

}  // namespace

std::string ReplyHabits::NextUrc() {
  const std::string urc = std::string("\r\n") + kUrcs[nextUrc_ % std::size(kUrcs)] + "\r\n";
  ++nextUrc_;
  return urc;
}

ShapedReply ReplyHabits::Shape(const std::string& reply) {
  ShapedReply shaped;
  shaped.reply = reply;
  ++replies_;
  if (urcPlace_ != UrcPlace::kOff && urcEvery_ > 0 && replies_ % urcEvery_ == 0) {
    switch (urcPlace_) {
      case UrcPlace::kBetween:
        shaped.before = NextUrc();
        break;
      case UrcPlace::kInside:
        shaped.reply.insert(FinalFrameStart(shaped.reply), NextUrc());
        break;
      case UrcPlace::kAfter:
        shaped.reply += NextUrc();
        break;
      case UrcPlace::kOff:
      case UrcPlace::kBeforeEcho:
        break;
    }
  }
  if (noiseEvery_ > 0 && replies_ % noiseEvery_ == 0) shaped.reply.insert(0, kNoise);
  shaped.lateMs = lateOnceMs_;
  if (lateOnceMs_ > 0 && lateFinalOnly_) {
    const std::size_t frame = FinalFrameStart(shaped.reply);
    shaped.lateFinal = shaped.reply.substr(frame);
    shaped.reply.erase(frame);
  }
  lateOnceMs_ = 0;
  lateFinalOnly_ = false;
  shaped.holdForNext = holdOnce_;
  holdOnce_ = false;
  return shaped;
}

std::string ReplyHabits::BeforeEcho() {
  if (urcPlace_ != UrcPlace::kBeforeEcho || urcEvery_ <= 0 || ++echoes_ % urcEvery_ != 0) return {};
  return NextUrc();
}

}  // namespace sim
