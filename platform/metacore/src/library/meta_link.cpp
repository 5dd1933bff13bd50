/*
 * Looks up the tty recorded for a COM number, opens it raw and non-blocking, and exchanges
 * requests and answers over it. Call discards leftover input, writes the encoded request, then
 * alternates between taking frames from the reader and polling for more bytes until a matching
 * answer, a failure, the stop flag or the deadline ends it. Successive calls share the descriptor
 * and the reader with no lock here, so calls on one link must not overlap.
 */
#include "meta_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "metacore/MetaCore.h"
#include "win32/device_table.h"

namespace metacore {

namespace {

using Clock = std::chrono::steady_clock;

// While waiting, the stop flag is looked at this often.
constexpr int kStopPollMs = 20;

std::string TtyOf(int comNumber) {
  for (const auto& row : win32::devices::Load().devices)
    if (row.present && row.comNumber == comNumber && !row.tty.empty()) return row.tty;
  return {};
}

}  // namespace

MetaLink::~MetaLink() { ::close(fd_); }

std::unique_ptr<MetaLink> MetaLink::Open(int comNumber) {
  if (comNumber <= 0) return nullptr;
  const std::string tty = TtyOf(comNumber);
  if (tty.empty()) return nullptr;
  // Non-blocking mode lets DropStaleInput stop at an empty port and leaves the waiting to poll.
  // O_NOCTTY keeps the tty from becoming the controlling terminal.
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  ::tcflush(fd, TCIOFLUSH);
  return std::unique_ptr<MetaLink>(new MetaLink(fd));
}

bool MetaLink::WriteAll(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The output queue is full: wait up to a second for room, then go on from the first unsent
    // byte.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
      continue;
    }
    return false;
  }
  return true;
}

void MetaLink::DropStaleInput() {
  reader_.Clear();
  std::uint8_t buf[4096];
  while (::read(fd_, buf, sizeof buf) > 0) {
  }
}

int MetaLink::Call(std::uint32_t ordinal, const Bytes& payload, int timeoutMs, Frame& answer, const int* stopFlag) {
  DropStaleInput();
  if (!WriteAll(EncodeFrame(Frame{ordinal, 0, payload}))) return kPortLost;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  std::uint8_t buf[65536];
  for (;;) {
    // Buffered frames are taken before any wait, since one read can bring several.
    while (std::optional<Frame> frame = reader_.Next()) {
      if (frame->ordinal != ordinal) continue;  // a late answer to an earlier request
      answer = std::move(*frame);
      return kOk;
    }
    if (reader_.broken()) return kBadAnswer;
    if (stopFlag && __atomic_load_n(stopFlag, __ATOMIC_ACQUIRE) != 0) return kTimeout;
    // Rounded up, so 0.3 ms left still polls for 1 ms instead of counting as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return kTimeout;
    int wait = static_cast<int>(left);
    if (stopFlag && wait > kStopPollMs) wait = kStopPollMs;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno != EINTR) return kPortLost;
    if (r <= 0) continue;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      reader_.Append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return kPortLost;
    if (p.revents & (POLLHUP | POLLERR)) return kPortLost;
  }
}

}  // namespace metacore
