#include "registry_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "atomic_file.h"
#include "host_windows_facts.h"
#include "win32/errors.h"
#include "win32/host.h"

namespace win32::registry::detail {

namespace {

std::filesystem::path StoreFolder() { return host::Root() / "Registry"; }

// The mark of a store folder whose HKEY_LOCAL_MACHINE has had the facts.
constexpr const char* kFactsMark = ".windows-facts";

}  // namespace

RegistryStore::RegistryStore() = default;
RegistryStore::~RegistryStore() = default;

std::string RegistryStore::PathOf(Hive hive) {
  const char* file = hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE.json"
                     : hive == Hive::CurrentUser ? "HKEY_CURRENT_USER.json"
                                                 : "HKEY_USERS.json";
  return (StoreFolder() / file).string();
}

RegistryStore::FileStamp RegistryStore::StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

void RegistryStore::Refresh(Cache& cache, const std::string& path) {
  const FileStamp stamp = StampOf(path);
  if (cache.loaded && cache.path == path && cache.stamp == stamp) return;
  cache.path = path;
  cache.stamp = stamp;
  cache.loaded = true;
  cache.corrupt = false;
  cache.unreadable = false;
  cache.refused = false;
  cache.root = std::make_unique<RegKey>();
  if (!stamp.exists) return;
  const auto bytes = win32::detail::ReadWholeFile(path);
  if (!bytes) {
    cache.unreadable = true;
    return;
  }
  ParsedTree tree = ParseTree(*bytes);
  switch (tree.status) {
    case ParsedTree::Status::kOk:
      cache.root = std::move(tree.root);
      break;
    case ParsedTree::Status::kNotAStore:
      cache.corrupt = true;
      break;
    case ParsedTree::Status::kBeyondLimits:
      // Nothing of it is used, and it is never written over: a person
      // decides what to do with it.
      std::fprintf(stderr, "registry: refusing the store file %s: %s; it is left as it is\n", path.c_str(),
                   tree.reason.c_str());
      cache.refused = true;
      break;
  }
}

RegKey& RegistryStore::Current(Hive hive) {
  if (hive == Hive::PerformanceData) return performanceRoot_;
  if (hive == Hive::LocalMachine) EnsureWindowsFacts();
  Cache& cache = caches_[static_cast<int>(hive)];
  Refresh(cache, PathOf(hive));
  return *cache.root;
}

LONG RegistryStore::Mutate(Hive hive, const std::function<LONG(RegKey& root, bool& changed)>& change) {
  if (hive == Hive::PerformanceData) return ERROR_ACCESS_DENIED;
  if (hive == Hive::LocalMachine) EnsureWindowsFacts();
  Cache& cache = caches_[static_cast<int>(hive)];
  const std::string path = PathOf(hive);
  std::error_code ec;
  std::filesystem::create_directories(StoreFolder(), ec);
  win32::detail::ExclusiveFileLock lock((StoreFolder() / ".lock").string(), true);
  if (!lock.locked()) return ERROR_CANTWRITE;

  Refresh(cache, path);
  if (cache.refused) return ERROR_CANTREAD;
  if (cache.unreadable) {
    cache.loaded = false;  // try the file again next time
    return ERROR_CANTREAD;
  }
  bool changed = false;
  const LONG rc = change(*cache.root, changed);
  if (!changed) return rc;  // a change that failed half-way is still saved
  const LONG saved = Save(cache, path);
  return saved == ERROR_SUCCESS ? rc : saved;
}

LONG RegistryStore::Save(Cache& cache, const std::string& path) {
  std::error_code ec;
  if (cache.corrupt) {
    // Keep the unreadable file for inspection instead of writing over it.
    std::filesystem::rename(path, path + ".corrupt", ec);
    cache.corrupt = false;
  }
  const std::string text = SerializeTree(*cache.root);
  if (text.empty() || win32::detail::ReplaceFileAtomically(path, text) != 0) {
    cache.loaded = false;  // memory may now differ from the file: read it again
    return ERROR_CANTWRITE;
  }
  cache.stamp = StampOf(path);
  return ERROR_SUCCESS;
}

void RegistryStore::EnsureWindowsFacts() {
  const std::filesystem::path folder = StoreFolder();
  if (factsCheckedFor_ == folder.string()) return;
  std::error_code ec;
  const std::filesystem::path mark = folder / kFactsMark;
  if (std::filesystem::exists(mark, ec)) {
    factsCheckedFor_ = folder.string();
    return;
  }
  // A host root that is not there (or no longer) is not made by a read.
  if (!std::filesystem::is_directory(host::Root(), ec)) return;
  const std::vector<host::detail::WindowsFact> facts = host::detail::ReadWindowsFacts();
  std::filesystem::create_directories(folder, ec);
  win32::detail::ExclusiveFileLock lock((folder / ".lock").string(), true);
  if (!lock.locked()) return;  // tried again on the next use
  factsCheckedFor_ = folder.string();
  if (std::filesystem::exists(mark, ec)) return;  // another process took them meanwhile

  Cache& cache = caches_[static_cast<int>(Hive::LocalMachine)];
  const std::string path = PathOf(Hive::LocalMachine);
  Refresh(cache, path);
  if (cache.refused || cache.unreadable) {
    if (cache.unreadable) cache.loaded = false;  // read it again next time
    return;                                      // a store left as it is gets nothing added
  }
  bool changed = false;
  for (const auto& fact : facts) {
    RegKey& key = Materialize(*cache.root, SplitPath(fact.keyPath));
    if (key.FindValue(fact.value.name)) continue;  // a value of the user's or a test's stays
    key.PutValue(fact.value);
    key.Touch();
    changed = true;
  }
  if (changed && Save(cache, path) != ERROR_SUCCESS) {
    factsCheckedFor_.clear();
    return;
  }
  win32::detail::ReplaceFileAtomically(mark.string(), "");
}

}  // namespace win32::registry::detail
