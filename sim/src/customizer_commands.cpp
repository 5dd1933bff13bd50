/*
 * Answers AT commands that read and set the module's function state: switches, the named ESBP
 * flags, the radio mode with its bands, and two read-only reports. The setting handlers parse with
 * SetItems and ItemNumbers, check the values and only then write. Text that does not parse as a
 * list gives a plain ERROR; a switch value or mode out of range gives a CME error.
 */
#include "sim/customizer_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/at_arguments.h"
#include "sim/function_state.h"

namespace sim {

namespace {

using Numbers = std::vector<long long>;

bool Contains(std::initializer_list<int> set, long long v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// "=<0..hi>" into a field of the function state; "?" reads it when the
// command has a read form (prefix not null).
AtHandler Switch(const char* prefix, int FunctionState::*field, int hi) {
  // The field is a pointer to member, so one handler body serves several switches; with hi = 1,
  // "=1" is stored and "=2" gets the CME error.
  return [prefix, field, hi](AtContext& ctx, std::string_view args) {
    FunctionState& f = ctx.module.functions;
    if (args == "?" && prefix) return AtResult::Ok({std::string(prefix) + std::to_string(f.*field)});
    std::vector<std::string> items;
    Numbers n;
    if (!SetItems(args, items) || !ItemNumbers(items, n)) return AtResult::Error();
    if (n.size() != 1 || n[0] < 0 || n[0] > hi) return AtResult::CmeError(kCmeIncorrectParameters);
    f.*field = static_cast<int>(n[0]);
    return AtResult::Ok();
  };
}

// A quoted item's text, or false when it is not quoted.
bool Unquote(const std::string& item, std::string& out) {
  if (item.size() < 2 || item.front() != '"' || item.back() != '"') return false;
  out = item.substr(1, item.size() - 2);
  return true;
}

AtResult Esbp(AtContext& ctx, std::string_view args) {
  std::vector<std::string> items;
  if (!SetItems(args, items) || items.size() < 2) return AtResult::Error();
  std::string name;
  if (!Unquote(items[1], name)) return AtResult::Error();
  auto& store = ctx.module.functions.esbp;
  // Looked up, not created: a name missing from the store is an error for both reading and
  // writing.
  const auto it = store.find(name);
  // Operation 7 reads, as in =7,"name"; operation 5 writes 0 or 1, as in =5,"name",1.
  if (items[0] == "7" && items.size() == 2) {
    if (it == store.end()) return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok({"+ESBP: " + std::to_string(it->second)});
  }
  if (items[0] == "5" && items.size() == 3) {
    Numbers n;
    if (!ItemNumbers({items[2]}, n)) return AtResult::Error();
    if (it == store.end() || n[0] < 0 || n[0] > 1) return AtResult::CmeError(kCmeIncorrectParameters);
    it->second = static_cast<int>(n[0]);
    return AtResult::Ok();
  }
  return AtResult::CmeError(kCmeIncorrectParameters);
}

}  // namespace

AtResult SetGtact(ModuleState& module, std::string_view args) {
  std::vector<std::string> items;
  Numbers n;
  if (!SetItems(args, items) || !ItemNumbers(items, n)) return AtResult::Error();
  // The size is tested first, since the checks that follow index the first three numbers.
  if (n.size() < 3 || !Contains({1, 2, 4, 10, 14, 16, 17, 20}, n[0]) || !Contains({2, 3, 6}, n[1]) ||
      !Contains({2, 3, 6}, n[2]))
    return AtResult::CmeError(kCmeIncorrectParameters);
  FunctionState& f = module.functions;
  f.actMode = static_cast<int>(n[0]);
  f.act1 = static_cast<int>(n[1]);
  f.act2 = static_cast<int>(n[2]);
  // With exactly three numbers the bands chosen before stay as they are.
  if (n.size() > 3) {
    std::vector<int> bands;
    for (std::size_t i = 3; i < n.size(); ++i) {
      long long code = n[i];
      if (code >= 500 && code < 600) code += 4500;  // 500 + n and 5000 + n both name NR band n
      // Unsupported and repeated bands are skipped and the command still succeeds. 501 has become
      // 5001 by now, so a list with both holds it at most once; if no band is supported, the
      // stored list ends up empty.
      if (functions::SupportsBand(static_cast<int>(code)) &&
          std::find(bands.begin(), bands.end(), code) == bands.end())
        bands.push_back(static_cast<int>(code));
    }
    f.actBands = bands;
  }
  return AtResult::Ok();
}

void RegisterCustomizerCommands(CommandTable& table) {
  table.Register("AT+BODYSAREN", Switch(nullptr, &FunctionState::bodySarEnabled, 1));
  table.Register("AT+BODYSARMODE", Switch(nullptr, &FunctionState::bodySarMode, 1));
  table.Register("AT+GTTASMODE", Switch("+GTTASMODE: ", &FunctionState::tasMode, 2));
  table.Register("AT+ESBP", Esbp);
  table.Register("AT+GTSAR3DBFB", [](AtContext& ctx, std::string_view args) {
    if (args != "?") return AtResult::Error();
    return AtResult::Ok({"+GTSAR3DBFB: " + std::to_string(ctx.module.functions.sar3dbFallback)});
  });
  table.Register("AT+GTBOOTSTRAPCONFIG", [](AtContext& ctx, std::string_view args) {
    if (args != "?") return AtResult::Error();
    std::vector<std::string> lines = {"+GTBOOTSTRAPCONFIG: 1"};
    // The host line appears only when a host is set; the other two lines are fixed.
    if (!ctx.module.functions.bootstrapHost.empty()) lines.push_back("Data.host: " + ctx.module.functions.bootstrapHost);
    lines.push_back("Data.lifetime: 86400");
    return AtResult::Ok(lines);
  });
}

}  // namespace sim
