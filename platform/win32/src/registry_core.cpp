/*
 * Answers registry operations by merging a stored tree per hive with keys that need no storage:
 * the predefined bases, the virtual keys and the ancestors of both. A handle resolves to a KeyRef,
 * a subpath is joined to it, and Exists judges the result against the merged view. Changes run
 * inside store_.Mutate, which may load a newer tree first, so existence is tested there even where
 * it was tested before. A KeyRef only names a key and can outlive it; an operation through it can
 * then give ERROR_KEY_DELETED.
 */
#include "registry_core.h"

#include <algorithm>
#include <optional>

#include "win32/errors.h"

namespace win32::registry::detail {

namespace {

using Path = std::vector<std::string>;

bool SamePath(const Path& a, const Path& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameName(a[i], b[i])) return false;
  return true;
}

// True when `prefix` is `path` or one of its ancestors.
bool IsPrefix(const Path& prefix, const Path& path) {
  // The size test also keeps path[i] in range. An empty prefix matches every path, so a hive's top
  // counts as an ancestor of all its keys.
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!SameName(prefix[i], path[i])) return false;
  return true;
}

// SplitPath drops empty parts, so a subpath of only backslashes yields the base itself. Base
// SOFTWARE with "A\\B" in which the separator is doubled still gives SOFTWARE, A, B.
KeyRef Join(const KeyRef& base, std::string_view subPath) {
  KeyRef out = base;
  for (auto& part : SplitPath(subPath)) out.path.push_back(std::move(part));
  return out;
}

// Null means only that no node is stored. The key may still exist as a predefined base, a virtual
// key or an ancestor of one, so callers ask Exists before they report a missing key.
const RegKey* FindNode(const RegKey& root, const Path& path) {
  const RegKey* node = &root;
  for (const auto& part : path) {
    node = node->Child(part);
    if (!node) return nullptr;
  }
  return node;
}

RegKey* FindNode(RegKey& root, const Path& path) {
  // The static_cast selects the const overload; without it this function would call itself
  // forever. Casting const away again is sound because the caller passed a mutable root.
  return const_cast<RegKey*>(FindNode(static_cast<const RegKey&>(root), path));
}

// The keys that exist without being stored: the tops of the roots and the
// keys that HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG stand for.
const std::vector<KeyRef>& PredefinedBases() {
  // PredefinedRef picks entries by position, so a change of order here must be matched there.
  static const std::vector<KeyRef> bases = {
      {Hive::LocalMachine, {}},
      {Hive::LocalMachine, {"SOFTWARE", "Classes"}},
      {Hive::LocalMachine, {"SYSTEM", "CurrentControlSet", "Hardware Profiles", "Current"}},
      {Hive::CurrentUser, {}},
      {Hive::Users, {}},
      {Hive::PerformanceData, {}},
  };
  return bases;
}

// Several roots can lead into one hive: HKEY_CLASSES_ROOT becomes LocalMachine with
// SOFTWARE\Classes, so a key created through it also shows under HKEY_LOCAL_MACHINE.
std::optional<KeyRef> PredefinedRef(HKEY key) {
  const auto& b = PredefinedBases();
  if (key == HKEY_LOCAL_MACHINE) return b[0];
  if (key == HKEY_CLASSES_ROOT) return b[1];
  if (key == HKEY_CURRENT_CONFIG) return b[2];
  if (key == HKEY_CURRENT_USER) return b[3];
  if (key == HKEY_USERS) return b[4];
  if (key == HKEY_PERFORMANCE_DATA) return b[5];
  return std::nullopt;
}

}  // namespace

RegistryCore& RegistryCore::Instance() {
  // Never destroyed: threads that outlive main may still use the registry.
  static RegistryCore* core = new RegistryCore;
  return *core;
}

// Predefined roots are answered without the lock because their table never changes. Success says
// nothing about the key still existing; the operation that uses the reference finds that out.
LONG RegistryCore::RefOf(HKEY key, KeyRef* out) {
  if (auto ref = PredefinedRef(key)) {
    *out = std::move(*ref);
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = handles_.find(reinterpret_cast<std::uintptr_t>(key));
  if (it == handles_.end()) return ERROR_INVALID_HANDLE;
  *out = it->second;
  return ERROR_SUCCESS;
}

HKEY RegistryCore::NewHandle(KeyRef ref) {
  std::lock_guard<std::mutex> lock(mu_);
  // Values are never reused, so a stale handle can never reach another key.
  const std::uintptr_t value = nextHandle_;
  // The first handle is 0x10000, the next 0x10004, and closing one does not lower the counter.
  nextHandle_ += 4;
  handles_.emplace(value, std::move(ref));
  return reinterpret_cast<HKEY>(value);
}

// Closing a predefined root succeeds and does nothing. Closing an ordinary handle twice gives
// ERROR_INVALID_HANDLE the second time, as its entry is already erased.
LONG RegistryCore::CloseKey(HKEY key) {
  if (PredefinedRef(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(mu_);
  return handles_.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The result points into virtuals_, which registering or unregistering can reallocate or shift, so
// it must not be kept after mu_ is released.
const RegistryCore::VirtualKey* RegistryCore::VirtualAt(const KeyRef& ref) const {
  for (const auto& v : virtuals_)
    if (v.ref.hive == ref.hive && SamePath(v.ref.path, ref.path)) return &v;
  return nullptr;
}

// Descendants count too, which stops callers from storing keys or values beneath a virtual key.
bool RegistryCore::AtOrBelowVirtual(const KeyRef& ref) const {
  for (const auto& v : virtuals_)
    if (v.ref.hive == ref.hive && IsPrefix(v.ref.path, ref.path)) return true;
  return false;
}

// The length test makes this strict: a virtual key at ref itself does not count.
bool RegistryCore::HasVirtualBelow(const KeyRef& ref) const {
  for (const auto& v : virtuals_)
    if (v.ref.hive == ref.hive && v.ref.path.size() > ref.path.size() && IsPrefix(ref.path, v.ref.path)) return true;
  return false;
}

// Makes the path down to each anchor exist even in an empty store. SOFTWARE exists because
// SOFTWARE\Classes does, and a virtual key at A\B\C brings A and A\B with it.
bool RegistryCore::IsAnchorOrAncestor(const KeyRef& ref) const {
  for (const auto& b : PredefinedBases())
    if (b.hive == ref.hive && IsPrefix(ref.path, b.path)) return true;
  for (const auto& v : virtuals_)
    if (v.ref.hive == ref.hive && IsPrefix(ref.path, v.ref.path)) return true;
  return false;
}

bool RegistryCore::IsPredefinedBase(const KeyRef& ref) const {
  for (const auto& b : PredefinedBases())
    if (b.hive == ref.hive && SamePath(b.path, ref.path)) return true;
  return false;
}

// The root must be the tree of ref.hive; nothing here checks that the two belong together.
bool RegistryCore::Exists(const RegKey& root, const KeyRef& ref) const {
  return FindNode(root, ref.path) != nullptr || IsAnchorOrAncestor(ref);
}

std::vector<SubkeyInfo> RegistryCore::Children(const RegKey& root, const KeyRef& ref) const {
  std::vector<SubkeyInfo> out;
  if (const RegKey* node = FindNode(root, ref.path))
    for (const auto& [childName, k] : node->subkeys()) out.push_back({k->name, k->lastWrite});
  // Adds the one path part that leads from ref towards an anchor. For ref SYSTEM and the anchor
  // ending in Hardware Profiles\Current, index 1 gives CurrentControlSet. A stored child of that
  // name wins, so its real write time is kept.
  auto addImplicit = [&](const KeyRef& anchor) {
    if (anchor.hive != ref.hive || anchor.path.size() <= ref.path.size() || !IsPrefix(ref.path, anchor.path)) return;
    const std::string& next = anchor.path[ref.path.size()];
    for (const auto& s : out)
      if (SameName(s.name, next)) return;
    out.push_back({next, NowFileTime()});
  };
  for (const auto& b : PredefinedBases()) addImplicit(b);
  for (const auto& v : virtuals_) addImplicit(v.ref);
  // Implicit children were appended after the stored ones, so the list must be sorted to keep the
  // name order that KeySnapshot promises.
  std::stable_sort(out.begin(), out.end(), [](const SubkeyInfo& a, const SubkeyInfo& b) { return NameLess(a.name, b.name); });
  return out;
}

LONG RegistryCore::CheckWritable(const KeyRef& ref) const {
  if (ref.hive == Hive::PerformanceData || AtOrBelowVirtual(ref)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

LONG RegistryCore::Open(const KeyRef& base, std::string_view subPath, KeyRef* out) {
  std::lock_guard<std::mutex> lock(mu_);
  const RegKey& root = store_.Current(base.hive);
  // The base is tested before the target so that a handle to a deleted key reports
  // ERROR_KEY_DELETED instead of a missing subkey.
  if (!Exists(root, base)) return ERROR_KEY_DELETED;
  KeyRef target = Join(base, subPath);
  if (!Exists(root, target)) return ERROR_FILE_NOT_FOUND;
  *out = std::move(target);
  return ERROR_SUCCESS;
}

LONG RegistryCore::Create(const KeyRef& base, std::string_view subPath, KeyRef* out, DWORD* disposition) {
  std::lock_guard<std::mutex> lock(mu_);
  const KeyRef target = Join(base, subPath);
  // ParseTree applies the same two limits and refuses a whole file that exceeds them, so a key
  // beyond them must not reach the store.
  if (target.path.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  for (const auto& part : target.path)
    if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
  {
    const RegKey& root = store_.Current(base.hive);
    if (!Exists(root, base)) return ERROR_KEY_DELETED;
    // An existing key is returned before CheckWritable, so Create can open a virtual key, and it
    // does so without taking the cross-process lock.
    if (Exists(root, target)) {
      *disposition = REG_OPENED_EXISTING_KEY;
      *out = target;
      return ERROR_SUCCESS;
    }
  }
  if (const LONG rc = CheckWritable(target)) return rc;
  // Another process may have created the target or deleted the base since the test above, so both
  // are tested again on the tree that will be changed.
  const LONG rc = store_.Mutate(target.hive, [&](RegKey& root, bool& changed) -> LONG {
    if (!Exists(root, base)) return ERROR_KEY_DELETED;
    *disposition = Exists(root, target) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    if (*disposition == REG_CREATED_NEW_KEY) {
      // Missing ancestors are created as well. Only this branch sets changed, so finding an
      // existing key does not rewrite the file.
      Materialize(root, target.path);
      changed = true;
    }
    return ERROR_SUCCESS;
  });
  if (rc == ERROR_SUCCESS) *out = target;
  return rc;
}

LONG RegistryCore::Snapshot(const KeyRef& ref, KeySnapshot* out) {
  // Holding a share of the provider keeps it alive if the key is unregistered before the call
  // below. Calling it after mu_ is released lets it use the registry itself without deadlocking on
  // this non-recursive mutex.
  std::shared_ptr<const VirtualKeyProvider> provider;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const RegKey& root = store_.Current(ref.hive);
    if (!Exists(root, ref)) return ERROR_KEY_DELETED;
    out->subkeys = Children(root, ref);
    // A virtual key's values come from its provider alone; values stored at the same path stay
    // hidden. A key that is merely implied leaves values and lastWrite as the caller passed them.
    if (const VirtualKey* v = VirtualAt(ref)) {
      provider = v->provider;
      out->lastWrite = NowFileTime();
    } else if (const RegKey* node = FindNode(root, ref.path)) {
      out->values = node->values();
      out->lastWrite = node->lastWrite;
    }
  }
  if (provider) out->values = (*provider)();
  return ERROR_SUCCESS;
}

LONG RegistryCore::GetValue(const KeyRef& ref, std::string_view name, Value* out) {
  std::shared_ptr<const VirtualKeyProvider> provider;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const RegKey& root = store_.Current(ref.hive);
    if (!Exists(root, ref)) return ERROR_KEY_DELETED;
    if (const VirtualKey* v = VirtualAt(ref)) {
      provider = v->provider;
    } else {
      const RegKey* node = FindNode(root, ref.path);
      // An implied key has no node and therefore no values, which reads as a missing value, not a
      // missing key.
      const Value* value = node ? node->FindValue(name) : nullptr;
      if (!value) return ERROR_FILE_NOT_FOUND;
      *out = *value;
      return ERROR_SUCCESS;
    }
  }
  for (auto& v : (*provider)()) {
    if (SameName(v.name, name)) {
      *out = std::move(v);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegistryCore::SetValue(const KeyRef& ref, Value value) {
  std::lock_guard<std::mutex> lock(mu_);
  if (const LONG rc = CheckWritable(ref)) return rc;
  return store_.Mutate(ref.hive, [&](RegKey& root, bool& changed) -> LONG {
    if (!Exists(root, ref)) return ERROR_KEY_DELETED;
    // A predefined base or an ancestor of an anchor can exist without a node, so one is built
    // before the value is put into it.
    RegKey& node = Materialize(root, ref.path);
    node.PutValue(std::move(value));
    node.Touch();
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegistryCore::DeleteValue(const KeyRef& ref, std::string_view name) {
  std::lock_guard<std::mutex> lock(mu_);
  {
    // This first look answers the common failures without the file lock. A missing value is
    // reported before CheckWritable gets a say.
    const RegKey& root = store_.Current(ref.hive);
    if (!Exists(root, ref)) return ERROR_KEY_DELETED;
    if (VirtualAt(ref)) return ERROR_ACCESS_DENIED;
    const RegKey* node = FindNode(root, ref.path);
    if (!node || !node->FindValue(name)) return ERROR_FILE_NOT_FOUND;
  }
  if (const LONG rc = CheckWritable(ref)) return rc;
  return store_.Mutate(ref.hive, [&](RegKey& root, bool& changed) -> LONG {
    if (!Exists(root, ref)) return ERROR_KEY_DELETED;
    // The node found earlier cannot be reused, because Mutate may have replaced the whole tree.
    RegKey* node = FindNode(root, ref.path);
    if (!node || !node->RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
    node->Touch();
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegistryCore::DeleteKey(const KeyRef& base, std::string_view subPath) {
  std::lock_guard<std::mutex> lock(mu_);
  const KeyRef target = Join(base, subPath);
  {
    const RegKey& root = store_.Current(base.hive);
    if (!Exists(root, base)) return ERROR_KEY_DELETED;
    if (!Exists(root, target)) return ERROR_FILE_NOT_FOUND;
  }
  if (AtOrBelowVirtual(target) || IsPredefinedBase(target) || target.hive == Hive::PerformanceData)
    return ERROR_ACCESS_DENIED;
  return store_.Mutate(target.hive, [&](RegKey& root, bool& changed) -> LONG {
    if (!Exists(root, base)) return ERROR_KEY_DELETED;
    if (!Exists(root, target)) return ERROR_FILE_NOT_FOUND;
    // Children includes implied keys, so SYSTEM cannot be deleted even when nothing is stored
    // below it.
    if (!Children(root, target).empty()) return ERROR_ACCESS_DENIED;
    // The path has at least one part here: the top of every hive is a predefined base and was
    // refused above.
    Path parentPath(target.path.begin(), target.path.end() - 1);
    RegKey* parent = FindNode(root, parentPath);
    if (!parent || !parent->RemoveChild(target.path.back())) return ERROR_FILE_NOT_FOUND;
    parent->Touch();
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegistryCore::DeleteTree(const KeyRef& base, const std::string* subPath) {
  std::lock_guard<std::mutex> lock(mu_);
  const KeyRef target = subPath ? Join(base, *subPath) : base;
  // Lengths are compared because a subpath without any real part joins to the base, which is then
  // emptied like a null subPath.
  const bool removeKey = target.path.size() > base.path.size();
  {
    const RegKey& root = store_.Current(base.hive);
    if (!Exists(root, base)) return ERROR_KEY_DELETED;
    if (!Exists(root, target)) return ERROR_FILE_NOT_FOUND;
  }
  // Predefined bases are allowed here, unlike in DeleteKey: their stored content goes, yet they
  // still exist afterwards.
  if (AtOrBelowVirtual(target) || target.hive == Hive::PerformanceData) return ERROR_ACCESS_DENIED;
  // Virtual keys below cannot be removed; the stored part goes all the same.
  const LONG result = HasVirtualBelow(target) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  return store_.Mutate(target.hive, [&](RegKey& root, bool& changed) -> LONG {
    if (!Exists(root, base)) return ERROR_KEY_DELETED;
    RegKey* node = FindNode(root, target.path);
    // An implied key without a node has nothing stored to remove, so it gets the prepared result.
    if (!node) return Exists(root, target) ? result : ERROR_FILE_NOT_FOUND;
    if (removeKey) {
      Path parentPath(target.path.begin(), target.path.end() - 1);
      RegKey* parent = FindNode(root, parentPath);
      if (parent && parent->RemoveChild(target.path.back())) {
        parent->Touch();
        changed = true;
      }
    } else if (!node->values().empty() || !node->subkeys().empty()) {
      node->Clear();
      node->Touch();
      changed = true;
    }
    // This can be ERROR_ACCESS_DENIED after a real removal. Mutate saves on changed, not on the
    // return code, so the removal is still written.
    return result;
  });
}

void RegistryCore::RegisterVirtual(KeyRef ref, VirtualKeyProvider provider) {
  std::lock_guard<std::mutex> lock(mu_);
  auto shared = std::make_shared<const VirtualKeyProvider>(std::move(provider));
  // One entry per path keeps VirtualAt unambiguous. Replacing the pointer leaves a provider call
  // already under way on the old object.
  for (auto& v : virtuals_) {
    if (v.ref.hive == ref.hive && SamePath(v.ref.path, ref.path)) {
      v.provider = std::move(shared);
      return;
    }
  }
  virtuals_.push_back({std::move(ref), std::move(shared)});
}

// A read that took its share of the provider earlier may still call it after this returns.
void RegistryCore::UnregisterVirtual(const KeyRef& ref) {
  std::lock_guard<std::mutex> lock(mu_);
  std::erase_if(virtuals_, [&](const VirtualKey& v) { return v.ref.hive == ref.hive && SamePath(v.ref.path, ref.path); });
}

}  // namespace win32::registry::detail
