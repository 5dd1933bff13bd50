/*
 * Reads whole regular files up to a size limit and replaces files in one step. A replacement is
 * written to a temporary file beside the target, flushed, closed and then renamed over it, so
 * readers see the old or the new content, never a part. Both functions report failure as false.
 */
#include "module_info/sar/SarFileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace sar_file {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership so that ReplaceFile can close the descriptor itself and see the result.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write broken off by a signal is retried; a short write continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadRegularFile(const std::string& nativePath, std::string& out, std::size_t maxBytes) {
  // O_NONBLOCK keeps the open from hanging on a FIFO before the type check below rejects it.
  Fd fd(::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes)
    return false;
  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > maxBytes) return false;  // grew while being read
  }
  // out is assigned only after a full read, so it is unchanged on failure.
  out = std::move(text);
  return true;
}

bool ReplaceFile(const std::string& nativePath, const std::string& text) {
  static std::atomic<unsigned> serial{0};
  // Process id and serial keep concurrent writers apart; the same folder keeps rename within one
  // file system.
  const std::string temp =
      nativePath + "." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1)) + ".new";
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.get() < 0) return false;
  const bool written = WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
  const bool closed = ::close(fd.release()) == 0;
  if (!written || !closed || ::rename(temp.c_str(), nativePath.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace sar_file
