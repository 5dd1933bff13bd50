// A test's end of a simulated serial port: the pty slave opened with plain
// POSIX calls, with bounded reads.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace sim_test {

class PtyClient {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyClient(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~PtyClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;

  bool ok() const { return fd_ >= 0; }

  bool Write(std::string_view s) { return ::write(fd_, s.data(), s.size()) == static_cast<ssize_t>(s.size()); }

  // One read of what is there within the timeout: empty when nothing came.
  // Sets hungUp when the port went away (end of file, EIO or POLLHUP).
  std::string ReadOnce(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
    char buf[8192];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      hungUp = n == 0 || errno == EIO || (p.revents & POLLHUP);
      return {};
    }
    return std::string(buf, static_cast<std::size_t>(n));
  }

  // Reads until the text gathered holds `until` or the time is up; every read
  // is kept in `reads`.
  std::string ReadUntil(std::string_view until, std::chrono::milliseconds timeout,
                        std::vector<std::string>* reads = nullptr) {
    std::string all;
    const auto deadline = Clock::now() + timeout;
    while (all.find(until) == std::string::npos && !hungUp) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      std::string got = ReadOnce(left);
      if (got.empty()) continue;
      if (reads) reads->push_back(got);
      all += got;
    }
    return all;
  }

  // Everything that arrives within the time.
  std::string ReadFor(std::chrono::milliseconds time) { return ReadUntil(std::string_view("\x01\x02never"), time); }

  // Sends a command ("AT\r") and reads until a final result arrives.
  std::string Command(std::string_view line, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    Write(line);
    std::string all;
    const auto deadline = Clock::now() + timeout;
    while (!HasFinal(all) && !hungUp && Clock::now() < deadline)
      all += ReadUntil("\r\n", std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    return all;
  }

  static bool HasFinal(const std::string& s) {
    return s.find("\r\nOK\r\n") != std::string::npos || s.find("\r\nERROR\r\n") != std::string::npos ||
           s.find("+CME ERROR: ") != std::string::npos;
  }

  bool hungUp = false;

 private:
  int fd_;
};

}  // namespace sim_test
