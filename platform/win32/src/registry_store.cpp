#include "registry_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "atomic_file.h"
#include "win32/errors.h"
#include "win32/host.h"

namespace win32::registry::detail {

namespace {

std::filesystem::path StoreFolder() { return host::Root() / "Registry"; }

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
  Cache& cache = caches_[static_cast<int>(hive)];
  Refresh(cache, PathOf(hive));
  return *cache.root;
}

LONG RegistryStore::Mutate(Hive hive, const std::function<LONG(RegKey& root, bool& changed)>& change) {
  if (hive == Hive::PerformanceData) return ERROR_ACCESS_DENIED;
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
  return rc;
}

}  // namespace win32::registry::detail
