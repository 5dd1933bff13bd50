/*
 * Answers the AT commands that read and change the TA-SAR state of the module. Plain integer
 * settings share one handler built by Switch, while the profile, version, table and clear commands
 * have their own. All of them work on ctx.module.tasar, and the profile chosen there decides which
 * table the configuration command reads or edits. Arguments arrive as the text after the command
 * name, and a refused one gives a CME error with the state unchanged.
 */
#include "sim/tasar_commands.h"

#include <string>

#include "sim/order_table.h"
#include "sim/tasar_state.h"

namespace sim {

namespace {

// "?" answers "<prefix>: <value>"; "=<n>" with n in [min, max] sets it.
AtHandler Switch(const char* prefix, int TaSarState::*field, int min, int max, bool readable = true) {
  return [=](AtContext& ctx, std::string_view args) {
    TaSarState& t = ctx.module.tasar;
    // With readable false, "?" falls through to the number check and is refused.
    if (args == "?" && readable) return AtResult::Ok({std::string(prefix) + ": " + std::to_string(t.*field)});
    int v = 0;
    if (args.size() > 1 && args.front() == '=' && ParseInt(args.substr(1), min, max, v)) {
      t.*field = v;
      return AtResult::Ok();
    }
    return AtResult::CmeError(kCmeIncorrectParameters);
  };
}

AtResult Profile(AtContext& ctx, std::string_view args) {
  TaSarState& t = ctx.module.tasar;
  if (args == "?") return AtResult::Ok({"+GTTASPROFILE: " + std::to_string(t.profile)});
  if (args.size() < 2 || args.front() != '=') return AtResult::CmeError(kCmeIncorrectParameters);
  args.remove_prefix(1);
  // Without a comma, find gives npos and substr(0, npos) is the whole text. So "=1" and "=1,6"
  // both select profile 1, while "=1,5" is refused. The range keeps t.profile a valid index for
  // Config.
  const std::size_t comma = args.find(',');
  int p = 0;
  if (!ParseInt(args.substr(0, comma), 0, TaSarState::kTables - 1, p)) return AtResult::CmeError(kCmeIncorrectParameters);
  if (comma != std::string_view::npos && args.substr(comma + 1) != "6") return AtResult::CmeError(kCmeIncorrectParameters);
  t.profile = p;
  return AtResult::Ok();
}

AtResult Version(AtContext& ctx, std::string_view args) {
  TaSarState& t = ctx.module.tasar;
  if (args == "?") return AtResult::Ok({"+GTTASVER: \"" + t.version + "\""});
  if (args.size() >= 3 && args.front() == '=' && args[1] == '"' && args.back() == '"') {
    // Drops the leading =" and the closing quote: ="V1" has 5 characters, so 2 are taken from
    // position 2. The shortest form, ="", stores an empty version. A quote inside is refused
    // because the read reply puts the text in quotes.
    const std::string_view text = args.substr(2, args.size() - 3);
    if (text.size() > 64 || text.find('"') != std::string_view::npos) return AtResult::CmeError(kCmeIncorrectParameters);
    t.version.assign(text);
    return AtResult::Ok();
  }
  return AtResult::CmeError(kCmeIncorrectParameters);
}

AtResult Config(AtContext& ctx, std::string_view args) {
  TaSarState& t = ctx.module.tasar;
  std::vector<TaSarRow>& table = t.tables[static_cast<std::size_t>(t.profile)];
  if (args == "?") {
    std::vector<std::string> lines;
    for (const TaSarRow& r : table) lines.push_back(TaSarRowLine(r));
    return AtResult::Ok(std::move(lines));
  }
  TaSarRow row;
  if (args.empty() || args.front() != '=' || !ParseTaSarRow(args.substr(1), row))
    return AtResult::CmeError(kCmeIncorrectParameters);
  // A row with the same rat and masks is replaced in place, which keeps its position. This comes
  // before the size check so that a full table can still be updated.
  for (TaSarRow& old : table)
    if (old.rat == row.rat && old.band1.mask == row.band1.mask && old.band2.mask == row.band2.mask) {
      old = row;
      return AtResult::Ok();
    }
  if (table.size() >= TaSarState::kMaxRows) return AtResult::CmeError(kCmeIncorrectParameters);
  table.push_back(row);
  return AtResult::Ok();
}

AtResult Clear(AtContext& ctx, std::string_view args) {
  TaSarState& t = ctx.module.tasar;
  // The bare command empties every table and "=1" only table 1. The selected profile stays as it
  // is.
  if (args.empty()) {
    for (auto& table : t.tables) table.clear();
    return AtResult::Ok();
  }
  int n = 0;
  if (args.size() < 2 || args.front() != '=' || !ParseInt(args.substr(1), 0, TaSarState::kTables - 1, n))
    return AtResult::CmeError(kCmeIncorrectParameters);
  t.tables[static_cast<std::size_t>(n)].clear();
  return AtResult::Ok();
}

}  // namespace

void RegisterTaSarCommands(CommandTable& table) {
  table.Register("AT+GTTASEN", Switch("+GTTASEN", &TaSarState::enable, 0, 3));
  table.Register("AT+GTTASRULE", Switch("+GTTASRULE", &TaSarState::rule, 0, 1));
  table.Register("AT+GTTASPLMNEN", Switch("+GTTASPLMNEN", &TaSarState::plmn, 0, 1));
  table.Register("AT+GTTASON", Switch("+GTTASON", &TaSarState::on, 0, 2));
  table.Register("AT+GTTASMODE", Switch("+GTTASMODE", &TaSarState::mode, 0, 2));
  table.Register("AT+GTTASTRIGIDX", Switch("+GTTASTRIGIDX", &TaSarState::trigger, 0, TaSarState::kTables - 1));
  table.Register("AT+BODYSAREN", Switch("+BODYSAREN", &TaSarState::bodySar, 0, 1));
  table.Register("AT+GTTASPROFILE", &Profile);
  table.Register("AT+GTTASVER", &Version);
  table.Register("AT+GTTASCTRL", [](AtContext& ctx, std::string_view args) {
    if (args != "?") return AtResult::CmeError(kCmeIncorrectParameters);
    const auto& c = ctx.module.tasar.control;
    return AtResult::Ok({"+GTTASCTRL: " + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                         std::to_string(c[2]) + "," + std::to_string(c[3])});
  });
  table.Register("AT+GTTASCFG", &Config);
  table.Register("AT+GTTASCLEAR", &Clear);
}

}  // namespace sim
