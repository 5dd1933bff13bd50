// Anonymous pipes: a read end and a write end, each a file handle over one
// end of a POSIX pipe.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "file_errors.h"
#include "win32/detail/file_object.h"
#include "win32/errors.h"
#include "win32/file_io.h"

using namespace win32::detail;

namespace {

// Writes without letting SIGPIPE end the process: the signal is blocked for
// this thread during the write and, when the write itself raised it, taken
// back before it is unblocked. The write then fails with EPIPE.
ssize_t WriteWithoutSigpipe(int fd, const void* data, std::size_t size) {
  sigset_t pipeSet, old, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE);
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  const int err = errno;
  if (n < 0 && err == EPIPE && !alreadyPending) {
    const struct timespec zero {};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

class PipeEnd final : public FileObject {
 public:
  PipeEnd(int fd, bool readEnd) : fd_(fd), readEnd_(readEnd) {}
  ~PipeEnd() override { ::close(fd_); }
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  int NativeFd() const override { return fd_; }

  bool Read(void* buffer, DWORD size, DWORD* read) override {
    *read = 0;
    if (!readEnd_) return FailWith(ERROR_ACCESS_DENIED);
    if (size == 0) return true;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!peeked_.empty()) {
        const std::size_t n = std::min<std::size_t>(size, peeked_.size());
        std::memcpy(buffer, peeked_.data(), n);
        peeked_.erase(0, n);
        *read = static_cast<DWORD>(n);
        return true;
      }
    }
    ssize_t n;
    do {
      n = ::read(fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FailWithErrno(errno);
    // Every write end is closed and nothing is left.
    if (n == 0) return FailWith(ERROR_BROKEN_PIPE);
    *read = static_cast<DWORD>(n);
    return true;
  }

  bool Write(const void* buffer, DWORD size, DWORD* written) override {
    *written = 0;
    if (readEnd_) return FailWith(ERROR_ACCESS_DENIED);
    const auto* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < size) {
      const ssize_t n = WriteWithoutSigpipe(fd_, in + done, size - done);
      if (n < 0) {
        *written = done;
        return FailWithErrno(errno);
      }
      done += static_cast<DWORD>(n);
    }
    *written = done;
    return true;
  }

  // Data is peeked by reading it into a side buffer that later reads drain
  // first, since a POSIX pipe cannot be read without consuming.
  bool Peek(void* buffer, DWORD size, DWORD* copied, DWORD* available) {
    std::lock_guard<std::mutex> lock(mu_);
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) return FailWithErrno(errno);
    if (readEnd_ && peeked_.empty() && waiting == 0) {
      struct pollfd p {fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) return FailWith(ERROR_BROKEN_PIPE);
    }
    if (readEnd_ && buffer && size > peeked_.size() && waiting > 0) {
      const std::size_t want = std::min<std::size_t>(size - peeked_.size(), static_cast<std::size_t>(waiting));
      std::string chunk(want, '\0');
      struct pollfd p {fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(fd_, chunk.data(), want);
        if (n > 0) {
          peeked_.append(chunk, 0, static_cast<std::size_t>(n));
          waiting -= static_cast<int>(n);
        }
      }
    }
    if (buffer && copied) {
      const std::size_t n = std::min<std::size_t>(size, peeked_.size());
      std::memcpy(buffer, peeked_.data(), n);
      *copied = static_cast<DWORD>(n);
    }
    if (available) *available = static_cast<DWORD>(peeked_.size() + static_cast<std::size_t>(waiting));
    return true;
  }

 private:
  const int fd_;
  const bool readEnd_;
  std::mutex mu_;
  std::string peeked_;
};

}  // namespace

BOOL CreatePipe(PHANDLE readPipe, PHANDLE writePipe, LPSECURITY_ATTRIBUTES, DWORD size) {
  if (!readPipe || !writePipe) return FailWith(ERROR_INVALID_PARAMETER);
  int fds[2];
  // Close-on-exec: a child receives a pipe end only as one of its standard
  // handles, so no stray copy of a write end keeps the read end from its end.
  if (::pipe2(fds, O_CLOEXEC) != 0) return FailWithErrno(errno);
  if (size > 65536) (void)::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(std::min<DWORD>(size, 1u << 20)));
  *readPipe = InsertHandle(std::make_shared<PipeEnd>(fds[0], true));
  *writePipe = InsertHandle(std::make_shared<PipeEnd>(fds[1], false));
  return TRUE;
}

BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, LPDWORD totalBytesAvail,
                   LPDWORD bytesLeftThisMessage) {
  if (bytesRead) *bytesRead = 0;
  if (totalBytesAvail) *totalBytesAvail = 0;
  if (bytesLeftThisMessage) *bytesLeftThisMessage = 0;
  auto end = LookupHandleAs<PipeEnd>(pipe);
  if (!end) return FailWith(ERROR_INVALID_HANDLE);
  return end->Peek(buffer, bufferSize, bytesRead, totalBytesAvail) ? TRUE : FALSE;
}
