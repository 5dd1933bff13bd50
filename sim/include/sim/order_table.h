// Fault orders from tests: one text line each, "<verb> <arguments>", answered
// with one line, "ok" or "error <why>". Verbs are registered by name; a
// handler may answer at once or later (a reboot answers when it is over).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using OrderReply = std::function<void(const std::string& line)>;

struct OrderArgs {
  std::string_view rest;           // everything after the verb, trimmed
  std::vector<std::string> words;  // rest split at blanks
};

using OrderHandler = std::function<void(const OrderArgs& args, const OrderReply& reply)>;

class OrderTable {
 public:
  void Register(std::string verb, OrderHandler handler);
  // The handler of a verb, so that a later registration can extend it.
  const OrderHandler* Find(std::string_view verb) const;
  // Parses the line and runs its handler; unknown or empty lines are answered
  // with an error at once.
  void Dispatch(std::string_view line, const OrderReply& reply) const;

 private:
  std::map<std::string, OrderHandler> handlers_;  // by lower-case verb
};

// Helpers for handlers.
bool ParseInt(std::string_view text, int min, int max, int& out);

}  // namespace sim
