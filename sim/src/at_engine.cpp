#include "sim/at_engine.h"

#include <optional>

namespace sim {

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

AtEngine::AtEngine(const CommandTable& table, ModuleState& module, std::string port)
    : table_(table), module_(module), channel_{std::move(port), true} {}

std::vector<AtEngine::Output> AtEngine::Feed(std::string_view bytes) {
  std::vector<Output> out;
  for (char c : bytes) {
    if (c == '\r' || (c == '\n' && (!line_.empty() || overflow_))) {
      CompleteLine(out);
    } else if (c == '\n') {
      // The LF of a CR LF pair, or a stray one between lines.
    } else if (line_.size() < kMaxLineLength) {
      line_.push_back(c);
    } else {
      overflow_ = true;
    }
  }
  return out;
}

void AtEngine::CompleteLine(std::vector<Output>& out) {
  std::string line;
  line.swap(line_);
  const bool overflow = overflow_;
  overflow_ = false;

  // The echo is the line as received, ended by CR, decided by the echo
  // setting in force when the line arrived (so "ATE0" itself is echoed).
  if (echo()) out.push_back({Output::kEcho, line + "\r"});

  if (overflow) {
    out.push_back({Output::kReply, FormatReply(AtResult::Error())});
    return;
  }
  const std::string_view command = Trim(line);
  if (command.empty()) return;  // an empty line gets no answer
  received_.emplace_back(command);
  std::string reply = Execute(command);
  if (!reply.empty()) out.push_back({Output::kReply, std::move(reply)});
}

std::vector<std::string> AtEngine::TakeReceivedCommands() {
  std::vector<std::string> taken;
  taken.swap(received_);
  return taken;
}

std::string AtEngine::Execute(std::string_view line) {
  // A fault a test ordered for this command comes first; a muted command
  // gets no answer at all.
  if (const CommandFaults::Rule* fault = module_.commandFaults.Match(line)) {
    const std::optional<AtResult> result = ApplyFault(*fault);
    return result ? FormatReply(*result) : std::string();
  }
  const ParsedCommand cmd = SplitCommand(line);
  const AtHandler* handler = table_.Find(cmd.name);
  if (!handler) return FormatReply(AtResult::Error());
  AtContext ctx{module_, channel_};
  return FormatReply((*handler)(ctx, cmd.args));
}

}  // namespace sim
