/*
 * Reads a file's status with statx and turns it into Win32 attributes, times and size. The path
 * and descriptor queries both end in Fill, so the two describe a file by the same rules. Times
 * pass through nanoseconds since the Unix epoch on their way to FILETIME.
 */
#include "file_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "win32/systime.h"

namespace win32::detail {

namespace {

long long Nanos(const struct statx_timestamp& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

void Fill(const struct statx& st, WIN32_FILE_ATTRIBUTE_DATA* out) {
  DWORD attributes = 0;
  if (S_ISDIR(st.stx_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISREG(st.stx_mode)) {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
  } else {
    attributes |= FILE_ATTRIBUTE_DEVICE;
  }
  // Read-only is the missing write permission of the owner, which is what
  // SetFileAttributes takes away.
  if (!(st.stx_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  out->dwFileAttributes = attributes;

  const long long written = Nanos(st.stx_mtime);
  // Not every file system records a creation time. The mask tells whether stx_btime was filled; if
  // not, the last write time is used in its place.
  const long long created = (st.stx_mask & STATX_BTIME) ? Nanos(st.stx_btime) : written;
  out->ftCreationTime = ToFileTime(created);
  out->ftLastAccessTime = ToFileTime(Nanos(st.stx_atime));
  out->ftLastWriteTime = ToFileTime(written);
  const ULONGLONG size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
  // A size of 5368709120 bytes splits into 1 in the high half and 1073741824 in the low half.
  out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

int QueryFileInfo(const std::string& nativePath, WIN32_FILE_ATTRIBUTE_DATA* out) {
  struct statx st {};
  if (::statx(AT_FDCWD, nativePath.c_str(), 0, kMask, &st) != 0) {
    const int err = errno;
    // ENOENT can mean a missing name or a link whose target is missing. The second call does not
    // follow the link and so succeeds for the latter; if it fails too, the first error is
    // returned.
    if (err != ENOENT || ::statx(AT_FDCWD, nativePath.c_str(), AT_SYMLINK_NOFOLLOW, kMask, &st) != 0) return err;
  }
  Fill(st, out);
  return 0;
}

int QueryFileInfoFd(int fd, WIN32_FILE_ATTRIBUTE_DATA* out) {
  struct statx st {};
  // With AT_EMPTY_PATH the empty name stands for the descriptor itself.
  if (::statx(fd, "", AT_EMPTY_PATH, kMask, &st) != 0) return errno;
  Fill(st, out);
  return 0;
}

FILETIME ToFileTime(long long unixNanos) {
  const ULONGLONG ft = win32::UnixNanosToFileTime(unixNanos);
  return FILETIME{static_cast<DWORD>(ft & 0xFFFFFFFFu), static_cast<DWORD>(ft >> 32)};
}

long long FromFileTime(const FILETIME& ft) {
  return win32::FileTimeToUnixNanos((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

}  // namespace win32::detail
