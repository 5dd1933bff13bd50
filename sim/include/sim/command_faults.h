// Per-command faults a test orders: a named command answers ERROR, a CME
// error, nothing at all, or given information lines before OK. A name is the
// command line as sent, compared without case; a final "*" matches any rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/at_result.h"

namespace sim {

class CommandFaults {
 public:
  enum class Kind { kError, kCme, kMute, kAnswer };
  struct Rule {
    std::string pattern;  // upper case
    Kind kind = Kind::kError;
    int cme = 0;
    std::vector<std::string> lines;
  };

  // A later rule for the same name replaces the earlier one.
  void Set(Rule rule);
  // Removes the rule of the name; false when there was none.
  bool Remove(std::string_view pattern);
  // The rule that applies to the command line, the newest first.
  const Rule* Match(std::string_view line) const;

 private:
  std::vector<Rule> rules_;
};

// What a rule makes of the command: a reply, or none at all (mute).
std::optional<AtResult> ApplyFault(const CommandFaults::Rule& rule);

}  // namespace sim
