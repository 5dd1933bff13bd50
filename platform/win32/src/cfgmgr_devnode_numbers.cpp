/*
 * Hands out process-wide numbers for instance ids. One mutex guards a two-way table: a map from
 * upper-cased id to number and a vector indexed by number. They grow together and never shrink, so
 * a number stays valid once given.
 */
#include "cfgmgr_devnode_numbers.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace win32::devices::detail {

namespace {

struct Numbers {
  std::mutex lock;
  std::map<std::string, DEVINST> byKey;  // key: the id in upper case
  std::vector<std::string> ids{"", kRootInstanceId};  // index: number
};

Numbers& State() {
  static Numbers* numbers = new Numbers;  // used until the process ends
  return *numbers;
}

std::string Key(std::string_view id) {
  std::string key(id);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return key;
}

}  // namespace

DEVINST DevInstFor(std::string_view instanceId) {
  Numbers& n = State();
  std::lock_guard lock(n.lock);
  const std::string key = Key(instanceId);
  if (key == Key(kRootInstanceId)) return kRootDevInst;
  // The next number is the vector's length: 2 for the first new id, as slots 0 and 1 are filled
  // from the start.
  auto [it, inserted] = n.byKey.emplace(key, static_cast<DEVINST>(n.ids.size()));
  if (inserted) n.ids.emplace_back(instanceId);
  return it->second;
}

std::optional<std::string> InstanceIdFor(DEVINST devInst) {
  Numbers& n = State();
  std::lock_guard lock(n.lock);
  if (devInst == 0 || devInst >= n.ids.size()) return std::nullopt;
  return n.ids[devInst];
}

}  // namespace win32::devices::detail
