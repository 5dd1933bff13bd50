/*
 * Looks up values in an ini file under the host root, reading and parsing it anew on each call, so
 * edits take effect at the next lookup.
 */
#include "win32/host_facts.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "atomic_file.h"
#include "ini_document.h"
#include "win32/host.h"

namespace win32::host {

std::filesystem::path FactsPath() { return Root() / "facts.ini"; }

std::optional<std::string> FactText(std::string_view section, std::string_view key) {
  const auto bytes = win32::detail::ReadWholeFile(FactsPath().string());
  if (!bytes) return std::nullopt;
  return win32::detail::IniDocument::Parse(*bytes).Value(section, key);
}

long long FactNumber(std::string_view section, std::string_view key, long long defaultValue) {
  const std::optional<std::string> value = FactText(section, key);
  if (!value || value->empty()) return defaultValue;
  char* end = nullptr;
  errno = 0;
  // Base 0 also accepts "0x10" as 16 and "010" as 8. Overflow or trailing text, as in "12ms",
  // gives the default.
  const long long n = std::strtoll(value->c_str(), &end, 0);
  if (errno != 0 || end == value->c_str() || *end) return defaultValue;
  return n;
}

}  // namespace win32::host
