/*
 * Pushes queued bytes into a non-blocking descriptor in bounded pieces. WriteAvailable loops over
 * write until the queue is empty, the descriptor is full or it fails, then cuts the written prefix
 * off the queue. WriteAllWithin repeats that, sleeping in poll between rounds until a deadline
 * fixed at entry, while WriteWhatFits works on a borrowed buffer and reports only a count.
 */
#include "tty_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "errno_mapping.h"

namespace serial::detail {

WriteOutcome WriteAvailable(int fd, std::string& pending, std::size_t piece, DWORD& error) {
  std::size_t done = 0;
  WriteOutcome outcome = WriteOutcome::AllWritten;
  while (done < pending.size()) {
    const std::size_t n = std::min(piece, pending.size() - done);
    const ssize_t w = ::write(fd, pending.data() + done, n);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      outcome = WriteOutcome::Blocked;
    } else {
      // A write that returns 0 sets no errno, so EIO stands in for it.
      error = Win32ErrorFromErrno(w < 0 ? errno : EIO);
      outcome = WriteOutcome::Lost;
    }
    break;
  }
  pending.erase(0, done);
  return outcome;
}

std::size_t WriteWhatFits(int fd, const char* data, std::size_t count, std::size_t piece) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t w = ::write(fd, data + done, std::min(piece, count - done));
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    break;
  }
  return done;
}

bool WriteAllWithin(int fd, std::string& pending, std::size_t piece, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    DWORD error = 0;
    const WriteOutcome outcome = WriteAvailable(fd, pending, piece, error);
    if (outcome == WriteOutcome::AllWritten) return true;
    if (outcome == WriteOutcome::Lost) return false;
    // Rounded up, so with 0.4 ms left poll still waits 1 ms instead of the last fraction being
    // given up.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
}

}  // namespace serial::detail
