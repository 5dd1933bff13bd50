// The store files of the registry roots and their cached trees. A tree is
// re-read whenever its file changed (another process wrote it, or the host
// root moved); every change is made under an flock of the store's lock file
// on a freshly checked tree and written back atomically. Not thread-safe by
// itself: the registry holds its own lock around every call.
//
// The first use of a host root's HKEY_LOCAL_MACHINE writes the Linux
// machine's Windows facts into it (host_windows_facts.h), never over a value
// that is already there, and leaves a mark in the store folder so that this
// happens once per root: values a test or a user deletes stay deleted.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "registry_tree.h"
#include "win32/types.h"

namespace win32::registry::detail {

// The roots that have a store; PerformanceData has none and stays empty.
enum class Hive { LocalMachine, CurrentUser, Users, PerformanceData };

class RegistryStore {
 public:
  RegistryStore();
  ~RegistryStore();

  // The tree as the file holds it now.
  RegKey& Current(Hive hive);

  // Runs `change` on the current tree under the cross-process lock. When it
  // reports a change, the tree is saved and the change's result returned; a
  // failed save gives ERROR_CANTWRITE and the tree is re-read from the file
  // on the next call.
  LONG Mutate(Hive hive, const std::function<LONG(RegKey& root, bool& changed)>& change);

 private:
  struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Cache {
    std::string path;
    FileStamp stamp;
    bool loaded = false;
    bool corrupt = false;     // the file did not parse; it is set aside before the next save
    bool unreadable = false;  // the file exists but could not be read; it is never overwritten
    bool refused = false;     // the file holds keys beyond what Windows allows; it is never overwritten
    std::unique_ptr<RegKey> root;
  };

  static FileStamp StampOf(const std::string& path);
  static std::string PathOf(Hive hive);
  void Refresh(Cache& cache, const std::string& path);
  // Writes the changed tree back; ERROR_CANTWRITE when that fails.
  LONG Save(Cache& cache, const std::string& path);
  // Takes the machine's facts into a root that has not had them yet.
  void EnsureWindowsFacts();

  Cache caches_[3];
  RegKey performanceRoot_;
  std::string factsCheckedFor_;  // the store folder last checked for its facts
};

}  // namespace win32::registry::detail
