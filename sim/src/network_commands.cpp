/*
 * Connects the network AT commands to the preset answers of the network model. Each handler checks
 * its argument text, then passes the module state or the parsed numbers on and wraps the returned
 * lines in an AtResult. Plain queries share Read, and commands with numbers share Numbers. Wrong
 * arguments give a plain error in the plain queries and a CME error in the commands that take
 * numbers.
 */
#include "sim/network_commands.h"

#include <vector>

#include "sim/customizer_commands.h"
#include "sim/function_state.h"
#include "sim/network_model.h"
#include "sim/order_table.h"

namespace sim {

namespace {

using Lines = std::vector<std::string> (*)(const ModuleState&);

// A read command: "AT+X?" answers the model's lines.
AtHandler Read(Lines lines) {
  // The function pointer is captured by value, so the handler does not depend on this call's
  // stack.
  return [lines](AtContext& ctx, std::string_view args) {
    if (args != "?") return AtResult::Error();
    return AtResult::Ok(lines(ctx.module));
  };
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The numbers of "=a,b,c", blanks allowed around each.
bool Numbers(std::string_view args, std::vector<int>& out) {
  if (args.empty() || args.front() != '=') return false;
  args.remove_prefix(1);
  while (true) {
    const std::size_t comma = args.find(',');
    int v = 0;
    // Without a comma, substr receives npos and takes the rest of the text.
    if (!ParseInt(TrimBlanks(args.substr(0, comma)), -1000000, 1000000, v)) return false;
    out.push_back(v);
    if (comma == std::string_view::npos) return true;
    args.remove_prefix(comma + 1);
  }
}

}  // namespace

void RegisterNetworkCommands(CommandTable& table) {
  table.Register("AT+CESQ", [](AtContext& ctx, std::string_view args) {
    if (!args.empty()) return AtResult::Error();
    return AtResult::Ok(network::Cesq(ctx.module));
  });
  table.Register("AT+COPS", Read(&network::Cops));
  table.Register("AT+CGDCONT", Read(&network::Cgdcont));
  table.Register("AT+CIREG", Read(&network::Cireg));
  table.Register("AT+GTCCINFO", Read(&network::Gtccinfo));
  table.Register("AT+GTCAINFO", Read(&network::Gtcainfo));
  table.Register("AT+CREG", Read(&network::Creg));
  table.Register("AT+CGREG", Read(&network::Cgreg));
  table.Register("AT+CSCON", Read(&network::Cscon));

  table.Register("AT+CGPADDR", [](AtContext& ctx, std::string_view args) {
    std::vector<int> cid;
    if (!Numbers(args, cid) || cid.size() != 1) return AtResult::CmeError(kCmeIncorrectParameters);
    std::vector<std::string> lines = network::Cgpaddr(ctx.module, cid[0]);
    // An empty answer here means an unknown cid, so it becomes an error and not an empty OK.
    if (lines.empty()) return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok(std::move(lines));
  });
  table.Register("AT+CGCONTRDP", [](AtContext& ctx, std::string_view args) {
    std::vector<int> cid;
    // The bare command is accepted too. A given cid is checked for form but does not select lines.
    if (!args.empty() && (!Numbers(args, cid) || cid.size() != 1)) return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok(network::Cgcontrdp(ctx.module));
  });
  table.Register("AT+EDMFAPP", [](AtContext& ctx, std::string_view args) {
    std::vector<int> values;
    if (!Numbers(args, values) || values != std::vector<int>{6, 4}) return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok(network::Edmfapp(ctx.module));
  });
  table.Register("AT+GTACT", [](AtContext& ctx, std::string_view args) {
    if (args == "=?") return AtResult::Ok(functions::GtactCapabilities());
    if (args == "?") return AtResult::Ok(functions::GtactLine(ctx.module));
    // Whatever is not one of the two queries goes on unparsed, with any leading "=".
    return SetGtact(ctx.module, args);
  });
  table.Register("AT+GTANTMIPICFG", [](AtContext&, std::string_view args) {
    std::vector<int> v;
    // The size test must come first, as it guards the indexing after it.
    if (!Numbers(args, v) || v.size() != 3 || v[0] < 0 || v[0] > 3 || v[1] < 0 || v[1] > 3 || v[2] < 0 || v[2] > 1)
      return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok(network::AntennaMipi(v[0], v[1], v[2]));
  });
}

}  // namespace sim
