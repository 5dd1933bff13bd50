// The standard handles: one NativeFile per standard descriptor, over a copy
// of it, so that the handle's descriptor can be passed to a child (the
// process layer dups it into place) without touching the original.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "native_file.h"
#include "win32/detail/kernel_object.h"
#include "win32/file_io.h"

namespace {

HANDLE Open(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return INVALID_HANDLE_VALUE;
  return win32::detail::InsertHandle(std::make_shared<win32::detail::NativeFile>(copy, fd == 0, fd != 0));
}

}  // namespace

HANDLE GetStdHandle(DWORD which) {
  static std::once_flag once;
  static HANDLE handles[3];
  std::call_once(once, [] {
    for (int fd = 0; fd < 3; ++fd) handles[fd] = Open(fd);
  });
  switch (which) {
    case STD_INPUT_HANDLE:
      return handles[0];
    case STD_OUTPUT_HANDLE:
      return handles[1];
    case STD_ERROR_HANDLE:
      return handles[2];
    default:
      return INVALID_HANDLE_VALUE;
  }
}
