/*
 * Turns a COM name into its number, and a number or a device-interface path into a tty from the
 * device table. Both table lookups take the first present row that matches and has a tty, so the
 * order of the rows decides between duplicates.
 */
#include "port_lookup.h"

#include "win32/device_table.h"
#include "win32/text.h"

namespace serial::detail {

namespace {

// Folds A to Z only, whatever the locale; other letters must match exactly.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<int> ParseComName(std::wstring_view name) {
  constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
  // Either the prefix or the colon is removed, not both: "\\.\COM7:" keeps its colon and fails the
  // digit check.
  if (name.substr(0, kDevicePrefix.size()) == kDevicePrefix) name.remove_prefix(kDevicePrefix.size());
  else if (name.ends_with(L':')) name.remove_suffix(1);  // "COM7:" is COM7 too
  if (name.size() < 4 || !EqualNoCase(name.substr(0, 3), L"com")) return std::nullopt;
  const std::wstring_view digits = name.substr(3);
  // Six digits reach 999999 at most, so n cannot overflow.
  if (digits.size() > 6 || digits[0] == L'0') return std::nullopt;
  int n = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    n = n * 10 + (c - L'0');
  }
  return n;
}

std::string PortTty(int comNumber) {
  for (const auto& row : win32::devices::Load().devices)
    if (row.present && row.comNumber == comNumber && !row.tty.empty()) return row.tty;
  return {};
}

std::string InterfaceTty(std::wstring_view path) {
  for (const auto& row : win32::devices::Load().devices) {
    if (!row.present || row.tty.empty()) continue;
    for (const auto& itf : row.interfaces)
      if (EqualNoCase(win32::Utf8ToWide(itf.path), path)) return row.tty;
  }
  return {};
}

}  // namespace serial::detail
