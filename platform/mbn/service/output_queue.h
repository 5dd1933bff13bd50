// The bytes waiting to go to one peer of the service (a client's socket or a
// device), written without blocking as the peer takes them. The queue has a
// bound: a peer that takes nothing while more is queued for it falls behind
// by at most that much before the service gives up on it, so its pace never
// holds up anyone else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mbn_service {

class OutputQueue {
 public:
  explicit OutputQueue(std::size_t bound) : bound_(bound) {}

  // Queues the bytes; false (nothing queued) when they would pass the bound.
  bool Push(const std::uint8_t* data, std::size_t size);

  enum class Flush { kDone, kPending, kFailed };
  // Writes what the peer takes now: kDone when nothing is left, kPending
  // when the peer is full, kFailed when it is gone.
  Flush Write(int fd, bool socket);

  bool empty() const { return head_ == bytes_.size(); }
  std::size_t size() const { return bytes_.size() - head_; }

 private:
  std::size_t bound_;
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;  // bytes before it are written
};

}  // namespace mbn_service
