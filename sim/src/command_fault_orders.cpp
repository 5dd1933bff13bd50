/*
 * Turns two text orders into rules in the simulator's command faults: one makes an AT command fail
 * or go silent, the other gives it a scripted answer. The handlers cut the command pattern out of
 * the order, fill in a rule and hand it to CommandFaults. Both kinds share one list, so "off"
 * under either order removes whatever rule the command has.
 */
#include "sim/command_fault_orders.h"

#include "sim/simulator.h"

namespace sim {

namespace {

// The lines of an answer: split at the two characters "\n"; control
// characters would break the reply framing.
bool SplitAnswer(std::string_view text, std::vector<std::string>& lines) {
  // The cast matters where char is signed: bytes of 0x80 and up would turn negative and be refused
  // as control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find("\\n", start);
    // The text a\nb gives two lines, and a\n gives "a" and an empty one; there is always at least
    // one line.
    lines.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return true;
    start = at + 2;
  }
}

// The rest of the order without its last `n` words: the command line, which
// may hold blanks ("at+cgpaddr= 1").
std::string CommandBefore(const OrderArgs& a, std::size_t n) {
  std::string_view rest = a.rest;
  // For "at+cgpaddr= 1 cme 30" and n = 2, the first pass cuts "30", the second "cme", and
  // "at+cgpaddr= 1" is left with its inner blank.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t blank = rest.find_last_of(" \t");
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(0, blank);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  }
  return std::string(rest);
}

}  // namespace

void RegisterCommandFaultOrders(OrderTable& table, Simulator& s) {
  table.Register("fail", [&s](const OrderArgs& a, const OrderReply& reply) {
    const char* usage = "error usage: fail <command> error | cme <n> | mute | off";
    if (a.words.size() < 2) return reply(usage);
    CommandFaults& faults = s.state().commandFaults;
    const std::string& last = a.words.back();
    CommandFaults::Rule rule;
    if (last == "off") {
      const std::string command = CommandBefore(a, 1);
      return reply(faults.Remove(command) ? "ok" : "error no fault on " + command);
    }
    if (last == "error" || last == "mute") {
      rule.pattern = CommandBefore(a, 1);
      rule.kind = last == "error" ? CommandFaults::Kind::kError : CommandFaults::Kind::kMute;
    } else if (a.words.size() >= 3 && a.words[a.words.size() - 2] == "cme") {
      if (!ParseInt(last, 0, 65535, rule.cme)) return reply("error cme takes 0 to 65535");
      rule.pattern = CommandBefore(a, 2);
      rule.kind = CommandFaults::Kind::kCme;
    } else {
      return reply(usage);
    }
    if (rule.pattern.empty()) return reply(usage);
    faults.Set(std::move(rule));
    reply("ok");
  });
  table.Register("answer", [&s](const OrderArgs& a, const OrderReply& reply) {
    if (a.words.size() < 2) return reply("error usage: answer <command> <lines> | off");
    CommandFaults& faults = s.state().commandFaults;
    const std::string& command = a.words[0];
    // Only a lone "off" removes the rule; "off" followed by more words is taken as answer text.
    if (a.words.size() == 2 && a.words[1] == "off")
      return reply(faults.Remove(command) ? "ok" : "error no answer on " + command);
    std::string_view lines = a.rest.substr(command.size());
    while (!lines.empty() && (lines.front() == ' ' || lines.front() == '\t')) lines.remove_prefix(1);
    CommandFaults::Rule rule;
    rule.pattern = command;
    rule.kind = CommandFaults::Kind::kAnswer;
    if (!SplitAnswer(lines, rule.lines)) return reply("error control characters not allowed");
    faults.Set(std::move(rule));
    reply("ok");
  });
}

}  // namespace sim
