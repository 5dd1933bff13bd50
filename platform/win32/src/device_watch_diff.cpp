// What changed between two device tables, as notification events.
#include <map>
#include <set>
#include <utility>

#include "device_watch.h"
#include "setupapi_device_row.h"
#include "win32/devguid.h"

namespace win32::devices::detail {

namespace {

// Folds ASCII letters alone, independent of the locale, so "usb#vid" and "USB#VID" give one key
// while the bytes of UTF-8 sequences pass unchanged.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

using InterfaceKey = std::pair<std::string, std::string>;  // class GUID text, path in upper case

// An interface without a class GUID or a path has no key and so takes no part in the comparison.
// The path in the key is folded, which is why events carry iface.path and not the key's text.
std::optional<InterfaceKey> KeyOf(const DeviceInterface& iface) {
  const std::optional<GUID> g = ClassGuidOf(iface);
  if (!g || iface.path.empty()) return std::nullopt;
  return InterfaceKey{FormatGuid(*g), Upper(iface.path)};
}

std::set<InterfaceKey> ActiveInterfaces(const DeviceTable& table) {
  std::set<InterfaceKey> keys;
  for (const DeviceRow& row : table.devices) {
    // Interfaces of a row that is not started are left out, so a device that stops loses its
    // interfaces here even when its row stays in the table.
    if (!Started(row)) continue;
    for (const DeviceInterface& iface : row.interfaces)
      if (auto key = KeyOf(iface)) keys.insert(*key);
  }
  return keys;
}

// The values point into `table`, which must outlive the map and stay unchanged. When two rows have
// the same id apart from letter case, emplace keeps the first.
std::map<std::string, const DeviceRow*> ById(const DeviceTable& table) {
  std::map<std::string, const DeviceRow*> rows;
  for (const DeviceRow& row : table.devices) rows.emplace(Upper(row.instanceId), &row);
  return rows;
}

const DeviceRow* Lookup(const std::map<std::string, const DeviceRow*>& rows, const std::string& id) {
  auto it = rows.find(Upper(id));
  return it == rows.end() ? nullptr : it->second;
}

// A missing row and a stopped one both give an empty name, so the result of Lookup can be passed
// without a null check.
std::string ActivePort(const DeviceRow* row) { return row && Started(*row) ? PortNameOf(*row) : std::string(); }

}  // namespace

std::vector<DeviceEvent> DiffTables(const DeviceTable& beforeTable, const DeviceTable& afterTable) {
  // Both copies live until the function returns, because the two id maps hold pointers to their
  // rows.
  const DeviceTable before = Cleaned(beforeTable);
  const DeviceTable after = Cleaned(afterTable);
  const std::set<InterfaceKey> activeBefore = ActiveInterfaces(before);
  const std::set<InterfaceKey> activeAfter = ActiveInterfaces(after);
  const auto rowsBefore = ById(before);
  const auto rowsAfter = ById(after);
  std::vector<DeviceEvent> events;
  using Kind = DeviceEvent::Kind;

  std::set<InterfaceKey> reported;
  for (const DeviceRow& row : before.devices) {
    const DeviceRow* now = Lookup(rowsAfter, row.instanceId);
    if (Started(row)) {
      for (const DeviceInterface& iface : row.interfaces) {
        const auto key = KeyOf(iface);
        // The key is looked up among all active interfaces of the new table, not just those of the
        // same row, so an interface that moved to another started row gives no event. `reported`
        // keeps one listed by two rows from being sent twice.
        if (key && !activeAfter.count(*key) && reported.insert(*key).second)
          events.push_back({Kind::InterfaceRemoval, *ClassGuidOf(iface), iface.path});
      }
    }
    const std::string oldPort = ActivePort(&row);
    // A started device whose port goes from COM7 to COM8 gives PortRemoval for COM7 here and
    // PortArrival for COM8 in the second loop.
    if (!oldPort.empty() && !SameText(oldPort, ActivePort(now))) events.push_back({Kind::PortRemoval, {}, oldPort});
    if (InTree(row) && !(now && InTree(*now))) events.push_back({Kind::InstanceRemoved, {}, row.instanceId});
  }

  reported.clear();
  for (const DeviceRow& row : after.devices) {
    const DeviceRow* old = Lookup(rowsBefore, row.instanceId);
    if (InTree(row) && !(old && InTree(*old))) events.push_back({Kind::InstanceEnumerated, {}, row.instanceId});
    // A new device that is already started gives both events, enumerated first; one that was in
    // the tree but stopped gives this one alone.
    if (Started(row) && !(old && Started(*old))) events.push_back({Kind::InstanceStarted, {}, row.instanceId});
    const std::string newPort = ActivePort(&row);
    if (!newPort.empty() && !SameText(newPort, ActivePort(old))) events.push_back({Kind::PortArrival, {}, newPort});
    if (Started(row)) {
      for (const DeviceInterface& iface : row.interfaces) {
        const auto key = KeyOf(iface);
        if (key && !activeBefore.count(*key) && reported.insert(*key).second)
          events.push_back({Kind::InterfaceArrival, *ClassGuidOf(iface), iface.path});
      }
    }
  }

  if (!events.empty()) events.push_back({Kind::NodesChanged, {}, {}});
  return events;
}

}  // namespace win32::devices::detail
