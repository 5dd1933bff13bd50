/*
 * Unsent bytes sit between head_ and the end of one buffer: Push appends there, and Write advances
 * head_ by what the descriptor took.
 */
#include "output_queue.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace mbn_service {

bool OutputQueue::Push(const std::uint8_t* data, std::size_t size) {
  // Subtracting keeps the sum from overflowing: with a bound of 100 and 70 unsent, 30 more fit and
  // 31 are refused whole.
  if (size > bound_ || this->size() > bound_ - size) return false;
  if (head_ > 0 && head_ == bytes_.size()) {
    bytes_.clear();
    head_ = 0;
  }
  bytes_.insert(bytes_.end(), data, data + size);
  return true;
}

OutputQueue::Flush OutputQueue::Write(int fd, bool socket) {
  while (!empty()) {
    const std::uint8_t* at = bytes_.data() + head_;
    const std::size_t left = size();
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a process-ending SIGPIPE.
    const ssize_t n = socket ? ::send(fd, at, left, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd, at, left);
    if (n > 0) {
      head_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return Flush::kFailed;
  }
  if (empty()) {
    bytes_.clear();
    head_ = 0;
    return Flush::kDone;
  }
  // Written bytes are let go of once they are half the buffer.
  if (head_ > bytes_.size() / 2) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  return Flush::kPending;
}

}  // namespace mbn_service
