// The in-memory tree of one registry root and its store-file form: a flat
// JSON list of keys by path (so depth never limits the parser), each with
// its values in creation order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/registry.h"

namespace win32::registry::detail {

struct RegKey {
  std::string name;
  std::int64_t lastWrite = 0;  // FILETIME ticks (100 ns since 1601)
  std::vector<Value> values;   // creation order
  std::vector<std::unique_ptr<RegKey>> subkeys;  // name order, case ignored

  RegKey* Child(std::string_view childName) const;
  RegKey& AddChild(std::string childName);  // inserted in name order
  bool RemoveChild(std::string_view childName);
  const Value* FindValue(std::string_view valueName) const;
  // Replaces a value of the same name in place, or appends.
  void PutValue(Value v);
  bool RemoveValue(std::string_view valueName);
  void Touch();  // lastWrite = now
};

// ASCII case-insensitive comparisons of key and value names.
bool SameName(std::string_view a, std::string_view b);
bool NameLess(std::string_view a, std::string_view b);

// Splits "A\B\\C\" into {"A", "B", "C"}.
std::vector<std::string> SplitPath(std::string_view path);

std::int64_t NowFileTime();

// The store file text of a tree, and back; nullopt for text that is not a
// store file.
std::string SerializeTree(const RegKey& root);
std::optional<std::unique_ptr<RegKey>> ParseTree(std::string_view text);

}  // namespace win32::registry::detail
