// One port's AT command interpreter: gathers received bytes into command lines,
// echoes them while echo is on, runs each through the port's command table
// against the shared module state and produces the reply bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/at_command_table.h"
#include "sim/module_state.h"

namespace sim {

class AtEngine {
 public:
  // Longest command line taken; a longer one is discarded and answered ERROR.
  static constexpr std::size_t kMaxLineLength = 4096;

  struct Output {
    enum Kind { kEcho, kReply } kind;
    std::string text;
  };

  AtEngine(const CommandTable& table, ModuleState& module, std::string port);

  // A line ends at CR, or at an LF that follows text (a command sent with a
  // bare LF); an LF right after a CR, as in CR LF, is ignored. Returns what
  // the port sends back for every line completed by these bytes, in order.
  std::vector<Output> Feed(std::string_view bytes);

  bool echo() const { return channel_.echo || keepEcho_; }
  // Echo stays on whatever ATE0 says (a module's habit a test can order).
  void KeepEcho(bool keep) { keepEcho_ = keep; }

  // The command lines run since the last call, in order (for the "log" order).
  std::vector<std::string> TakeReceivedCommands();

 private:
  void CompleteLine(std::vector<Output>& out);
  std::string Execute(std::string_view line);

  const CommandTable& table_;
  ModuleState& module_;
  ChannelState channel_;
  std::string line_;
  bool overflow_ = false;
  bool keepEcho_ = false;
  std::vector<std::string> received_;
};

}  // namespace sim
