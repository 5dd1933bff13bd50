// Turns transfers into whole messages: decodes each type's fields and puts
// fragmented COMMAND, COMMAND_DONE and INDICATE_STATUS messages together.
// Fragments of one message must come in order (0, 1, ...) with the same
// total; a fragment out of sequence, a length that disagrees with the
// fields, or a buffer larger than kMaxInformationBuffer is an error for that
// transaction, whose collected parts are dropped. At most kMaxPartial
// messages are collected at once; a further one pushes out the oldest.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "mbn/mbim_message.h"

namespace mbim {

class MessageAssembler {
 public:
  static constexpr std::size_t kMaxPartial = 16;

  enum class Result { kMessage, kPartial, kError };
  struct Outcome {
    Result result = Result::kPartial;
    Message message;             // kMessage
    std::uint32_t error = 0;     // kError: the ProtocolError to report
    std::uint32_t transactionId = 0;
    std::string why;             // kError
  };

  Outcome Add(const Bytes& transfer);
  void Clear() { partial_.clear(); }
  std::size_t partialCount() const { return partial_.size(); }

 private:
  struct Partial {
    Message message;
    std::uint32_t total;
    std::uint32_t next;
    std::size_t expected;
  };
  std::deque<Partial> partial_;
};

}  // namespace mbim
