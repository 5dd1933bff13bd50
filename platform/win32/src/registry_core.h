// The registry's key space: handles, the predefined roots, virtual keys and
// every operation on keys and values, in UTF-8. One lock guards all of it;
// virtual-key providers run outside that lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "registry_store.h"
#include "win32/registry.h"

namespace win32::registry::detail {

// A key by its root store and path from the root.
struct KeyRef {
  Hive hive = Hive::LocalMachine;
  std::vector<std::string> path;
};

struct SubkeyInfo {
  std::string name;
  std::int64_t lastWrite = 0;
};

struct KeySnapshot {
  std::vector<Value> values;
  std::vector<SubkeyInfo> subkeys;  // name order
  std::int64_t lastWrite = 0;
};

class RegistryCore {
 public:
  static RegistryCore& Instance();

  // A predefined root or an open handle; ERROR_INVALID_HANDLE otherwise.
  LONG RefOf(HKEY key, KeyRef* out);
  HKEY NewHandle(KeyRef ref);
  LONG CloseKey(HKEY key);

  LONG Open(const KeyRef& base, std::string_view subPath, KeyRef* out);
  LONG Create(const KeyRef& base, std::string_view subPath, KeyRef* out, DWORD* disposition);
  LONG Snapshot(const KeyRef& ref, KeySnapshot* out);
  LONG GetValue(const KeyRef& ref, std::string_view name, Value* out);
  LONG SetValue(const KeyRef& ref, Value value);
  LONG DeleteValue(const KeyRef& ref, std::string_view name);
  LONG DeleteKey(const KeyRef& base, std::string_view subPath);
  // A null subPath empties the key itself.
  LONG DeleteTree(const KeyRef& base, const std::string* subPath);

  void RegisterVirtual(KeyRef ref, VirtualKeyProvider provider);
  void UnregisterVirtual(const KeyRef& ref);

 private:
  struct VirtualKey {
    KeyRef ref;
    std::shared_ptr<const VirtualKeyProvider> provider;
  };

  // All of the following run with mu_ held.
  const VirtualKey* VirtualAt(const KeyRef& ref) const;
  bool AtOrBelowVirtual(const KeyRef& ref) const;
  bool HasVirtualBelow(const KeyRef& ref) const;
  bool IsAnchorOrAncestor(const KeyRef& ref) const;
  bool IsPredefinedBase(const KeyRef& ref) const;
  bool Exists(const RegKey& root, const KeyRef& ref) const;
  std::vector<SubkeyInfo> Children(const RegKey& root, const KeyRef& ref) const;
  LONG CheckWritable(const KeyRef& ref) const;

  std::mutex mu_;
  RegistryStore store_;
  std::vector<VirtualKey> virtuals_;
  std::map<std::uintptr_t, KeyRef> handles_;
  std::uintptr_t nextHandle_ = 0x10000;
};

}  // namespace win32::registry::detail
