/*
 * Answers the body SAR commands from the module's BodySarState. While enabled is 0, AT+BODYSAREN
 * is the one command that works and the others return CME error 3. The profile number picks the
 * table that AT+BODYSARCFG writes, while readTable and readPart pick the rows that its "?" form
 * lists. Arguments are checked in full before anything is stored, so a refused command leaves the
 * state as it was.
 */
#include "sim/body_sar_commands.h"

#include <string>

#include "sim/body_sar_model.h"
#include "sim/order_table.h"

namespace sim {

namespace {

// The module's answer to a body SAR command while body SAR is disabled.
constexpr int kCmeNotAllowed = 3;
// A version text the module keeps: printable, without quotes.
constexpr std::size_t kMaxVersionLength = 64;

// Both a lone "=" and the test form "=?" count as no value; value is a view into args.
bool SetArg(std::string_view args, std::string_view& value) {
  if (args.size() < 2 || args.front() != '=' || args == "=?") return false;
  value = args.substr(1);
  return true;
}

// A command for a switch kept as a number from 0 to max.
AtHandler Switch(const char* reply, int BodySarState::*field, int max, bool needsEnabled = true) {
  // The lambda keeps reply as a bare pointer, so the text must live as long as the handler; string
  // literals do.
  return [reply, field, max, needsEnabled](AtContext& ctx, std::string_view args) {
    BodySarState& sar = ctx.module.bodySar;
    // This test comes before the arguments are read, so a bad value sent while disabled gives
    // error 3, not the parameter error.
    if (needsEnabled && !sar.enabled) return AtResult::CmeError(kCmeNotAllowed);
    if (args == "?") return AtResult::Ok({std::string(reply) + ": " + std::to_string(sar.*field)});
    std::string_view value;
    int n = 0;
    if (SetArg(args, value) && ParseInt(value, 0, max, n)) {
      sar.*field = n;
      return AtResult::Ok();
    }
    return AtResult::CmeError(kCmeIncorrectParameters);
  };
}

AtResult Profile(AtContext& ctx, std::string_view args) {
  BodySarState& sar = ctx.module.bodySar;
  if (!sar.enabled) return AtResult::CmeError(kCmeNotAllowed);
  if (args == "?") return AtResult::Ok({"+BODYSARPROFILE: " + std::to_string(sar.profile)});
  std::string_view value;
  if (!SetArg(args, value)) return AtResult::CmeError(kCmeIncorrectParameters);
  // The comma decides the meaning: "=5" makes table 5 the one to write, while "=5,2" chooses part
  // 2 of table 5 for reading and leaves the profile alone.
  const std::size_t comma = value.find(',');
  int table = 0, part = 0;
  if (comma == std::string_view::npos) {
    if (!ParseInt(value, 0, kBodySarTables - 1, table)) return AtResult::CmeError(kCmeIncorrectParameters);
    sar.profile = table;
    return AtResult::Ok();
  }
  if (!ParseInt(value.substr(0, comma), 0, kBodySarTables - 1, table) || !ParseInt(value.substr(comma + 1), 0, 7, part))
    return AtResult::CmeError(kCmeIncorrectParameters);
  // Stored only once both numbers have passed, so the read selection never mixes an old and a new
  // half.
  sar.readTable = table;
  sar.readPart = part;
  return AtResult::Ok();
}

AtResult Version(AtContext& ctx, std::string_view args) {
  BodySarState& sar = ctx.module.bodySar;
  if (!sar.enabled) return AtResult::CmeError(kCmeNotAllowed);
  if (args == "?") return AtResult::Ok({"+BODYSARVER: \"" + sar.version + "\""});
  std::string_view value;
  if (!SetArg(args, value) || value.size() < 2 || value.front() != '"' || value.back() != '"')
    return AtResult::CmeError(kCmeIncorrectParameters);
  // The quotes go before the length check, so the limit counts the text alone; a pair of quotes
  // with nothing between them sets an empty version.
  value = value.substr(1, value.size() - 2);
  if (value.size() > kMaxVersionLength) return AtResult::CmeError(kCmeIncorrectParameters);
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"') return AtResult::CmeError(kCmeIncorrectParameters);
  sar.version.assign(value);
  return AtResult::Ok();
}

AtResult Clear(AtContext& ctx, std::string_view args) {
  BodySarState& sar = ctx.module.bodySar;
  if (!sar.enabled) return AtResult::CmeError(kCmeNotAllowed);
  if (args.empty()) {
    // Only table rows return to their defaults; the switches, the selections and the version stay.
    for (BodySarTable& table : sar.tables) table = BodySarDefaultTable();
    return AtResult::Ok();
  }
  std::string_view value;
  int table = 0;
  if (!SetArg(args, value) || !ParseInt(value, 0, kBodySarTables - 1, table))
    return AtResult::CmeError(kCmeIncorrectParameters);
  sar.tables[static_cast<std::size_t>(table)] = BodySarDefaultTable();
  return AtResult::Ok();
}

// The rows are borrowed pointers, so their table must stay in place until the text has been made.
std::vector<std::string> Lines(const std::vector<const BodySarRow*>& rows) {
  std::vector<std::string> lines;
  for (const BodySarRow* row : rows) lines.push_back("+BODYSARCFG: " + row->Line());
  return lines;
}

AtResult Config(AtContext& ctx, std::string_view args) {
  BodySarState& sar = ctx.module.bodySar;
  if (!sar.enabled) return AtResult::CmeError(kCmeNotAllowed);
  if (args == "=?") {
    std::vector<const BodySarRow*> rows;
    for (const BodySarRow& row : BodySarDefaultTable()) rows.push_back(&row);
    return AtResult::Ok(Lines(rows));
  }
  if (args == "?")
    return AtResult::Ok(Lines(BodySarPart(sar.tables[static_cast<std::size_t>(sar.readTable)], sar.readPart)));
  std::string_view value;
  // The write goes to the profile's table, so "?" shows the new row only if the read selection
  // names that table and the part holding the row.
  if (SetArg(args, value) && WriteBodySarRow(sar.tables[static_cast<std::size_t>(sar.profile)], value))
    return AtResult::Ok();
  return AtResult::CmeError(kCmeIncorrectParameters);
}

}  // namespace

void RegisterBodySarCommands(CommandTable& table) {
  // Passing false leaves this switch usable while disabled; otherwise no AT command could enable
  // body SAR.
  table.Register("AT+BODYSAREN", Switch("+BODYSAREN", &BodySarState::enabled, 1, false));
  table.Register("AT+BODYSARON", Switch("+BODYSARON", &BodySarState::on, 1));
  table.Register("AT+BODYSARMODE", Switch("+BODYSARMODE", &BodySarState::mode, 2));
  table.Register("AT+BODYSARTRIGIDX", Switch("+BODYSARTRIGIDX", &BodySarState::trigIdx, kBodySarTables - 1));
  table.Register("AT+BODYSARPROFILE", Profile);
  table.Register("AT+BODYSARVER", Version);
  table.Register("AT+BODYSARCLEAR", Clear);
  table.Register("AT+BODYSARCFG", Config);
}

}  // namespace sim
