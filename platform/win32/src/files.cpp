// Attributes, deletion, folders and times of files named by Windows paths.

#include "win32/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "file_errors.h"
#include "file_info.h"
#include "win32/detail/file_object.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/text.h"

using namespace win32::detail;

namespace {

std::string Native(LPCWSTR path) { return win32::host::ToNative(std::wstring_view(path)); }

// Narrow text is read as UTF-8, not as an ANSI code page. Callers check for null first and leave
// the empty string to be refused by the wide function.
std::wstring Wide(LPCSTR text) { return win32::Utf8ToWide(text); }

}  // namespace

DWORD GetFileAttributesW(LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string native = Native(fileName);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const int err = QueryFileInfo(native, &data); err != 0) {
    SetLastError(Win32ErrorFromErrno(err, native));
    return INVALID_FILE_ATTRIBUTES;
  }
  return data.dwFileAttributes;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::wstring wide = Wide(fileName);
  return GetFileAttributesW(wide.c_str());
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) return FailWith(ERROR_INVALID_PARAMETER);
  if (!fileName || !*fileName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::string native = Native(fileName);
  // The query fills a local copy, so the caller's buffer stays untouched when it fails.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const int err = QueryFileInfo(native, &data); err != 0) return FailWithErrno(err, native);
  *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info) = data;
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  if (!fileName || !*fileName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::string native = Native(fileName);
  struct stat st {};
  // stat follows symbolic links, as chmod below does, so the mode read and the mode changed belong
  // to the same file.
  if (::stat(native.c_str(), &st) != 0) return FailWithErrno(errno, native);
  mode_t mode = st.st_mode & 07777;
  // Only the read-only attribute has an effect here. Setting it clears write for owner, group and
  // others, so 0664 becomes 0444. Clearing it gives back the owner's bit alone, so 0444 becomes
  // 0644 and not 0664.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // Skipping chmod when the mode is unchanged lets a request that changes nothing succeed even for
  // a caller who may not change the mode.
  if (mode != (st.st_mode & 07777) && ::chmod(native.c_str(), mode) != 0) return FailWithErrno(errno, native);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
  if (!fileName || !*fileName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::string native = Native(fileName);
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder passes the folder test below and only the
  // link is unlinked.
  if (::lstat(native.c_str(), &st) != 0) return FailWithErrno(errno, native);
  // Folders are removed with RemoveDirectory; a read-only file stays.
  if (S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  // unlink asks for write permission on the containing folder, not on the file, so the read-only
  // rule has to be enforced here. The owner's write bit decides, the same bit that
  // SetFileAttributesW restores.
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return FailWith(ERROR_ACCESS_DENIED);
  if (::unlink(native.c_str()) != 0) return FailWithErrno(errno, native);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (!fileName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::wstring wide = Wide(fileName);
  return DeleteFileW(wide.c_str());
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  if (!pathName || !*pathName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::string native = Native(pathName);
  // For mkdir, ENOENT points to a missing parent rather than a missing target, so it is passed on
  // as ENOTDIR, a fault in the path.
  if (::mkdir(native.c_str(), 0777) != 0) return FailWithErrno(errno == ENOENT ? ENOTDIR : errno, native);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES sa) {
  if (!pathName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::wstring wide = Wide(pathName);
  return CreateDirectoryW(wide.c_str(), sa);
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  if (!pathName || !*pathName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::string native = Native(pathName);
  if (::rmdir(native.c_str()) != 0) {
    // Saved at once, because the lstat below may overwrite errno.
    const int err = errno;
    // POSIX allows either code for a folder that still has entries.
    if (err == ENOTEMPTY || err == EEXIST) return FailWith(ERROR_DIR_NOT_EMPTY);
    // rmdir gives ENOTDIR both when the target is not a folder and when a parent is not one. If
    // "a.txt" is a file, lstat succeeds on it and the answer is ERROR_DIRECTORY; for "a.txt\b"
    // lstat fails too and the original error is mapped instead.
    if (err == ENOTDIR) {
      struct stat st {};
      if (::lstat(native.c_str(), &st) == 0) return FailWith(ERROR_DIRECTORY);
    }
    return FailWithErrno(err, native);
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  if (!pathName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::wstring wide = Wide(pathName);
  return RemoveDirectoryW(wide.c_str());
}

BOOL PathFileExistsW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  // Any failure to read the attributes counts as "does not exist", and leaves its last error set.
  // A null or empty path returns above without touching the last error.
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

BOOL PathFileExistsA(LPCSTR path) {
  if (!path || !*path) return FALSE;
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

namespace {

// A time that says "leave it": no time, or zero.
bool Unset(const FILETIME* t) { return !t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0); }

struct timespec ToTimespec(const FILETIME& t) {
  const long long ns = FromFileTime(t);
  struct timespec ts {};
  ts.tv_sec = ns / 1000000000LL;
  ts.tv_nsec = ns % 1000000000LL;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder, which
  // futimens would reject. For -1.5 seconds the parts are -1 and -500000000; borrowing a second
  // makes them -2 and 500000000.
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000L;
    ts.tv_sec -= 1;
  }
  return ts;
}

}  // namespace

BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime) {
  auto f = LookupHandleAs<FileObject>(file);
  if (!f) return FailWith(ERROR_INVALID_HANDLE);
  const int fd = f->NativeFd();
  // An object without a native descriptor has no file times to query.
  if (fd < 0) return FailWith(ERROR_INVALID_FUNCTION);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const int err = QueryFileInfoFd(fd, &data); err != 0) return FailWithErrno(err);
  if (creationTime) *creationTime = data.ftCreationTime;
  if (lastAccessTime) *lastAccessTime = data.ftLastAccessTime;
  if (lastWriteTime) *lastWriteTime = data.ftLastWriteTime;
  return TRUE;
}

// The creation time is accepted but ignored, since futimens can set only the access and
// modification times.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccessTime, const FILETIME* lastWriteTime) {
  auto f = LookupHandleAs<FileObject>(file);
  if (!f) return FailWith(ERROR_INVALID_HANDLE);
  const int fd = f->NativeFd();
  if (fd < 0) return FailWith(ERROR_INVALID_FUNCTION);
  struct timespec times[2];
  // UTIME_OMIT keeps the stored time, and tv_sec is then ignored. Both slots start this way, so a
  // time the caller leaves unset survives.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (!Unset(lastAccessTime)) times[0] = ToTimespec(*lastAccessTime);
  if (!Unset(lastWriteTime)) times[1] = ToTimespec(*lastWriteTime);
  if (::futimens(fd, times) != 0) return FailWithErrno(errno);
  return TRUE;
}
