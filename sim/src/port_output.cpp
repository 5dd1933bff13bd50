#include "sim/port_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sim {

namespace {

// The gap between two cut pieces: long enough for a reader to see each one
// in a read of its own.
constexpr std::chrono::milliseconds kMostPieceGap{2};

}  // namespace

void PortOutput::Push(std::string text, Clock::time_point due) {
  if (text.empty()) return;
  if (cutMost_ <= 0) return PushOne(std::move(text), due);
  std::uniform_int_distribution<std::size_t> length(1, static_cast<std::size_t>(cutMost_));
  std::uniform_int_distribution<int> gap(1, static_cast<int>(kMostPieceGap.count()));
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = std::min(length(cutRandom_), text.size() - pos);
    if (!pieces_.empty()) due = std::max(due, pieces_.back().due + std::chrono::milliseconds(gap(cutRandom_)));
    PushOne(text.substr(pos, n), due);
    pos += n;
  }
}

void PortOutput::PushOne(std::string text, Clock::time_point due) {
  if (!pieces_.empty()) due = std::max(due, pieces_.back().due);
  bytes_ += text.size();
  pieces_.push_back({std::move(text), 0, due});
}

void PortOutput::CutIntoPieces(int mostBytes, unsigned seed) {
  cutMost_ = std::max(mostBytes, 0);
  cutRandom_.seed(seed);
}

void PortOutput::PushSplit(const std::string& text, int pieces, Clock::time_point due, std::chrono::milliseconds gap) {
  // Never more pieces than bytes, so no piece is empty.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(pieces, 1)), std::max<std::size_t>(text.size(), 1));
  const std::size_t base = text.size() / n, extra = text.size() % n;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t len = base + (i < extra ? 1 : 0);
    Push(text.substr(pos, len), due + gap * static_cast<int>(i));
    pos += len;
  }
}

bool PortOutput::WriteDue(int fd, Clock::time_point now) {
  while (!pieces_.empty() && pieces_.front().due <= now) {
    Piece& p = pieces_.front();
    const ssize_t n = ::write(fd, p.text.data() + p.sent, p.text.size() - p.sent);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    p.sent += static_cast<std::size_t>(n);
    bytes_ -= static_cast<std::size_t>(n);
    if (p.sent < p.text.size()) return true;  // the tty buffer is full
    pieces_.pop_front();
    // Cut pieces go one a write, however late the writer came.
    if (cutMost_ > 0 && !pieces_.empty()) {
      pieces_.front().due = std::max(pieces_.front().due, now + std::chrono::milliseconds(1));
      return true;
    }
  }
  return true;
}

void PortOutput::Clear() {
  pieces_.clear();
  bytes_ = 0;
}

}  // namespace sim
