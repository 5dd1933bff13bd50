/*
 * Maps order verbs to handlers and runs the one that a text line names. Dispatch trims the line,
 * lower-cases the first word as Register did, splits the remainder at blanks and hands it over
 * both whole and split; the handler answers through the reply callback.
 */
#include "sim/order_table.h"

#include <cctype>
#include <charconv>

namespace sim {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Registering a verb again, in any letter case, replaces its earlier handler.
void OrderTable::Register(std::string verb, OrderHandler handler) { handlers_[Lower(verb)] = std::move(handler); }

const OrderHandler* OrderTable::Find(std::string_view verb) const {
  const auto it = handlers_.find(Lower(verb));
  return it == handlers_.end() ? nullptr : &it->second;
}

void OrderTable::Dispatch(std::string_view line, const OrderReply& reply) const {
  line = Trim(line);
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string verb = Lower(line.substr(0, end));
  if (verb.empty()) return reply("error empty order");
  const auto it = handlers_.find(verb);
  if (it == handlers_.end()) return reply("error unknown order " + verb);

  OrderArgs args;
  // rest keeps letter case and inner blanks for handlers that take free text; when not empty, it
  // starts with words[0].
  args.rest = Trim(line.substr(end));
  std::size_t i = 0;
  while (i < args.rest.size()) {
    while (i < args.rest.size() && IsBlank(args.rest[i])) ++i;
    std::size_t j = i;
    while (j < args.rest.size() && !IsBlank(args.rest[j])) ++j;
    if (j > i) args.words.emplace_back(args.rest.substr(i, j - i));
    i = j;
  }
  it->second(args, reply);
}

bool ParseInt(std::string_view text, int min, int max, int& out) {
  int v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end check refuses trailing text such as "12x". On failure out keeps its old value.
  if (ec != std::errc() || p != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace sim
