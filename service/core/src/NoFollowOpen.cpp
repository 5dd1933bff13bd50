/*
 * Opens regular files, as a descriptor or a stdio stream, and refuses a symbolic link as the last
 * name of the path.
 */
#include "service/NoFollowOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenNoFollow(const std::string& native, int flags, unsigned mode) {
  // Non-blocking mode serves the open alone, so that a FIFO cannot hold up the caller; it is
  // cleared once the file is known to be regular.
  const int fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* FopenNoFollow(const std::string& native, const char* mode) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  // O_TRUNC is applied only once the name is known to be a regular file.
  const bool truncate = flags & O_TRUNC;
  const int fd = OpenNoFollow(native, flags & ~O_TRUNC);
  if (fd < 0) return nullptr;
  if (truncate && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}
