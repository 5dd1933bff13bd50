/*
 * Reads whole files, replaces them by way of a temporary file and a rename, and wraps flock in an
 * object that lives as long as the lock. The read and the replacement take no lock themselves, so
 * a caller that reads, changes and writes back has to hold an ExclusiveFileLock across both calls.
 * Failures come back as errno values.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace win32::detail {

std::optional<std::string> ReadWholeFile(const std::string& path, int* error, const ReadLimits& limits) {
  const auto fail = [&](int fd, int e) -> std::optional<std::string> {
    if (fd >= 0) ::close(fd);
    if (error) *error = e;
    return std::nullopt;
  };
  // The file type is known only after the open, and without O_NONBLOCK opening a FIFO that has no
  // writer would already hang here.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (limits.followLink ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return fail(-1, errno);
  struct stat st {};
  // Asks the descriptor, not the path, so the checks apply to the very file that is read below.
  if (::fstat(fd, &st) != 0) return fail(fd, errno);
  if (S_ISDIR(st.st_mode)) return fail(fd, EISDIR);
  if (!S_ISREG(st.st_mode)) return fail(fd, EINVAL);
  if (static_cast<std::uintmax_t>(st.st_size) > limits.maxBytes) return fail(fd, EFBIG);
  std::string out;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      // A file that grows while it is read is held to the same bound.
      if (out.size() + static_cast<std::size_t>(n) > limits.maxBytes) return fail(fd, EFBIG);
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return fail(fd, errno);
    }
  }
  ::close(fd);
  return out;
}

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string& target = path;
  const std::filesystem::path p(target);
  static std::atomic<unsigned> counter{0};
  // The name stays in the target's folder because rename cannot cross file systems. Process id and
  // counter keep writers apart: "/a/b.ini" in process 41 first becomes "/a/.b.ini.41.0.tmp".
  const std::string tmp = (p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) + "." +
                                              std::to_string(counter.fetch_add(1)) + ".tmp"))
                              .string();

  mode_t mode = 0666;
  struct stat st {};
  // lstat looks at a link itself, so a link counts as not existing and its target's mode is not
  // copied.
  const bool existed = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (existed) mode = st.st_mode & 07777;

  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  // open applies the umask: 0666 under umask 022 would come out as 0644, so the old mode is set
  // again.
  if (existed) (void)::fchmod(fd, mode);
  if (!WriteAll(fd, bytes)) {
    // Saved first, since close and unlink may overwrite errno.
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  // close can still report a failed write, so it must succeed before the rename.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return err;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return err;
  }
  return 0;
}

ExclusiveFileLock::ExclusiveFileLock(const std::string& path, bool createFile, std::chrono::milliseconds bound) {
  // A folder can be opened only for reading, which is enough for flock.
  const int flags = createFile ? (O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) : (O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  using Clock = std::chrono::steady_clock;
  // The unlimited case is kept apart because adding the maximum duration to the current time would
  // overflow.
  const bool bounded = bound != std::chrono::milliseconds::max();
  const Clock::time_point end = bounded ? Clock::now() + bound : Clock::time_point::max();
  // A short, even pause: a holder that takes the lock again at once leaves
  // only brief gaps, and a longer pause would miss them.
  constexpr auto kPause = std::chrono::microseconds(50);
  for (;;) {
    if (::flock(fd_, bounded ? (LOCK_EX | LOCK_NB) : LOCK_EX) == 0) return;
    const int e = errno;
    if (e == EINTR) continue;
    // The deadline is checked after an attempt, so a bound of 0 still tries once.
    if (e != EWOULDBLOCK || Clock::now() >= end) {
      error_ = e;
      ::close(fd_);
      fd_ = -1;
      return;
    }
    std::this_thread::sleep_for(kPause);
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace win32::detail
