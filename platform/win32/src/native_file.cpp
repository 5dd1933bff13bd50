/*
 * Moves bytes between a caller's buffers and a POSIX descriptor, and reports results in the Win32
 * way: a bool plus a count, with failures passed through FailWith or FailWithErrno. The access
 * flags are fixed at construction and tested before each transfer or flush. Whether the descriptor
 * is a regular file is also settled there, and decides how long Read keeps going and whether Flush
 * syncs.
 */
#include "native_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_errors.h"
#include "win32/errors.h"

namespace win32::detail {

// Takes over the descriptor, which the destructor closes. If fstat fails, regular_ stays false and
// the descriptor is handled like a device.
NativeFile::NativeFile(int fd, bool canRead, bool canWrite) : fd_(fd), canRead_(canRead), canWrite_(canWrite) {
  struct stat st {};
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

NativeFile::~NativeFile() { ::close(fd_); }

bool NativeFile::Read(void* buffer, DWORD size, DWORD* read) {
  *read = 0;
  if (!canRead_) return FailWith(ERROR_ACCESS_DENIED);
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, out + done, size - done);
    if (n < 0) {
      // A signal arrived before any byte moved, so the same piece is tried again.
      if (errno == EINTR) continue;
      *read = done;
      return FailWithErrno(errno);
    }
    // End of file is a success with a short count, possibly 0.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
    // A device gives what it has; only a regular file is read to the full
    // count or its end.
    if (!regular_) break;
  }
  *read = done;
  return true;
}

bool NativeFile::Write(const void* buffer, DWORD size, DWORD* written) {
  *written = 0;
  if (!canWrite_) return FailWith(ERROR_ACCESS_DENIED);
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    // Resumes after a partial write: with 100 bytes asked and 60 taken, the next call sends the
    // last 40.
    const ssize_t n = ::write(fd_, in + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *written = done;
      return FailWithErrno(errno);
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return true;
}

bool NativeFile::Flush() {
  if (!canWrite_) return FailWith(ERROR_ACCESS_DENIED);
  if (regular_ && ::fsync(fd_) != 0) return FailWithErrno(errno);
  return true;
}

bool NativeFile::ReadAt(std::uint64_t offset, void* buffer, DWORD size, DWORD* read) {
  *read = 0;
  if (!canRead_) return FailWith(ERROR_ACCESS_DENIED);
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    // pread takes its own position, so the offset must advance by hand with each piece.
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *read = done;
      return FailWithErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  *read = done;
  return true;
}

bool NativeFile::WriteAt(std::uint64_t offset, const void* buffer, DWORD size, DWORD* written) {
  *written = 0;
  if (!canWrite_) return FailWith(ERROR_ACCESS_DENIED);
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *written = done;
      return FailWithErrno(errno);
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return true;
}

}  // namespace win32::detail
