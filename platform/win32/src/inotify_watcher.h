// One inotify instance for the whole process, read by one thread that sleeps
// in poll() until the kernel reports something. Folder watches are shared:
// the kernel gives one watch per folder, so each watch keeps the list of the
// listeners that asked for it and is removed with its last listener.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

class InotifyWatcher {
 public:
  class Listener {
   public:
    // Both run on the watcher thread with the watcher's lock held. A listener
    // may add watches from here with WatchLocked.
    virtual void OnEventLocked(int wd, std::uint32_t mask, std::string_view name) = 0;
    // After the events of one read have been handed out.
    virtual void OnBatchDoneLocked() = 0;

   protected:
    ~Listener() = default;
  };

  static InotifyWatcher& Instance();

  std::mutex& Lock() { return mu_; }

  // Watches a folder for `listener`. Returns the watch descriptor, or -1 with
  // errno set.
  int Watch(const std::string& folder, Listener* listener);
  int WatchLocked(const std::string& folder, Listener* listener);
  // Drops the listener from a watch; the last one removes the watch. After
  // this returns the listener is never called for that watch again.
  void UnwatchLocked(int wd, Listener* listener);
  // The folder a watch was made for.
  std::string FolderLocked(int wd) const;

 private:
  InotifyWatcher();
  bool StartLocked();
  void Run();
  void Dispatch(const char* data, std::size_t size);

  struct WatchEntry {
    std::string folder;
    std::vector<Listener*> listeners;
  };

  std::mutex mu_;
  int fd_ = -1;
  bool started_ = false;
  std::map<int, WatchEntry> watches_;
  std::vector<Listener*> batch_;
};

}  // namespace win32::detail
