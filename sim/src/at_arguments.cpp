/*
 * Breaks the argument text of an AT command into comma-separated items and reads such items as
 * 32-bit signed numbers; both steps append to the caller's vector without clearing it.
 */
#include "sim/at_arguments.h"

#include <charconv>

namespace sim {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// "=1, 2,,3" gives "1", "2", "" and "3", and a lone "=" gives one empty item.
bool SetItems(std::string_view args, std::vector<std::string>& items) {
  if (args.empty() || args.front() != '=' || args == "=?") return false;
  args.remove_prefix(1);
  while (true) {
    const std::size_t comma = args.find(',');
    items.emplace_back(Trim(args.substr(0, comma)));
    if (comma == std::string_view::npos) return true;
    args.remove_prefix(comma + 1);
  }
}

// On false, out still holds the numbers read before the bad item.
bool ItemNumbers(const std::vector<std::string>& items, std::vector<long long>& out) {
  for (const std::string& item : items) {
    std::string_view text = item;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < -2147483648LL ||
        v > 2147483647LL)
      return false;
    out.push_back(v);
  }
  return true;
}

}  // namespace sim
