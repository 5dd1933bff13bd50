/*
 * Keeps two simulators from sharing a host root by holding an flock on sim/owner.lock below it.
 * The holder writes its process id into the file, so that a second simulator can name it in the
 * error. The lock lasts as long as the descriptor in fd_ stays open.
 */
#include "sim/host_root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace sim {

HostRootLock::~HostRootLock() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
}

bool HostRootLock::Acquire(const std::filesystem::path& root, std::string& error) {
  const std::filesystem::path folder = root / "sim";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path = (folder / "owner.lock").string();
  // Opened without O_TRUNC, since a process that does not get the lock must still find the owner's
  // pid; O_CLOEXEC keeps an executed program from inheriting the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before pread and close can change errno.
    const int e = errno;
    char owner[32] = {};
    const ssize_t n = ::pread(fd, owner, sizeof owner - 1, 0);
    ::close(fd);
    if (e != EWOULDBLOCK) {
      error = "cannot lock " + path + ": " + std::strerror(e);
      return false;
    }
    std::string pid(owner, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    error = "the host root " + root.string() + " is in use by another kt590-sim" +
            (pid.empty() ? std::string() : " (pid " + pid + ")") + "; give this one a host root of its own";
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock holds all the same; only the name of its owner is missing.
  }
  fd_ = fd;
  return true;
}

}  // namespace sim
