/*
 * Answers the identity and version queries of the module from fields of ModuleState. The quoted
 * text values share the handler built by TextValue; ATI9 and the two numeric queries have handlers
 * of their own because their answers are shaped differently. Nothing here writes to the module, so
 * an attempt to set a value ends in an error.
 */
#include "sim/identity_commands.h"

#include <string>

namespace sim {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A read-only value of the module: "AT+X?" answers "+X: \"value\"", and the
// plain "AT+X" of the standard identity commands answers the bare value.
AtHandler TextValue(std::string prefix, std::string ModuleState::*field, bool plainForm) {
  // The handler keeps the member pointer, not the value, so a field changed later shows in the
  // next answer. With plainForm false the bare command is an error: AT+CGSN alone returns the
  // IMEI, while AT+CFSN answers only to "?" and "=?".
  return [prefix = std::move(prefix), field, plainForm](AtContext& ctx, std::string_view args) {
    const std::string& value = ctx.module.*field;
    if (args == "?") return AtResult::Ok({prefix + ": " + Quoted(value)});
    if (args.empty() && plainForm) return AtResult::Ok({value});
    if (args == "=?") return AtResult::Ok();
    return AtResult::Error();
  };
}

}  // namespace

void RegisterIdentityCommands(CommandTable& table) {
  table.Register("AT+CGMI", TextValue("+CGMI", &ModuleState::manufacturer, true));
  table.Register("AT+CGMM", TextValue("+CGMM", &ModuleState::model, true));
  table.Register("AT+CGMR", TextValue("+CGMR", &ModuleState::firmware, true));
  table.Register("AT+CGSN", TextValue("+CGSN", &ModuleState::imei, true));
  table.Register("AT+CFSN", TextValue("+CFSN", &ModuleState::serial, false));
  table.Register("AT+GTCFGELEMVER", TextValue("+GTCFGELEMVER", &ModuleState::cfgElemVersion, false));
  table.Register("AT+GTCUSTDATAVER", TextValue("+GTCUSTDATAVER", &ModuleState::custDataVersion, false));

  // The hardware revision, quoted on a line of its own.
  table.Register("ATI9", [](AtContext& ctx, std::string_view args) {
    if (!args.empty()) return AtResult::Error();
    return AtResult::Ok({Quoted(ctx.module.hardware)});
  });

  table.Register("AT+GTPCIOTEN", [](AtContext& ctx, std::string_view args) {
    if (args == "?") return AtResult::Ok({"+GTPCIOTEN: " + std::to_string(ctx.module.iotService)});
    return AtResult::Error();
  });

  table.Register("AT+GTDEVMODE", [](AtContext& ctx, std::string_view args) {
    if (args == "?")
      return AtResult::Ok({"+GTDEVMODE: " + std::to_string(ctx.module.serviceMode) + "," +
                           std::to_string(ctx.module.deviceMode)});
    return AtResult::Error();
  });
}

}  // namespace sim
