/*
 * Turns a device table into rows for the functions found in it. ListFunctions picks the working
 * devices and takes each row's id from a device property or, without one, from DerivedId;
 * SameFunctionId compares such ids regardless of case. No state is kept between calls.
 */
#include "mbn/mbim_functions.h"

#include <cctype>
#include <cstdint>
#include <cwctype>

#include "mbn/mbim_endpoint_class.h"
#include "win32/devguid.h"
#include "win32/text.h"

namespace mbim {

namespace {

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A stable id in registry form for a row that names none.
std::wstring DerivedId(const std::string& instanceId) {
  // Two hashes run over the upper-cased bytes, so an instance id spelled in another case gives the
  // same result. Changing a constant changes the derived ids.
  std::uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 31;
  for (unsigned char c : instanceId) {
    h1 = (h1 ^ std::toupper(c)) * 1099511628211ull;
    h2 = (h2 + std::toupper(c)) * 6364136223846793005ull + 1442695040888963407ull;
  }
  GUID g{};
  g.Data1 = static_cast<std::uint32_t>(h1 >> 32);
  g.Data2 = static_cast<std::uint16_t>(h1 >> 16);
  // The top digit becomes 5 here and the top two bits of Data4[0] become binary 10, the version
  // and variant marks of a standard UUID.
  g.Data3 = static_cast<std::uint16_t>((h1 & 0x0FFF) | 0x5000);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(h2 >> (8 * i));
  g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
  return win32::FormatGuidW(g);
}

}  // namespace

std::vector<FunctionRow> ListFunctions(const win32::devices::DeviceTable& table) {
  std::vector<FunctionRow> rows;
  for (const auto& d : table.devices) {
    if (!d.present || d.problemCode != 0) continue;
    for (const auto& itf : d.interfaces) {
      if (!SameText(itf.classGuid, kEndpointInterfaceClass) || itf.node.empty()) continue;
      auto prop = d.properties.find(kInterfaceIdProperty);
      FunctionRow r;
      r.id = prop != d.properties.end() ? win32::Utf8ToWide(prop->second) : DerivedId(d.instanceId);
      r.node = itf.node;
      r.manufacturer = win32::Utf8ToWide(d.manufacturer);
      r.path = win32::Utf8ToWide(itf.path);
      rows.push_back(std::move(r));
      // The first matching interface with a node wins, so a device gives at most one row.
      break;
    }
  }
  return rows;
}

bool SameFunctionId(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

}  // namespace mbim
