// The AT commands a port answers, registered by name. A name is the part of
// the command line before "=", "?" or its end ("AT+CGMI", "ATE0", "ATI9"),
// compared without regard to case.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "sim/at_result.h"
#include "sim/module_state.h"

namespace sim {

// What one port's session keeps apart from the shared module state.
struct ChannelState {
  std::string port;  // "AT", "GNSS", ...
  bool echo = true;  // ATE1 / ATE0
};

struct AtContext {
  ModuleState& module;
  ChannelState& channel;
};

// A handler gets the text after the name ("?", "=1", "=?" or empty).
using AtHandler = std::function<AtResult(AtContext& ctx, std::string_view args)>;

struct ParsedCommand {
  std::string name;       // upper case
  std::string_view args;  // the rest of the line, as received
};

// Splits a command line (already trimmed) into its name and argument text.
ParsedCommand SplitCommand(std::string_view line);

class CommandTable {
 public:
  // A later registration of the same name replaces the earlier one.
  void Register(std::string_view name, AtHandler handler);
  const AtHandler* Find(std::string_view name) const;

 private:
  std::map<std::string, AtHandler> handlers_;  // by upper-case name
};

// The tables of the module's ports.
CommandTable BuildAtPortCommands();
CommandTable BuildGnssPortCommands();

}  // namespace sim
