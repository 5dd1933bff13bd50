#include "gnss/RecordedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/host.h"

namespace {

// A descriptor that is a regular file, as a stream; null (and closed)
// otherwise.
std::FILE* AsRegularStream(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Regular files never block; the flag only kept the open from waiting.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(fd, mode);
  if (!stream) ::close(fd);
  return stream;
}

}  // namespace

std::FILE* OpenRecordedFile(const std::wstring& windowsPath) {
  if (windowsPath.empty()) return nullptr;
  const std::string native = win32::host::ToNative(windowsPath);
  return AsRegularStream(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), "rb");
}

std::FILE* CreateToolOutput(const std::wstring& windowsPath) {
  const std::string native = win32::host::ToNative(windowsPath);
  // Emptied only once it is known to be a regular file: a FIFO or device of
  // that name is left as it is.
  std::FILE* stream =
      AsRegularStream(::open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644), "wb");
  if (stream && ::ftruncate(::fileno(stream), 0) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}
