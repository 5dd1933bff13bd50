/*
 * Turns the ping command line into a PingOptions by looking up each option letter in one table
 * that holds its range and the field it fills. Parsing stops at the first problem and leaves the
 * message in error, so a caller has to check error before it uses the other fields.
 * CouldBeHostName is a separate check for a finished target.
 */
#include "ping/ping_options.h"

#include <cerrno>
#include <cstdlib>

namespace ping_tool {

namespace {

constexpr unsigned long kLargest = 4294967295UL;

// out is written only on success, so a refused value leaves the field as it was. The digits-only
// test comes first because strtoull would also take leading blanks and a sign, and errno is
// cleared because strtoull doesn't reset it.
bool ParseNumber(const std::string& text, unsigned long low, unsigned long high, unsigned long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < low || v > high) return false;
  out = static_cast<unsigned long>(v);
  return true;
}

struct OptionSpec {
  char letter;
  unsigned long low, high;
  unsigned long PingOptions::*field;
};

constexpr OptionSpec kOptions[] = {
    {'n', 1, kLargest, &PingOptions::count},
    {'w', 0, kLargest, &PingOptions::timeoutMs},
    {'c', 0, kLargest, &PingOptions::compartment},
    {'s', 1, 4, &PingOptions::timestampHops},
};

}  // namespace

PingOptions ParsePingOptions(const std::vector<std::string>& args) {
  PingOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && (a[0] == '-' || a[0] == '/')) {
      // Setting bit 0x20 lowers an ASCII capital: N (0x4E) becomes n (0x6E).
      const char letter = static_cast<char>(a[1] | 0x20);
      const OptionSpec* spec = nullptr;
      for (const auto& o : kOptions)
        if (o.letter == letter) spec = &o;
      if (!spec) {
        options.error = "Bad option " + a + ".";
        return options;
      }
      const std::string name = a.substr(0, 2);
      std::string value;
      // -n5 carries its value 5 in the same argument; a bare -n takes the next argument, even one
      // that starts with a dash.
      if (a.size() > 2) {
        value = a.substr(2);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        options.error = "Value must be supplied for option " + name + ".";
        return options;
      }
      if (!ParseNumber(value, spec->low, spec->high, options.*(spec->field))) {
        options.error = "Bad value for option " + name + ", valid range is from " + std::to_string(spec->low) +
                        " to " + std::to_string(spec->high) + ".";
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

bool CouldBeHostName(const std::string& target) {
  for (unsigned char c : target)
    if (c <= ' ' || c == '"' || c == '\'' || c == 0x7F) return false;
  return !target.empty();
}

}  // namespace ping_tool
