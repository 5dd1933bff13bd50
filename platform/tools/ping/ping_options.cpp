#include "ping/ping_options.h"

#include <cerrno>
#include <cstdlib>

namespace ping_tool {

namespace {

constexpr unsigned long kLargest = 4294967295UL;

bool ParseNumber(const std::string& text, unsigned long low, unsigned long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < low || v > kLargest) return false;
  out = static_cast<unsigned long>(v);
  return true;
}

}  // namespace

PingOptions ParsePingOptions(const std::vector<std::string>& args) {
  PingOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && (a[0] == '-' || a[0] == '/')) {
      const char letter = static_cast<char>(a.size() == 2 ? a[1] | 0x20 : 0);
      if (letter != 'n' && letter != 'w') {
        options.error = "Bad option " + a + ".";
        return options;
      }
      unsigned long* value = letter == 'n' ? &options.count : &options.timeoutMs;
      const unsigned long low = letter == 'n' ? 1 : 0;
      if (i + 1 >= args.size()) {
        options.error = "Value must be supplied for option " + a + ".";
        return options;
      }
      if (!ParseNumber(args[++i], low, *value)) {
        options.error = "Bad value for option " + a + ", valid range is from " + std::to_string(low) + " to " +
                        std::to_string(kLargest) + ".";
        return options;
      }
      continue;
    }
    if (!options.target.empty()) {
      options.error = "Bad parameter " + a + ".";
      return options;
    }
    options.target = a;
  }
  if (options.target.empty()) options.error = "IP address must be specified.";
  return options;
}

}  // namespace ping_tool
