#include "service/MbimResponseLog.h"

#include <cstdio>
#include <mutex>

#include "service/InstallDir.h"
#include "win32/host.h"

namespace {

// The file's native path as last opened, and what it was resolved from.
// Resolving walks the install folder's path one folder at a time (to match
// the names' case), which costs more than the write itself; the set
// completion of every AT request writes here.
struct ResolvedPath {
  std::mutex lock;
  std::wstring installDir;
  std::string root;
  std::string native;
};

ResolvedPath& Resolved() {
  static ResolvedPath r;
  return r;
}

}  // namespace

std::string MbimResponseLogPath() { return InstallPath(L"\\log.txt"); }

std::FILE* OpenMbimResponseLog(const char* mode) {
  const std::wstring installDir = InstallDir();
  const std::string root = win32::host::Root().string();
  ResolvedPath& r = Resolved();
  std::string native;
  {
    std::lock_guard<std::mutex> lock(r.lock);
    if (r.installDir == installDir && r.root == root) native = r.native;
  }
  if (!native.empty())
    if (std::FILE* f = std::fopen(native.c_str(), mode)) return f;
  // Not resolved yet, or the folders changed under the path: again.
  native = InstallPath(L"\\log.txt");
  std::FILE* f = std::fopen(native.c_str(), mode);
  if (f) {
    std::lock_guard<std::mutex> lock(r.lock);
    r.installDir = installDir;
    r.root = root;
    r.native = native;
  }
  return f;
}

void ClearMbimResponseLog() {
  if (std::FILE* f = OpenMbimResponseLog("wb")) std::fclose(f);
}
