/*
 * Keeps a registry tree in memory and converts it to and from JSON text. Names compare through
 * Fold, which ignores ASCII case, in lookups as well as in ordering. A RegKey owns its children
 * and holds its values in a list, with an index from name to position that each change must keep
 * in step. SerializeTree flattens the tree to one entry per key with its full path, and ParseTree
 * rebuilds the nodes by walking those paths.
 */
#include "registry_tree.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace win32::registry::detail {

namespace {

// Only a to z are folded; bytes of multi-byte UTF-8 characters pass unchanged, so accented letters
// stay case-sensitive. Folding upwards affects order: "ab" sorts before "a_" because B is 0x42 and
// the underscore 0x5F.
unsigned char Fold(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

const char kHex[] = "0123456789abcdef";

// The high half of each byte comes first, so 0x3F becomes "3f".
std::string ToHex(const std::vector<BYTE>& bytes) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (BYTE b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 0xF]);
  }
  return s;
}

// Odd lengths and characters that are not hex digits reject the whole string. Upper-case digits
// are accepted although ToHex writes lower case.
std::optional<std::vector<BYTE>> FromHex(std::string_view s) {
  if (s.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<BYTE> out;
  out.reserve(s.size() / 2);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "3f", hi is 3 and lo is 15, which gives 3 * 16 + 15 = 63.
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return out;
}

// The type decides which one payload field is written, and ValueFromJson chooses by the same
// tests, so the two must change together. The caller owns the returned object until it is added to
// an array.
cJSON* ValueToJson(const Value& v) {
  cJSON* o = cJSON_CreateObject();
  cJSON_AddStringToObject(o, "name", v.name.c_str());
  cJSON_AddNumberToObject(o, "type", v.type);
  if (IsStringType(v.type)) {
    cJSON_AddStringToObject(o, "text", v.text.c_str());
  } else if (v.type == REG_MULTI_SZ) {
    cJSON* arr = cJSON_AddArrayToObject(o, "strings");
    for (const auto& s : v.strings) cJSON_AddItemToArray(arr, cJSON_CreateString(s.c_str()));
  } else {
    cJSON_AddStringToObject(o, "hex", ToHex(v.bytes).c_str());
  }
  return o;
}

std::optional<Value> ValueFromJson(const cJSON* o) {
  const cJSON* name = cJSON_GetObjectItemCaseSensitive(o, "name");
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(o, "type");
  // The range is tested before the cast because converting a double that does not fit a DWORD is
  // undefined behaviour.
  if (!cJSON_IsString(name) || !cJSON_IsNumber(type) || type->valuedouble < 0 || type->valuedouble > 0xFFFFFFFFu)
    return std::nullopt;
  Value v;
  v.name = name->valuestring;
  v.type = static_cast<DWORD>(type->valuedouble);
  if (IsStringType(v.type)) {
    const cJSON* text = cJSON_GetObjectItemCaseSensitive(o, "text");
    if (!cJSON_IsString(text)) return std::nullopt;
    v.text = text->valuestring;
  } else if (v.type == REG_MULTI_SZ) {
    const cJSON* item = nullptr;
    // A missing "strings" field loops zero times and yields an empty list, whereas a missing
    // "text" or "hex" rejects the value.
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(o, "strings")) {
      if (!cJSON_IsString(item)) return std::nullopt;
      v.strings.emplace_back(item->valuestring);
    }
  } else {
    const cJSON* hex = cJSON_GetObjectItemCaseSensitive(o, "hex");
    if (!cJSON_IsString(hex)) return std::nullopt;
    auto bytes = FromHex(hex->valuestring);
    if (!bytes) return std::nullopt;
    v.bytes = std::move(*bytes);
  }
  return v;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  // Byte lengths can be compared first because Fold maps one byte to one byte.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Using the same Fold as SameName means that two names which are the same are never less than each
// other, whichever case they are written in.
bool NameLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A path without a trailing separator sets end to its size and start to one past it, which ends
  // the loop. Leading, doubled and trailing separators only produce empty parts, which are
  // skipped.
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

RegKey& Materialize(RegKey& root, const std::vector<std::string>& path) {
  RegKey* node = &root;
  for (const auto& part : path) {
    RegKey* child = node->Child(part);
    if (!child) {
      // A key's write time changes when it gains a child; walking through existing keys leaves
      // their times alone.
      node->Touch();
      child = &node->AddChild(part);
    }
    node = child;
  }
  return *node;
}

std::int64_t NowFileTime() {
  using namespace std::chrono;
  // Counts 100-nanosecond ticks from the FILETIME epoch. One second after the Unix epoch adds
  // 10000000 and gives 116444736010000000.
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;
  const auto ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return kUnixEpochTicks + ticks;
}

bool NameOrder::operator()(std::string_view a, std::string_view b) const { return NameLess(a, b); }

RegKey::~RegKey() {
  // Children are moved onto a list and freed once they have no children of
  // their own: the stack stays flat however deep the tree is.
  std::vector<std::unique_ptr<RegKey>> pending;
  auto adopt = [&pending](Subkeys& subkeys) {
    for (auto& [childName, child] : subkeys) pending.push_back(std::move(child));
    subkeys.clear();
  };
  adopt(subkeys_);
  while (!pending.empty()) {
    std::unique_ptr<RegKey> key = std::move(pending.back());
    pending.pop_back();
    // The key is freed at the end of this turn with its map already emptied, so its own destructor
    // finds no children and does not recurse.
    adopt(key->subkeys_);
  }
}

RegKey* RegKey::Child(std::string_view childName) const {
  const auto it = subkeys_.find(childName);
  return it == subkeys_.end() ? nullptr : it->second.get();
}

RegKey& RegKey::AddChild(std::string childName) {
  auto node = std::make_unique<RegKey>();
  // The name is copied here because childName is moved into the map below.
  node->name = childName;
  node->lastWrite = NowFileTime();
  // If the name is already present, try_emplace keeps the old child and the caller gets that one;
  // the new node is discarded.
  auto [it, added] = subkeys_.try_emplace(std::move(childName), std::move(node));
  return *it->second;
}

bool RegKey::RemoveChild(std::string_view childName) {
  const auto it = subkeys_.find(childName);
  if (it == subkeys_.end()) return false;
  // Erasing the entry frees the whole subtree, so pointers to the child or to anything below it
  // become invalid.
  subkeys_.erase(it);
  return true;
}

// The pointer leads into values_, so adding or removing a value can invalidate it.
const Value* RegKey::FindValue(std::string_view valueName) const {
  const auto it = valueIndex_.find(valueName);
  return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

void RegKey::PutValue(Value v) {
  if (const auto it = valueIndex_.find(v.name); it != valueIndex_.end()) {
    Value& old = values_[it->second];
    v.name = old.name;  // the name keeps the case it was created with
    old = std::move(v);
    return;
  }
  // The index entry is made first: size() is still the position the value is about to take, and
  // v.name must be read before v is moved.
  valueIndex_.emplace(v.name, values_.size());
  values_.push_back(std::move(v));
}

bool RegKey::RemoveValue(std::string_view valueName) {
  const auto it = valueIndex_.find(valueName);
  if (it == valueIndex_.end()) return false;
  const std::size_t place = it->second;
  valueIndex_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(place));
  // Later values moved down one place. With a, b, c at 0, 1, 2, removing b leaves a at 0 and
  // brings c from 2 to 1.
  for (auto& [valueKey, index] : valueIndex_)
    if (index > place) --index;
  return true;
}

// The key's name and write time stay; the caller calls Touch if the change should show.
void RegKey::Clear() {
  values_.clear();
  valueIndex_.clear();
  subkeys_.clear();
}

void RegKey::Touch() { lastWrite = NowFileTime(); }

std::string SerializeTree(const RegKey& root) {
  JsonPtr doc(cJSON_CreateObject(), cJSON_Delete);
  cJSON_AddNumberToObject(doc.get(), "version", 1);
  cJSON* keys = cJSON_AddArrayToObject(doc.get(), "keys");
  auto add = [keys](const RegKey& key, const std::string& path) {
    cJSON* k = cJSON_CreateObject();
    cJSON_AddStringToObject(k, "path", path.c_str());
    // Written as text because a JSON number is held as a double, which cannot represent every tick
    // count of this size exactly.
    cJSON_AddStringToObject(k, "lastWrite", std::to_string(key.lastWrite).c_str());
    cJSON* values = cJSON_AddArrayToObject(k, "values");
    for (const auto& v : key.values()) cJSON_AddItemToArray(values, ValueToJson(v));
    cJSON_AddItemToArray(keys, k);
  };
  // Depth-first in name order, parents before children, with one path that
  // grows and shrinks as the walk goes down and up.
  struct Level {
    const RegKey* key;
    RegKey::Subkeys::const_iterator next;
    std::size_t pathLength;
  };
  std::string path;
  // The root is written with an empty path, and that is how its own values survive a reload.
  add(root, path);
  std::vector<Level> levels{{&root, root.subkeys().begin(), 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.key->subkeys().end()) {
      levels.pop_back();
      continue;
    }
    const RegKey& child = *level.next->second;
    // The iterator must advance before push_back below, which may reallocate levels and leave the
    // level reference dangling.
    ++level.next;
    // Cuts the path back to the parent's. After A\B, its sibling C resizes the path to length 1,
    // leaving "A", and then appends to give A\C.
    path.resize(level.pathLength);
    if (!path.empty()) path += '\\';
    path += child.name;
    add(child, path);
    levels.push_back({&child, child.subkeys().begin(), path.size()});
  }
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(doc.get()), cJSON_free);
  // An empty result means that printing failed, and Save then writes nothing. The added newline
  // keeps a successful result from being empty.
  return text ? std::string(text.get()) + "\n" : std::string();
}

ParsedTree ParseTree(std::string_view text) {
  ParsedTree out;
  JsonPtr doc(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
  if (!doc || !cJSON_IsObject(doc.get())) return out;
  const cJSON* keys = cJSON_GetObjectItemCaseSensitive(doc.get(), "keys");
  if (!cJSON_IsArray(keys)) return out;
  auto root = std::make_unique<RegKey>();
  const cJSON* k = nullptr;
  cJSON_ArrayForEach(k, keys) {
    const cJSON* path = cJSON_GetObjectItemCaseSensitive(k, "path");
    if (!cJSON_IsString(path)) return out;
    // The path is walked in place, part by part; a part too long or a key
    // too deep refuses the whole file before anything of it is built.
    const std::string_view whole(path->valuestring);
    RegKey* node = root.get();
    std::size_t depth = 0;
    // Empty parts are skipped before depth is counted, as in SplitPath. An empty path never leaves
    // the root, so that entry fills the root itself.
    for (std::size_t start = 0; start <= whole.size();) {
      std::size_t end = whole.find('\\', start);
      if (end == std::string_view::npos) end = whole.size();
      const std::string_view part = whole.substr(start, end - start);
      start = end + 1;
      if (part.empty()) continue;
      if (part.size() > kMaxKeyNameLength) {
        out.status = ParsedTree::Status::kBeyondLimits;
        out.reason = "a key name is longer than " + std::to_string(kMaxKeyNameLength) + " characters";
        return out;
      }
      if (++depth > kMaxKeyDepth) {
        out.status = ParsedTree::Status::kBeyondLimits;
        out.reason = "keys are nested deeper than " + std::to_string(kMaxKeyDepth) + " levels";
        return out;
      }
      // Parents need not be listed first: a missing one is created here and gets its own details
      // if its entry follows. Entries with the same path merge into one node.
      RegKey* child = node->Child(part);
      node = child ? child : &node->AddChild(std::string(part));
    }
    if (const cJSON* lw = cJSON_GetObjectItemCaseSensitive(k, "lastWrite"); cJSON_IsString(lw))
      node->lastWrite = std::strtoll(lw->valuestring, nullptr, 10);
    const cJSON* v = nullptr;
    cJSON_ArrayForEach(v, cJSON_GetObjectItemCaseSensitive(k, "values")) {
      auto value = ValueFromJson(v);
      // One malformed value rejects the whole text, so a file is never loaded with some of its
      // values silently dropped.
      if (!value) return out;
      node->PutValue(std::move(*value));
    }
  }
  out.status = ParsedTree::Status::kOk;
  // The tree is handed over only once every entry has been read, so an early return does not
  // expose a partly built one.
  out.root = std::move(root);
  return out;
}

}  // namespace win32::registry::detail
