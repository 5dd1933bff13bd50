#include "service/ConfigFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/host.h"
#include "win32/ini.h"

namespace {

constexpr std::chrono::milliseconds kFolderLockBound{1000};

std::recursive_mutex& ConfigLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Takes flock(LOCK_EX) on `fd`, trying for at most `bound`.
bool LockWithin(int fd, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes of a regular file within the bound; opened without blocking and
// without following a link.
bool ReadBounded(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kConfigMaxBytes;
  char buf[16384];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    ok = out.size() <= kConfigMaxBytes;
  }
  ::close(fd);
  return ok;
}

}  // namespace

const char* ConfigFileDamage(long smallest) {
  const std::string config = win32::host::ToNative(ConfigIniPath());
  struct stat st{};
  if (::lstat(config.c_str(), &st) != 0) return smallest > 0 ? "missing" : nullptr;
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (static_cast<std::size_t>(st.st_size) > kConfigMaxBytes) return "larger than 1 MiB";
  if (st.st_size < smallest) return "too small";
  return nullptr;
}

bool RestoreDamagedConfig(const char* who, long smallest) {
  if (!ConfigFileDamage(smallest)) return false;
  ConfigFileGuard guard;
  const char* damage = ConfigFileDamage(smallest);  // again, now that no writer is mid-cycle
  if (!damage) return false;
  VyxLog("%s: config.ini is %s (damaged), restore it from the backup\n", who, damage);
  ReplaceWithCopy(win32::host::ToNative(ConfigBackupPath()), win32::host::ToNative(ConfigIniPath()));
  return true;
}

void WriteConfigValue(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  std::lock_guard<std::recursive_mutex> lock(ConfigLock());
  RestoreDamagedConfig("WriteConfigValue");
  WritePrivateProfileStringW(section, key, value, ConfigIniPath().c_str());
}

ConfigFileGuard::ConfigFileGuard() : lock_(ConfigLock()) {
  // The profile functions hold an exclusive lock on the file's folder from
  // their read to their replacement of the file.
  const std::string folder = win32::host::ToNative(ConfigFolderPath());
  folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ >= 0 && !LockWithin(folderFd_, kFolderLockBound)) {
    VyxLog("ConfigFileGuard: the Config folder stays locked, go on without its lock\n");
    ::close(folderFd_);
    folderFd_ = -1;
  }
}

ConfigFileGuard::~ConfigFileGuard() {
  if (folderFd_ >= 0) ::close(folderFd_);  // closing releases the lock
}

bool ReplaceWithCopy(const std::string& sourceNative, const std::string& targetNative) {
  std::string bytes;
  if (!ReadBounded(sourceNative, bytes)) return false;
  // A folder at the target cannot be renamed over: an empty one goes, one
  // that holds something is kept under a name of its own.
  struct stat st{};
  if (::lstat(targetNative.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::rmdir(targetNative.c_str()) != 0) {
    static std::atomic<unsigned> counter{0};
    const std::string aside =
        targetNative + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".damaged";
    if (::rename(targetNative.c_str(), aside.c_str()) != 0) return false;
    VyxLog("ReplaceWithCopy: the folder at %s moved aside\n", targetNative.c_str());
  }
  const std::string temp = targetNative + ".restore";
  // A stale or planted entry at the temporary name is removed (a link itself,
  // never the file it names); the new file is created only when it is new.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), targetNative.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
