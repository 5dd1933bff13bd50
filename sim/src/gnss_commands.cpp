#include "sim/gnss_commands.h"

namespace sim {

void RegisterGnssCommands(CommandTable& table) {
  table.Register("AT+GTGPSPOWER", [](AtContext& ctx, std::string_view args) {
    if (args == "?") return AtResult::Ok({std::string("+GTGPSPOWER: ") + (ctx.module.gnssPower ? "1" : "0")});
    if (args == "=?") return AtResult::Ok({"+GTGPSPOWER: (0,1)"});
    if (args == "=0" || args == "=1") {
      ctx.module.gnssPower = args == "=1";
      return AtResult::Ok();
    }
    return AtResult::CmeError(kCmeIncorrectParameters);
  });
}

}  // namespace sim
