// One open META port: the tty of a COM port of the device table, raw, and
// the request/answer exchange over it with a real time-out.
#pragma once

#include <memory>

#include "metacore/meta_frame.h"

namespace metacore {

class MetaLink {
 public:
  ~MetaLink();
  MetaLink(const MetaLink&) = delete;
  MetaLink& operator=(const MetaLink&) = delete;

  // Opens the META port on COM port `comNumber`; null when the device table
  // has no such present port or its tty cannot be opened.
  static std::unique_ptr<MetaLink> Open(int comNumber);

  // Sends one request and waits for its answer until `timeoutMs` pass or
  // *stopFlag turns non-zero (when given). Returns kOk with the answer's
  // status and payload, or kTimeout, kPortLost or kBadAnswer. After a
  // time-out a late answer is discarded before the next request.
  int Call(std::uint32_t ordinal, const Bytes& payload, int timeoutMs, Frame& answer, const int* stopFlag = nullptr);

 private:
  explicit MetaLink(int fd) : fd_(fd) {}
  bool WriteAll(const Bytes& bytes);
  void DropStaleInput();

  int fd_;
  FrameReader reader_;
};

}  // namespace metacore
