/*
 * Registers AT commands that read and change the simple values in ctx.module.fields. By the form
 * of the arguments, "?" reads a value, "=?" lists what is allowed and "=<value>" sets it. A set is
 * stored in the module's fields, where the next read finds it. Some commands answer just one of
 * these forms and return an error for the rest.
 */
#include "sim/field_commands.h"

#include <string>

namespace sim {

namespace {

// The value of a set ("=<value>"), blanks after "=" allowed; false when the
// arguments are not a set.
bool SetValue(std::string_view args, std::string& value) {
  // "=?" is turned away so that a test query is not taken for setting the value "?". A lone "="
  // does count as a set, with an empty value that the caller has to judge.
  if (args.empty() || args.front() != '=' || args == "=?") return false;
  args.remove_prefix(1);
  while (!args.empty() && args.front() == ' ') args.remove_prefix(1);
  value.assign(args);
  return true;
}

// Captures a pointer to a member and not a list, so each query reads the lines of the module in
// its own context, as they are at that moment.
AtHandler Lines(std::vector<std::string> FieldState::*lines) {
  return [lines](AtContext& ctx, std::string_view args) {
    if (args == "?") return AtResult::Ok(ctx.module.fields.*lines);
    return AtResult::Error();
  };
}

}  // namespace

void RegisterFieldCommands(CommandTable& table) {
  table.Register("AT+CGATT", [](AtContext& ctx, std::string_view args) {
    std::string value;
    if (args == "?") return AtResult::Ok({"+CGATT: " + std::to_string(ctx.module.fields.attached)});
    if (args == "=?") return AtResult::Ok({"+CGATT: (0,1)"});
    // Compared as text, so "= 1" is accepted but "01" and "1 " are not, since SetValue strips
    // leading blanks alone.
    if (SetValue(args, value) && (value == "0" || value == "1")) {
      ctx.module.fields.attached = value == "1";
      return AtResult::Ok();
    }
    return AtResult::CmeError(kCmeIncorrectParameters);
  });
  table.Register("AT+XDNS", Lines(&FieldState::dnsLines));
  table.Register("AT+CGEQOS", Lines(&FieldState::qosLines));
  table.Register("AT+MGAUTH", [](AtContext& ctx, std::string_view args) {
    if (args == "?") return AtResult::Ok({ctx.module.fields.authLine});
    return AtResult::Error();
  });

  table.Register("AT+CCLK", [](AtContext& ctx, std::string_view args) {
    std::string value;
    if (args == "?") return AtResult::Ok({"+CCLK: \"" + FormatClockNow(ctx.module.fields.clock) + "\""});
    // Arguments that are no set get a plain error, while a set with a bad time gets a CME error.
    if (!SetValue(args, value)) return AtResult::Error();
    ModuleClock set;
    // The length is tested first because a single quote character would be both front and back,
    // and size() - 2 would then wrap around.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"' ||
        !ParseClockText(value.substr(1, value.size() - 2), set))
      return AtResult::CmeError(kCmeIncorrectParameters);
    // Parsed into a local clock first, so a refused text leaves the running clock alone.
    ctx.module.fields.clock = set;
    return AtResult::Ok();
  });

  table.Register("AT+CFUN", [](AtContext& ctx, std::string_view args) {
    std::string value;
    if (args == "?") return AtResult::Ok({"+CFUN: " + std::to_string(ctx.module.fields.functionality)});
    if (args == "=?") return AtResult::Ok({"+CFUN: (0,1,4)"});
    if (SetValue(args, value) && (value == "0" || value == "1" || value == "4")) {
      // The test above leaves one digit, so '4' - '0' gives 4.
      ctx.module.fields.functionality = value[0] - '0';
      return AtResult::Ok();
    }
    return AtResult::CmeError(kCmeIncorrectParameters);
  });

  table.Register("AT+CLCK", [](AtContext&, std::string_view args) {
    if (args == "=?")
      return AtResult::Ok({"+CLCK: (\"SC\",\"AO\",\"OI\",\"OX\",\"AI\",\"IR\",\"AB\",\"AG\",\"AC\",\"PN\",\"PU\",\"PP\","
                           "\"PC\",\"FD\")"});
    return AtResult::Error();
  });
}

}  // namespace sim
