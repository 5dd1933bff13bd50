// Folder change notifications on inotify. Each notification handle is a
// kernel object that listens to the shared watcher; a change that its filter
// names signals it.

#include "win32/change_notify.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "file_errors.h"
#include "inotify_watcher.h"
#include "win32/detail/kernel_object.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/text.h"

using namespace win32::detail;

namespace {

// A filter with a bit outside this set is refused by FindFirstChangeNotificationW.
constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

// The filter bits that one inotify event stands for.
DWORD FiltersOf(std::uint32_t mask) {
  const bool folder = mask & IN_ISDIR;
  const DWORD names = folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
  DWORD filters = 0;
  // A rename can arrive as a moved-from and a moved-to event, and either one counts as a name
  // change.
  if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) filters |= names;
  // A new folder therefore gives DIR_NAME and CREATION, and a new file gives FILE_NAME and
  // CREATION.
  if (mask & IN_CREATE) filters |= FILE_NOTIFY_CHANGE_CREATION;
  // A file renamed into place is how the profile and registry files are
  // written, so it counts as a write of that file as well.
  if ((mask & IN_MOVED_TO) && !folder) filters |= FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (mask & IN_MODIFY) filters |= FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  // Attribute changes include permissions and times set explicitly.
  if (mask & IN_ATTRIB)
    filters |= FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_LAST_WRITE;
  return filters;
}

// Works in two stages. Events set changed_ under the watcher's lock, and the end of a batch turns
// that into one signal under KernelLock. A change that comes while the handle is still signaled is
// kept as pending until the handle is re-armed.
class ChangeNotification final : public KernelObject, private InotifyWatcher::Listener {
 public:
  ChangeNotification(DWORD filter, bool subtree) : filter_(filter), subtree_(subtree) {}

  ~ChangeNotification() override {
    auto& watcher = InotifyWatcher::Instance();
    // The watcher was given a plain pointer to this object, so the watches must be withdrawn under
    // its lock before the object goes away.
    std::lock_guard<std::mutex> lock(watcher.Lock());
    for (int wd : wds_) watcher.UnwatchLocked(wd, this);
  }

  // Sets up the watches; returns 0 or an errno value.
  int Start(const std::string& folder) {
    auto& watcher = InotifyWatcher::Instance();
    std::lock_guard<std::mutex> lock(watcher.Lock());
    root_ = watcher.WatchLocked(folder, this);
    if (root_ < 0) return errno;
    wds_.insert(root_);
    // Only a failure on the root makes Start fail; folders below that cannot be watched are passed
    // over.
    if (subtree_) WatchBelowLocked(folder);
    return 0;
  }

  bool IsSignaledLocked(DWORD) const override { return signaled_; }

  // Re-arms. A change recorded while signaled signals again at once.
  bool RearmLocked() {
    // With the root folder gone nothing more can be reported, so re-arming is refused.
    if (gone_) return false;
    // Several changes while signaled leave one pending mark, so they cause one further signal, not
    // one each.
    signaled_ = pending_;
    pending_ = false;
    return true;
  }

 private:
  void WatchBelowLocked(const std::string& folder) {
    auto& watcher = InotifyWatcher::Instance();
    std::error_code ec;
    // An error ends the walk quietly and keeps the watches set so far.
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      // The directory test follows symbolic links, so links are excluded separately; they could
      // lead out of the tree or round in a circle.
      if (!it->is_directory(typeError) || it->is_symlink(typeError)) continue;
      const int wd = watcher.WatchLocked(it->path().string(), this);
      if (wd >= 0) wds_.insert(wd);
    }
  }

  void OnEventLocked(int wd, std::uint32_t mask, std::string_view name) override {
    // Events were lost and nobody can tell which, so this counts as a change whatever the filter
    // says.
    if (mask & IN_Q_OVERFLOW) {
      changed_ = true;
      return;
    }
    // The kernel has already dropped this watch. Its number must leave the set, or the destructor
    // would unwatch a dead one.
    if (mask & IN_IGNORED) {
      wds_.erase(wd);
      if (wd == root_) rootGone_ = changed_ = true;
      return;
    }
    // Deleting or moving the root signals regardless of the filter.
    if (wd == root_ && (mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
      rootGone_ = changed_ = true;
      return;
    }
    if (subtree_ && (mask & IN_ISDIR) && (mask & (IN_CREATE | IN_MOVED_TO)) && !name.empty()) {
      // A new folder below: watch it and whatever it already holds.
      auto& watcher = InotifyWatcher::Instance();
      const std::string folder = watcher.FolderLocked(wd) + "/" + std::string(name);
      // The folder is watched before it is walked: a subfolder made earlier is found by the walk,
      // and a later one raises an event. This happens before the filter test, so it does not
      // depend on the filter naming folders.
      const int added = watcher.WatchLocked(folder, this);
      if (added >= 0) {
        wds_.insert(added);
        WatchBelowLocked(folder);
      }
    }
    if (FiltersOf(mask) & filter_) changed_ = true;
  }

  void OnBatchDoneLocked() override {
    if (!changed_) return;
    changed_ = false;
    // The locks are taken in this order, the watcher's first and then KernelLock. Taking them the
    // other way round elsewhere could deadlock.
    std::lock_guard<std::mutex> lock(KernelLock());
    if (rootGone_) gone_ = true;
    if (signaled_) {
      pending_ = true;
    } else {
      signaled_ = true;
      NotifyLocked();
    }
  }

  const DWORD filter_;
  const bool subtree_;
  // Guarded by the watcher's lock.
  int root_ = -1;
  std::set<int> wds_;
  bool changed_ = false;
  bool rootGone_ = false;
  // Guarded by KernelLock.
  bool signaled_ = false;
  bool pending_ = false;
  // Repeats rootGone_ under KernelLock, so RearmLocked can read it without the watcher's lock.
  bool gone_ = false;
};

}  // namespace

HANDLE FindFirstChangeNotificationW(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter) {
  if (notifyFilter == 0 || (notifyFilter & ~kKnownFilters)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!pathName || !*pathName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string folder = win32::host::ToNative(std::wstring_view(pathName));
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    FailWithErrno(errno, folder);
    return INVALID_HANDLE_VALUE;
  }
  // inotify would accept a plain file as well, so files must be turned away here.
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  auto notification = std::make_shared<ChangeNotification>(notifyFilter, watchSubtree != FALSE);
  if (const int err = notification->Start(folder); err != 0) {
    // From inotify, ENOSPC means that the limit on watches is reached, not that the disk is full.
    SetLastError(err == ENOSPC || err == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(err, folder));
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::move(notification));
}

HANDLE FindFirstChangeNotificationA(LPCSTR pathName, BOOL watchSubtree, DWORD notifyFilter) {
  if (!pathName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::wstring wide = win32::Utf8ToWide(pathName);
  return FindFirstChangeNotificationW(wide.c_str(), watchSubtree, notifyFilter);
}

BOOL FindNextChangeNotification(HANDLE changeHandle) {
  auto notification = LookupHandleAs<ChangeNotification>(changeHandle);
  if (!notification) return FailWith(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> lock(KernelLock());
  if (!notification->RearmLocked()) return FailWith(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE changeHandle) {
  // The typed lookup comes first, so a handle of another kind is not closed by this call.
  if (!LookupHandleAs<ChangeNotification>(changeHandle) || !RemoveHandle(changeHandle))
    return FailWith(ERROR_INVALID_HANDLE);
  return TRUE;
}
