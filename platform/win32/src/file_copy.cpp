// Copying and moving files. A copy is written to a new file beside its target
// and renamed into place, so that a reader (or a crash) never sees a partial
// target, and a failed copy leaves the old target as it was.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_errors.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/host.h"
#include "win32/text.h"

using namespace win32::detail;

namespace {

std::string Native(LPCWSTR path) { return win32::host::ToNative(std::wstring_view(path)); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool ReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR); }

// Renames without replacing an existing `to`; EEXIST when it exists.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link fails on an existing name.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int CopyData(int in, int out) {
  // In the kernel while it can (no trip through this process's memory);
  // read and write where the file systems do not allow it.
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) return errno;
    break;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
  }
}

// Copies the regular file `from` (whose status is `st`) to `to` with its
// permissions and times. Returns 0 or an errno value (EEXIST when `replace`
// is false and `to` exists).
int CopyRegularFile(const std::string& from, const struct stat& st, const std::string& to, bool replace) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path target(to);
  const std::string temp = (target.parent_path() / ("." + target.filename().string() + ".copy-" +
                                                   std::to_string(::getpid()) + "-" +
                                                   std::to_string(counter.fetch_add(1))))
                               .string();
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = CopyData(in, out);
  ::close(in);
  if (err == 0 && ::fchmod(out, st.st_mode & 07777) != 0) err = errno;
  if (err == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) err = errno;
  }
  if (::close(out) != 0 && err == 0) err = errno;
  if (err == 0) {
    if (replace) {
      if (::rename(temp.c_str(), to.c_str()) != 0) err = errno;
    } else {
      err = RenameNoReplace(temp, to);
    }
  }
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

// The exact native name for a Windows target: its folder mapped as usual, its
// last part as written (so that a rename can change letter case only).
std::string ExactTarget(LPCWSTR windowsPath, const std::string& mapped) {
  std::wstring_view text(windowsPath);
  const std::size_t cut = text.find_last_of(L"\\/");
  const std::wstring_view last = cut == std::wstring_view::npos ? text : text.substr(cut + 1);
  if (last.empty()) return mapped;
  return (std::filesystem::path(mapped).parent_path() / win32::WideToUtf8(last)).string();
}

}  // namespace

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  if (!existingFileName || !*existingFileName || !newFileName || !*newFileName)
    return FailWith(ERROR_PATH_NOT_FOUND);
  const std::string from = Native(existingFileName);
  const std::string to = Native(newFileName);
  struct stat src {};
  if (::stat(from.c_str(), &src) != 0) return FailWithErrno(errno, from);
  if (!S_ISREG(src.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  struct stat dst {};
  if (::stat(to.c_str(), &dst) == 0) {
    if (SameFile(src, dst)) return FailWith(ERROR_SHARING_VIOLATION);
    if (failIfExists) return FailWith(ERROR_FILE_EXISTS);
    if (S_ISDIR(dst.st_mode) || ReadOnly(dst)) return FailWith(ERROR_ACCESS_DENIED);
  }
  const int err = CopyRegularFile(from, src, to, !failIfExists);
  if (err == EEXIST) return FailWith(ERROR_FILE_EXISTS);
  if (err != 0) return FailWithErrno(err, to);
  return TRUE;
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  if (!existingFileName || !newFileName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::wstring from = win32::Utf8ToWide(existingFileName);
  const std::wstring to = win32::Utf8ToWide(newFileName);
  return CopyFileW(from.c_str(), to.c_str(), failIfExists);
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return FailWith(ERROR_NOT_SUPPORTED);
  if (!existingFileName || !*existingFileName || !newFileName || !*newFileName)
    return FailWith(ERROR_PATH_NOT_FOUND);
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  const std::string from = Native(existingFileName);
  std::string to = Native(newFileName);
  struct stat src {};
  if (::lstat(from.c_str(), &src) != 0) return FailWithErrno(errno, from);

  int err = 0;
  struct stat dst {};
  if (::lstat(to.c_str(), &dst) == 0) {
    if (SameFile(src, dst)) {
      // The same entry, perhaps named in another letter case: rename to the
      // name as written.
      to = ExactTarget(newFileName, to);
      if (to == from) return TRUE;
      if (::rename(from.c_str(), to.c_str()) != 0) return FailWithErrno(errno, to);
      return TRUE;
    }
    if (!replace) return FailWith(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || ReadOnly(dst)) return FailWith(ERROR_ACCESS_DENIED);
    if (::rename(from.c_str(), to.c_str()) != 0) err = errno;
  } else {
    err = replace ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno) : RenameNoReplace(from, to);
    if (err == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
  }
  if (err == 0) return TRUE;
  if (err != EXDEV) return FailWithErrno(err, to);

  // Another volume: a file may be copied and its original deleted; a folder
  // cannot move.
  if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode)) return FailWith(ERROR_NOT_SAME_DEVICE);
  struct stat content {};
  if (::stat(from.c_str(), &content) != 0) return FailWithErrno(errno, from);
  if (!S_ISREG(content.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  err = CopyRegularFile(from, content, to, replace);
  if (err == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
  if (err != 0) return FailWithErrno(err, to);
  if (::unlink(from.c_str()) != 0) return FailWithErrno(errno, from);
  return TRUE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
  if (!existingFileName || !newFileName) return FailWith(ERROR_PATH_NOT_FOUND);
  const std::wstring from = win32::Utf8ToWide(existingFileName);
  const std::wstring to = win32::Utf8ToWide(newFileName);
  return MoveFileW(from.c_str(), to.c_str());
}
