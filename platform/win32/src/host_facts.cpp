#include "win32/host_facts.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "win32/host.h"
#include "win32/ini.h"

namespace win32::host {

std::filesystem::path FactsPath() { return Root() / "facts.ini"; }

long long FactNumber(std::string_view section, std::string_view key, long long defaultValue) {
  char value[64] = {};
  const std::string file = FactsPath().string();
  GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(), "", value, sizeof value,
                           file.c_str());
  if (!*value) return defaultValue;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(value, &end, 0);
  if (errno != 0 || end == value || *end) return defaultValue;
  return n;
}

}  // namespace win32::host
