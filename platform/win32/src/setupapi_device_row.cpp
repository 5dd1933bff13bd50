/*
 * Loads the device table in a form other code can rely on and answers questions about its rows.
 * Cleaned gives the table its rule, that each instance id is present and unique without regard to
 * case, and SameText applies the same ASCII folding to lookups. The remaining functions derive a
 * value from a row or a text and fall back or come back empty when it is missing.
 */
#include "setupapi_device_row.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "win32/devguid.h"

namespace win32::devices::detail {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

DeviceTable Cleaned(DeviceTable table) {
  std::set<std::string> seen;
  // The first row with an id wins: after USB\A a later usb\a is dropped.
  std::erase_if(table.devices, [&](const DeviceRow& row) {
    return row.instanceId.empty() || !seen.insert(LowerText(row.instanceId)).second;
  });
  return table;
}

DeviceTable LoadCleanTable() { return Cleaned(Load()); }

// The pointer leads into the caller's table and is valid while that table lives unchanged.
const DeviceRow* FindRow(const DeviceTable& table, std::string_view instanceId) {
  for (const auto& row : table.devices)
    if (SameText(row.instanceId, instanceId)) return &row;
  return nullptr;
}

std::optional<GUID> ClassGuidOf(const DeviceRow& row) { return ParseGuid(row.classGuid); }
std::optional<GUID> ClassGuidOf(const DeviceInterface& iface) { return ParseGuid(iface.classGuid); }

// A missing property and an empty one look the same to the caller.
std::string PropertyOf(const DeviceRow& row, std::string_view name) {
  for (const auto& [key, value] : row.properties)
    if (SameText(key, name)) return value;
  return {};
}

// A PortName property of the row takes precedence over the derived name.
std::string PortNameOf(const DeviceRow& row) {
  std::string name = PropertyOf(row, "PortName");
  return name.empty() ? PortName(row) : name;
}

std::string DisplayNameOf(const DeviceRow& row) {
  return row.friendlyName.empty() ? row.description : row.friendlyName;
}

std::string EnumeratorOf(std::string_view instanceId) {
  // Without a backslash find gives npos, and the whole id is returned.
  return std::string(instanceId.substr(0, instanceId.find('\\')));
}

// Packs exactly four parts of 16 bits, the first one highest, so versions compare as plain
// integers. "10.0.19041.1" becomes 0x000A00004A610001. Fewer or more parts, signs, spaces and
// parts above 65535 are refused.
std::optional<std::uint64_t> ParseDriverVersion(std::string_view text) {
  std::uint64_t version = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    unsigned value = 0;
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || value > 0xFFFF) return std::nullopt;
    version = (version << 16) | value;
    p = next;
  }
  if (p != end) return std::nullopt;
  return version;
}

}  // namespace win32::devices::detail
