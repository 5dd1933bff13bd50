/*
 * Delivers folder changes from the kernel to registered listeners. The first watch opens the
 * inotify descriptor and starts a detached thread, which sleeps in poll(), reads until the
 * descriptor is drained and dispatches each buffer. mu_ guards the watch table and the batch and
 * stays held while listeners are called. Methods ending in Locked expect the caller to hold it;
 * calling Watch from a callback would lock it twice.
 */
#include "inotify_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace win32::detail {

namespace {

// IN_ONLYDIR is a flag, not an event: adding a watch fails if the path is not a folder. Adding a
// folder again replaces its mask in the kernel, so one shared mask keeps a second listener from
// narrowing the first one's events.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

InotifyWatcher& InotifyWatcher::Instance() {
  // Never destroyed: its thread runs for the life of the process.
  static auto* watcher = new InotifyWatcher;
  return *watcher;
}

InotifyWatcher::InotifyWatcher() = default;

// If the thread cannot start, the descriptor stays open and the next call tries again with it.
// errno is set by hand there, because callers report failure through it.
bool InotifyWatcher::StartLocked() {
  if (started_) return true;
  if (fd_ < 0) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ < 0) return false;
  }
  try {
    std::thread([this] { Run(); }).detach();
  } catch (...) {
    errno = EAGAIN;
    return false;
  }
  started_ = true;
  return true;
}

int InotifyWatcher::Watch(const std::string& folder, Listener* listener) {
  std::lock_guard<std::mutex> lock(mu_);
  return WatchLocked(folder, listener);
}

int InotifyWatcher::WatchLocked(const std::string& folder, Listener* listener) {
  if (!StartLocked()) return -1;
  const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
  if (wd < 0) return -1;
  WatchEntry& entry = watches_[wd];
  // The kernel gives the same descriptor for the same folder under another path, so the first path
  // given is the one kept.
  if (entry.folder.empty()) entry.folder = folder;
  if (std::find(entry.listeners.begin(), entry.listeners.end(), listener) == entry.listeners.end())
    entry.listeners.push_back(listener);
  return wd;
}

void InotifyWatcher::UnwatchLocked(int wd, Listener* listener) {
  auto it = watches_.find(wd);
  if (it == watches_.end()) return;
  auto& listeners = it->second.listeners;
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
  batch_.erase(std::remove(batch_.begin(), batch_.end(), listener), batch_.end());
  if (listeners.empty()) {
    ::inotify_rm_watch(fd_, wd);
    watches_.erase(it);
  }
}

std::string InotifyWatcher::FolderLocked(int wd) const {
  auto it = watches_.find(wd);
  return it == watches_.end() ? std::string() : it->second.folder;
}

void InotifyWatcher::Run() {
  alignas(struct inotify_event) char buffer[64 * 1024];
  for (;;) {
    struct pollfd p {fd_, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      // The descriptor does not block, so an empty queue ends this loop and the thread returns to
      // poll().
      if (n <= 0) break;  // drained (EAGAIN)
      std::lock_guard<std::mutex> lock(mu_);
      Dispatch(buffer, static_cast<std::size_t>(n));
    }
  }
}

void InotifyWatcher::Dispatch(const char* data, std::size_t size) {
  auto mark = [this](Listener* l) {
    if (std::find(batch_.begin(), batch_.end(), l) == batch_.end()) batch_.push_back(l);
  };
  for (std::size_t offset = 0; offset + sizeof(struct inotify_event) <= size;) {
    const auto* event = reinterpret_cast<const struct inotify_event*>(data + offset);
    // Moved on before the checks below, so that a continue cannot read the same event twice. len
    // counts the zero padding after the name, which the view on the next line leaves out by
    // stopping at the first zero.
    offset += sizeof(struct inotify_event) + event->len;
    const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();

    if (event->mask & IN_Q_OVERFLOW) {
      // Events were lost: every listener counts as changed.
      for (auto& [wd, entry] : watches_)
        for (Listener* l : entry.listeners) {
          l->OnEventLocked(wd, IN_Q_OVERFLOW, {});
          mark(l);
        }
      continue;
    }
    auto it = watches_.find(event->wd);
    if (it == watches_.end()) continue;  // removed already
    // A copy, because a callback may add a listener to this same watch and so reallocate the
    // vector being walked.
    const std::vector<Listener*> listeners = it->second.listeners;
    for (Listener* l : listeners) {
      l->OnEventLocked(event->wd, event->mask, name);
      mark(l);
    }
    // The kernel has dropped this watch (its folder is gone).
    if (event->mask & IN_IGNORED) watches_.erase(event->wd);
  }
  // A listener is marked once however many events it had, so it gets one closing call per read.
  const std::vector<Listener*> batch = std::move(batch_);
  batch_.clear();
  for (Listener* l : batch) l->OnBatchDoneLocked();
}

}  // namespace win32::detail
