/*
 * Keeps the list of fault rules, finds the one for a command line and turns it into the result to
 * send. Patterns are stored in upper case and lines are raised before comparing, so case does not
 * matter.
 */
#include "sim/command_faults.h"

#include <cctype>

namespace sim {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool Matches(const std::string& pattern, const std::string& line) {
  // "AT+C*" matches any line that starts with "AT+C", and a lone "*" matches every line.
  if (!pattern.empty() && pattern.back() == '*')
    return line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == line;
}

}  // namespace

void CommandFaults::Set(Rule rule) {
  rule.pattern = Upper(rule.pattern);
  // One rule per pattern: the old one goes, and the new one joins the end, where Match looks
  // first.
  Remove(rule.pattern);
  rules_.push_back(std::move(rule));
}

bool CommandFaults::Remove(std::string_view pattern) {
  const std::string upper = Upper(pattern);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->pattern == upper) {
      rules_.erase(it);
      return true;
    }
  }
  return false;
}

const CommandFaults::Rule* CommandFaults::Match(std::string_view line) const {
  const std::string upper = Upper(line);
  // Newest first, so a later exact rule wins over an older wildcard. The pointer goes into rules_
  // and holds only until the next Set or Remove.
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it)
    if (Matches(it->pattern, upper)) return &*it;
  return nullptr;
}

std::optional<AtResult> ApplyFault(const CommandFaults::Rule& rule) {
  switch (rule.kind) {
    case CommandFaults::Kind::kError:
      return AtResult::Error();
    case CommandFaults::Kind::kCme:
      return AtResult::CmeError(rule.cme);
    case CommandFaults::Kind::kAnswer:
      return AtResult::Ok(rule.lines);
    case CommandFaults::Kind::kMute:
    default:
      return std::nullopt;
  }
}

}  // namespace sim
