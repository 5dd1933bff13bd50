/*
 * Checks, creates and appends to paths while refusing symbolic links below the drive root. A path
 * is first split into its native drive folder and the parts below it. Creating and opening then
 * walk those parts through folder descriptors, so each lookup starts from a folder already held
 * open. IsLinkFreePath looks at names alone, so its answer describes the moment of the call.
 */
#include "service/LinkFreePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <string_view>
#include <vector>

#include "win32/errors.h"
#include "win32/host.h"

namespace {

bool Reject(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

bool Fail(DWORD error, std::string* why = nullptr, const char* reason = nullptr) {
  SetLastError(error);
  if (reason) Reject(why, reason);
  return false;
}

// The drive root of `path` ("C:\") as a native folder and the native names
// of the parts below it, as the host maps them (letter case resolved).
bool SplitNative(const std::wstring& path, std::string* drive, std::vector<std::string>* parts, std::string* why) {
  // `C:\logs` passes, while `C:logs` and `\\host\share` do not. The 0x7f test keeps out non-ASCII
  // letters that iswalpha may accept.
  if (path.size() < 3 || !std::iswalpha(path[0]) || path[0] > 0x7f || path[1] != L':' ||
      (path[2] != L'\\' && path[2] != L'/'))
    return Reject(why, "not an absolute drive path");
  *drive = win32::host::ToNative(path.substr(0, 3));
  const std::string native = win32::host::ToNative(path);
  // The slash test matters: with the drive at `/x/c`, a bare prefix comparison would also accept
  // `/x/c2/file`.
  if (native.size() < drive->size() || native.compare(0, drive->size(), *drive) != 0 ||
      (native.size() > drive->size() && native[drive->size()] != '/'))
    return Reject(why, "leaves its drive");
  parts->clear();
  std::size_t at = drive->size();
  // Runs of slashes make no empty parts, so `/a//b` below the drive gives `a` and `b`; the drive
  // root alone gives no parts.
  while (at < native.size()) {
    while (at < native.size() && native[at] == '/') ++at;
    const std::size_t end = std::min(native.find('/', at), native.size());
    if (end > at) parts->push_back(native.substr(at, end - at));
    at = end;
  }
  return true;
}

// Opens the folder that holds the last part (all parts before it walked
// without following a link); -1 with the last error and `why` set otherwise.
int OpenParent(const std::string& drive, const std::vector<std::string>& parts, std::string* why) {
  int fd = ::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Fail(ERROR_PATH_NOT_FOUND, why, "its drive is missing");
    return -1;
  }
  // Stops before the last part, so a path with one part returns the drive's own descriptor. The
  // caller must close whatever is returned.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int err = errno;
    // A link gives ELOOP or, with O_DIRECTORY, ENOTDIR: look at the part itself.
    struct stat st{};
    // Looks the part up relative to `fd`, so it has to run before that descriptor is closed; `err`
    // was saved because this call may change errno.
    const bool link = next < 0 && ::fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    ::close(fd);
    if (next < 0) {
      if (link || err == ELOOP)
        Fail(ERROR_ACCESS_DENIED, why, "a part of it is a symbolic link");
      else if (err == ENOENT)
        Fail(ERROR_PATH_NOT_FOUND, why, "a folder on its way is missing");
      else
        Fail(ERROR_PATH_NOT_FOUND, why, "a part of it is no folder");
      return -1;
    }
    fd = next;
  }
  return fd;
}

}  // namespace

bool IsLinkFreePath(const std::wstring& path, std::string* why) {
  std::string drive;
  std::vector<std::string> parts;
  if (!SplitNative(path, &drive, &parts, why)) return false;
  std::string native = drive;
  for (const std::string& part : parts) {
    native += "/" + part;
    struct stat st{};
    // The walk ends with success at the first name that lstat cannot read.
    if (::lstat(native.c_str(), &st) != 0) break;  // the rest does not exist yet
    if (S_ISLNK(st.st_mode)) return Reject(why, "a part of it is a symbolic link");
  }
  return true;
}

bool MakeFolderWithoutLinks(const std::wstring& path, bool mayExist, std::string* why) {
  std::string drive;
  std::vector<std::string> parts;
  // SplitNative sets only `why`, so the last error is added here without replacing the reason.
  if (!SplitNative(path, &drive, &parts, why)) return Fail(ERROR_PATH_NOT_FOUND);
  if (parts.empty()) return mayExist || Fail(ERROR_ALREADY_EXISTS, why, "it exists already");
  const int parent = OpenParent(drive, parts, why);
  if (parent < 0) return false;
  // Creating first and examining the name only on EEXIST leaves no gap between an existence test
  // and the creation. A link as the last part also ends in EEXIST and is told apart below.
  bool ok = ::mkdirat(parent, parts.back().c_str(), 0777) == 0;
  const int err = errno;
  if (!ok && err == EEXIST) {
    struct stat st{};
    if (::fstatat(parent, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      Fail(ERROR_ACCESS_DENIED, why, "it cannot be read");
    else if (S_ISLNK(st.st_mode))
      Fail(ERROR_ACCESS_DENIED, why, "a part of it is a symbolic link");
    else if (!S_ISDIR(st.st_mode))
      Fail(ERROR_DIRECTORY, why, "it is no folder");
    else if (!mayExist)
      Fail(ERROR_ALREADY_EXISTS, why, "it exists already");
    else
      ok = true;
  } else if (!ok) {
    Fail(err == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED, why, "it cannot be made");
  }
  ::close(parent);
  return ok;
}

int OpenForAppendWithoutLinks(const std::wstring& path, std::string* why) {
  std::string drive;
  std::vector<std::string> parts;
  if (!SplitNative(path, &drive, &parts, why)) return -1;
  if (parts.empty()) {
    Reject(why, "it is a drive root");
    return -1;
  }
  const int parent = OpenParent(drive, parts, why);
  if (parent < 0) return -1;
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming
  // the controlling one.
  const int fd = ::openat(parent, parts.back().c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  const int err = errno;
  ::close(parent);
  if (fd < 0) {
    Reject(why, err == ELOOP ? "a part of it is a symbolic link" : "it cannot be opened");
    return -1;
  }
  struct stat st{};
  // Asks the open descriptor rather than the name, so the answer is about the very file that would
  // be written.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Reject(why, "it is no regular file");
    return -1;
  }
  return fd;
}

bool AppendWithoutLinks(const std::wstring& path, const std::string& bytes, std::string* why) {
  const int fd = OpenForAppendWithoutLinks(path, why);
  if (fd < 0) return false;
  std::string_view rest = bytes;
  bool ok = true;
  while (!rest.empty()) {
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // other 6. Bytes written before a failure stay in the file.
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = Reject(why, "it cannot be written");
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}
