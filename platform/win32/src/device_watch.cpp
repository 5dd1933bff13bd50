// The device watch thread and its subscribers.
//
// The thread follows <root>/Devices with inotify (and <root> itself, to see
// the folder appear). The table file is replaced by a rename on every save,
// so a rename onto it, a completed write, or its removal means a new table.
// A run of the thread belongs to one host root; when a subscriber comes
// while the host root has moved, a new run for the new root replaces the
// old one. The thread never reads the environment itself.
#include "device_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "setupapi_device_row.h"
#include "win32/host.h"

namespace fs = std::filesystem;

namespace win32::devices::detail {

namespace {

constexpr const char* kDevicesFolder = "Devices";
constexpr const char* kTableFile = "devices.json";
// How often a run re-tries to watch folders that do not exist yet, and how
// often it re-reads the table when inotify cannot be had.
constexpr int kRetryMs = 250;

class WatchRun;

struct Subscription {
  SubscriptionId id = 0;
  EventHandler handler;
  bool active = true;             // guarded by Watch::lock_
  bool busy = false;              // a delivery runs; guarded by Watch::lock_
  std::thread::id busyThread;     // the thread that runs it
};

class Watch {
 public:
  static Watch& Get() {
    static Watch* watch = new Watch;  // used until the process ends
    return *watch;
  }

  SubscriptionId Subscribe(EventHandler handler);
  void Unsubscribe(SubscriptionId id);
  // Called by a run's thread for each batch of changes.
  void Dispatch(const WatchRun& run, const std::vector<DeviceEvent>& events);

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  std::vector<std::shared_ptr<Subscription>> subs_;
  std::shared_ptr<WatchRun> run_;
  SubscriptionId nextId_ = 1;
};

class WatchRun : public std::enable_shared_from_this<WatchRun> {
 public:
  explicit WatchRun(fs::path root)
      : root_(std::move(root)), folder_(root_ / kDevicesFolder), file_(folder_ / kTableFile) {}
  ~WatchRun() {
    if (inotifyFd_ >= 0) ::close(inotifyFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  const fs::path& root() const { return root_; }
  bool stopping() const { return stop_.load(); }

  // Sets the watches, takes the table as it is now as the baseline, and
  // starts the thread. False when the run cannot be had.
  bool Start() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
    // Without inotify the run still works, re-reading the table now and then.
    inotifyFd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    Arm();
    baseline_ = Cleaned(Load(file_));
    thread_ = std::thread([self = shared_from_this()] { self->Loop(); });
    return true;
  }

  // Ends the thread: joined, or left to end by itself when the caller is
  // that thread (a handler that dropped the last subscription).
  void Stop() {
    stop_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

 private:
  // Adds the watches that are missing; true when the table folder's watch
  // was added now (the table may have changed unseen before it).
  bool Arm() {
    if (inotifyFd_ < 0) return false;
    if (rootWd_ < 0)
      rootWd_ = ::inotify_add_watch(inotifyFd_, root_.c_str(),
                                    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (folderWd_ >= 0) return false;
    folderWd_ = ::inotify_add_watch(inotifyFd_, folder_.c_str(),
                                    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR);
    return folderWd_ >= 0;
  }

  void Forget(int& wd) {
    if (wd >= 0) ::inotify_rm_watch(inotifyFd_, wd);
    wd = -1;
  }

  // Reads the pending inotify events; true when the table may have changed.
  bool ReadEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    bool changed = false;
    for (;;) {
      const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t pos = 0; pos < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + pos);
        pos += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        const std::string name = ev->len ? std::string(ev->name) : std::string();
        if (ev->mask & IN_Q_OVERFLOW) changed = true;
        if (ev->wd == folderWd_ && folderWd_ >= 0) {
          if (ev->mask & IN_IGNORED) {
            folderWd_ = -1;
            changed = true;
          } else if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            Forget(folderWd_);
            changed = true;
          } else if (name == kTableFile) {
            changed = true;
          }
        } else if (ev->wd == rootWd_ && rootWd_ >= 0) {
          if (ev->mask & IN_IGNORED) {
            rootWd_ = -1;
          } else if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            Forget(rootWd_);
          } else if (name == kDevicesFolder) {
            changed = true;
          }
        }
      }
    }
    return changed;
  }

  void Loop() {
    while (!stop_.load()) {
      const bool watching = inotifyFd_ >= 0 && (folderWd_ >= 0 || rootWd_ >= 0);
      pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
      const int n = ::poll(fds, inotifyFd_ >= 0 ? 2 : 1, watching ? -1 : kRetryMs);
      if (stop_.load()) break;
      if (n < 0 && errno != EINTR) break;
      bool changed = inotifyFd_ < 0 && n == 0;  // no inotify: re-read on every tick
      if (n > 0 && (fds[1].revents & POLLIN)) changed = ReadEvents() || changed;
      if (Arm()) changed = true;
      if (!changed) continue;
      DeviceTable table = Cleaned(Load(file_));
      std::vector<DeviceEvent> events = DiffTables(baseline_, table);
      baseline_ = std::move(table);
      if (!events.empty()) Watch::Get().Dispatch(*this, events);
    }
  }

  const fs::path root_;
  const fs::path folder_;
  const fs::path file_;
  int inotifyFd_ = -1;
  int wakeFd_ = -1;
  int rootWd_ = -1;
  int folderWd_ = -1;
  std::atomic<bool> stop_{false};
  DeviceTable baseline_;  // the run thread's own once it started
  std::thread thread_;
};

SubscriptionId Watch::Subscribe(EventHandler handler) {
  const fs::path root = host::Root();
  std::shared_ptr<WatchRun> stale;
  SubscriptionId id = 0;
  {
    std::lock_guard lock(lock_);
    if (run_ && run_->root() != root) stale = std::move(run_);
    if (!run_) {
      auto run = std::make_shared<WatchRun>(root);
      if (run->Start()) run_ = std::move(run);
    }
    if (run_) {
      auto sub = std::make_shared<Subscription>();
      sub->id = id = nextId_++;
      sub->handler = std::move(handler);
      subs_.push_back(std::move(sub));
    }
  }
  if (stale) stale->Stop();
  return id;
}

void Watch::Unsubscribe(SubscriptionId id) {
  std::shared_ptr<WatchRun> stopping;
  {
    std::unique_lock lock(lock_);
    auto it = std::find_if(subs_.begin(), subs_.end(), [&](const auto& s) { return s->id == id; });
    if (it == subs_.end()) return;
    std::shared_ptr<Subscription> sub = *it;
    subs_.erase(it);
    sub->active = false;
    const auto self = std::this_thread::get_id();
    idle_.wait(lock, [&] { return !sub->busy || sub->busyThread == self; });
    if (subs_.empty()) stopping = std::move(run_);
  }
  if (stopping) stopping->Stop();
}

void Watch::Dispatch(const WatchRun& run, const std::vector<DeviceEvent>& events) {
  std::vector<std::shared_ptr<Subscription>> subs;
  {
    std::lock_guard lock(lock_);
    subs = subs_;
  }
  for (const DeviceEvent& event : events) {
    for (const auto& sub : subs) {
      std::unique_lock lock(lock_);
      if (run.stopping() || !sub->active) continue;
      sub->busy = true;
      sub->busyThread = std::this_thread::get_id();
      lock.unlock();
      sub->handler(event);
      lock.lock();
      sub->busy = false;
      idle_.notify_all();
    }
  }
}

}  // namespace

SubscriptionId Subscribe(EventHandler handler) { return Watch::Get().Subscribe(std::move(handler)); }

void Unsubscribe(SubscriptionId id) { Watch::Get().Unsubscribe(id); }

}  // namespace win32::devices::detail
