/*
 * Maps each Windows-form path to its native form and makes the POSIX call on that. The two open
 * functions check the descriptor they have just opened, then wrap it in a stdio stream that the
 * caller must close. The rest work on the path alone and keep no state between calls.
 */
#include "core/lpa_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/host.h"

namespace {

std::string Native(const char* path) { return win32::host::ToNative(std::string_view(path)); }

}  // namespace

FILE* lpaFileOpenWrite(const char* windowsPath, bool truncate) {
  if (!windowsPath) return nullptr;
  const std::string native = Native(windowsPath);
  // Without O_NONBLOCK, opening a FIFO that has no reader would block here; the flag is cleared
  // again once the file proves regular. O_NOFOLLOW fails the open when the last path component is
  // a link.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
  const int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, truncate ? "w" : "a");
  // A failed fdopen leaves the descriptor open, so it is closed here.
  if (!f) ::close(fd);
  return f;
}

FILE* lpaFileOpenRead(const char* windowsPath) {
  if (!windowsPath) return nullptr;
  const std::string native = Native(windowsPath);
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, "r");
  if (!f) ::close(fd);
  return f;
}

std::int64_t lpaFileSize(const char* windowsPath) {
  if (!windowsPath) return -1;
  struct stat st {};
  // lstat judges a link itself, so a link to a regular file also gives -1.
  if (::lstat(Native(windowsPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool lpaFileExists(const char* windowsPath) {
  struct stat st {};
  return windowsPath && ::lstat(Native(windowsPath).c_str(), &st) == 0;
}

int lpaFileRename(const char* fromWindowsPath, const char* toWindowsPath) {
  if (!fromWindowsPath || !toWindowsPath) return EINVAL;
  // An existing target file is replaced.
  return std::rename(Native(fromWindowsPath).c_str(), Native(toWindowsPath).c_str()) == 0 ? 0 : errno;
}

void lpaFileRemove(const char* windowsPath) {
  if (!windowsPath) return;
  const std::string native = Native(windowsPath);
  struct stat st {};
  // A folder in the backup's place is left for the rename to fail on.
  if (::lstat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(native.c_str());
}
