// The in-memory tree of one registry root and its store-file form: a flat
// JSON list of keys by path, each with its values in creation order. Keys
// and values are found by name in logarithmic time, and nothing that walks,
// frees or writes a tree recurses, so neither width nor depth can exhaust
// the stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/registry.h"

namespace win32::registry::detail {

// ASCII case-insensitive order of key and value names, for the lookups.
struct NameOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// The most Windows allows: a key name of 255 characters, 512 levels of keys
// below a root.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxKeyDepth = 512;

class RegKey {
 public:
  using Subkeys = std::map<std::string, std::unique_ptr<RegKey>, NameOrder>;

  RegKey() = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  // Frees the subtree level by level, so depth never grows the stack.
  ~RegKey();

  std::string name;
  std::int64_t lastWrite = 0;  // FILETIME ticks (100 ns since 1601)

  const Subkeys& subkeys() const { return subkeys_; }  // name order, case ignored
  RegKey* Child(std::string_view childName) const;
  RegKey& AddChild(std::string childName);
  bool RemoveChild(std::string_view childName);

  const std::vector<Value>& values() const { return values_; }  // creation order
  const Value* FindValue(std::string_view valueName) const;
  // Replaces a value of the same name in place, or appends.
  void PutValue(Value v);
  bool RemoveValue(std::string_view valueName);

  // Drops every value and subkey.
  void Clear();
  void Touch();  // lastWrite = now

 private:
  std::vector<Value> values_;
  std::map<std::string, std::size_t, NameOrder> valueIndex_;  // name -> place in values_
  Subkeys subkeys_;
};

// ASCII case-insensitive comparisons of key and value names.
bool SameName(std::string_view a, std::string_view b);
bool NameLess(std::string_view a, std::string_view b);

// Splits "A\B\\C\" into {"A", "B", "C"}.
std::vector<std::string> SplitPath(std::string_view path);

// The key at `path` below `root`, made (with its parents) where missing.
RegKey& Materialize(RegKey& root, const std::vector<std::string>& path);

std::int64_t NowFileTime();

// The store file text of a tree.
std::string SerializeTree(const RegKey& root);

// A store file read back: the tree, or why there is none. A file that is not
// a store file at all is `kNotAStore`; one that holds keys beyond what
// Windows allows is `kBeyondLimits`, with the reason in words.
struct ParsedTree {
  enum class Status { kOk, kNotAStore, kBeyondLimits };
  Status status = Status::kNotAStore;
  std::unique_ptr<RegKey> root;
  std::string reason;
};
ParsedTree ParseTree(std::string_view text);

}  // namespace win32::registry::detail
