/*
 * Registers the plain "AT" and the two echo switches, which set the flag in the channel they are
 * called with; argument text after the name gives ERROR.
 */
#include "sim/basic_commands.h"

namespace sim {

void RegisterBasicCommands(CommandTable& table) {
  table.Register("AT", [](AtContext&, std::string_view args) { return args.empty() ? AtResult::Ok() : AtResult::Error(); });
  table.Register("ATE0", [](AtContext& ctx, std::string_view args) {
    if (!args.empty()) return AtResult::Error();
    ctx.channel.echo = false;
    return AtResult::Ok();
  });
  table.Register("ATE1", [](AtContext& ctx, std::string_view args) {
    if (!args.empty()) return AtResult::Error();
    ctx.channel.echo = true;
    return AtResult::Ok();
  });
}

}  // namespace sim
