#include "ini_file.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "atomic_file.h"
#include "win32/errors.h"
#include "win32/host.h"

namespace win32::detail {

namespace {

DWORD Win32ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:   // a symbolic link: never written through
    case EINVAL:  // not a regular file (FIFO, device, socket)
      return ERROR_ACCESS_DENIED;
    case EWOULDBLOCK:  // the folder lock stayed taken past its bound
      return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    default:
      return ERROR_CANTWRITE;
  }
}

// How long a write waits for another writer's lock of the folder. Other
// writers' cycles take milliseconds; a program that holds the lock for good
// makes the write fail instead of stalling the thread.
constexpr std::chrono::milliseconds kFolderLockBound{1000};

// Writers of one folder in this process take turns on that folder's lock
// before they try the folder's flock, so that they never compete for it by
// polling; writers of other folders are never held up by them.
std::mutex& FolderWriteLock(const std::string& folder) {
  static std::mutex* guard = new std::mutex;  // never destroyed: late threads may still write
  static auto* locks = new std::map<std::string, std::unique_ptr<std::mutex>>;
  std::lock_guard<std::mutex> lock(*guard);
  auto& m = (*locks)[folder];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

}  // namespace

std::string ProfilePath(std::string_view windowsName) {
  if (windowsName.find_first_of("\\/:") == std::string_view::npos) {
    const std::filesystem::path windowsDir = host::ToNative(std::string_view("C:\\Windows"));
    std::error_code ec;
    std::filesystem::create_directories(windowsDir, ec);  // always present on a real machine
    return host::ToNative("C:\\Windows\\" + std::string(windowsName));
  }
  return host::ToNative(windowsName);
}

std::optional<IniDocument> LoadProfile(const std::string& nativePath) {
  auto bytes = ReadWholeFile(nativePath);
  if (!bytes) return std::nullopt;
  return IniDocument::Parse(*bytes);
}

DWORD EditProfile(const std::string& nativePath, const std::function<bool(IniDocument&)>& edit) {
  // The wait for another process's flock of the folder is bounded, and only
  // this folder's writers wait behind it.
  std::string folder = std::filesystem::path(nativePath).parent_path().string();
  if (folder.empty()) folder = ".";
  std::lock_guard<std::mutex> guard(FolderWriteLock(folder));
  ExclusiveFileLock folderLock(folder, false, kFolderLockBound);

  IniDocument doc;
  int readError = 0;
  // A symbolic link at the file is refused: a write never reaches the file it
  // names, and its content is never copied beside the link.
  if (auto bytes = ReadWholeFile(nativePath, &readError, ReadLimits{.followLink = false})) {
    doc = IniDocument::Parse(*bytes);
  } else if (readError != ENOENT) {
    return Win32ErrorFromErrno(readError);
  }
  if (!edit(doc)) return ERROR_SUCCESS;  // nothing to write: a missing file stays missing
  if (!folderLock.locked()) return Win32ErrorFromErrno(folderLock.error());
  if (const int e = ReplaceFileAtomically(nativePath, doc.Serialize())) return Win32ErrorFromErrno(e);
  return ERROR_SUCCESS;
}

}  // namespace win32::detail
