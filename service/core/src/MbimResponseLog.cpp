#include "service/MbimResponseLog.h"

#include "service/NoFollowOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "service/InstallDir.h"
#include "win32/host.h"

namespace {

// The file's native path as last opened, what it was resolved from, and the
// file kept open for appending. Resolving walks the install folder's path
// one folder at a time (to match the names' case), and opening and closing
// the file costs more than the write itself; the set completion of every AT
// request appends here while its caller waits.
struct ResponseLogFile {
  std::mutex lock;
  std::wstring installDir;
  std::string root;
  std::string native;
  int appendFd = -1;  // O_APPEND: writes land at the end, also after the file was emptied
};

ResponseLogFile& File() {
  static ResponseLogFile f;
  return f;
}

// Whether the path was resolved from this install folder and host root.
bool SameOrigin(const ResponseLogFile& f, const std::wstring& installDir, const std::string& root) {
  return !f.native.empty() && f.installDir == installDir && f.root == root;
}

void Remember(ResponseLogFile& f, const std::wstring& installDir, const std::string& root, const std::string& native) {
  if (f.native != native && f.appendFd >= 0) {
    ::close(f.appendFd);
    f.appendFd = -1;
  }
  f.installDir = installDir;
  f.root = root;
  f.native = native;
}

// The descriptor still names the file at the path: not removed or replaced.
bool StillLinked(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string MbimResponseLogPath() { return InstallPath(L"\\log.txt"); }

std::FILE* OpenMbimResponseLog(const char* mode) {
  const std::wstring installDir = InstallDir();
  const std::string root = win32::host::Root().string();
  ResponseLogFile& r = File();
  std::string native;
  {
    std::lock_guard<std::mutex> lock(r.lock);
    if (SameOrigin(r, installDir, root)) native = r.native;
  }
  if (!native.empty())
    if (std::FILE* f = FopenNoFollow(native, mode)) return f;
  // Not resolved yet, or the folders changed under the path: again.
  native = InstallPath(L"\\log.txt");
  std::FILE* f = FopenNoFollow(native, mode);
  if (f) {
    std::lock_guard<std::mutex> lock(r.lock);
    Remember(r, installDir, root, native);
  }
  return f;
}

bool AppendToMbimResponseLog(const unsigned char* data, std::size_t size) {
  const std::wstring installDir = InstallDir();
  const std::string root = win32::host::Root().string();
  ResponseLogFile& r = File();
  std::lock_guard<std::mutex> lock(r.lock);
  if (r.appendFd >= 0 && (!SameOrigin(r, installDir, root) || !StillLinked(r.appendFd))) {
    ::close(r.appendFd);
    r.appendFd = -1;
  }
  for (int attempt = 0; r.appendFd < 0 && attempt < 2; ++attempt) {
    // The path as resolved before first; resolved again when that fails.
    const std::string native = attempt == 0 && SameOrigin(r, installDir, root) ? r.native : InstallPath(L"\\log.txt");
    const int fd = OpenNoFollow(native, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) continue;
    Remember(r, installDir, root, native);
    r.appendFd = fd;
  }
  if (r.appendFd < 0) return false;
  return size == 0 || WriteAll(r.appendFd, data, size);
}

void ClearMbimResponseLog() {
  if (std::FILE* f = OpenMbimResponseLog("wb")) std::fclose(f);
}
