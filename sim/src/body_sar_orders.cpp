/*
 * Gives the control side direct access to the body SAR state: one function sets a value by key,
 * and the "sar" order resets or dumps the tables. Unlike most of the AT commands for this state,
 * nothing here asks whether body SAR is enabled, so values can be prepared while it is off.
 */
#include "sim/body_sar_orders.h"

#include "sim/body_sar_model.h"
#include "sim/simulator.h"

namespace sim {

namespace {

// AT+BODYSARVER keeps its own copy of this limit, and the error text below spells out 64, so the
// three must change together.
constexpr std::size_t kMaxVersionLength = 64;

struct NumberKey {
  const char* key;
  int BodySarState::*field;
  int max;
};

// Both the setter and the key list read this table, so a new numeric key needs one row here. The
// profile's limit also guards an index, since AT+BODYSARCFG uses that number to pick a table.
constexpr NumberKey kNumberKeys[] = {{"sar_enable", &BodySarState::enabled, 1},
                                     {"sar_on", &BodySarState::on, 1},
                                     {"sar_mode", &BodySarState::mode, 2},
                                     {"sar_profile", &BodySarState::profile, kBodySarTables - 1},
                                     {"sar_trigidx", &BodySarState::trigIdx, kBodySarTables - 1}};

}  // namespace

// An empty return means the value was stored; any other text is the reason it was refused.
std::string SetBodySarValue(ModuleState& state, std::string_view key, std::string_view value) {
  for (const NumberKey& k : kNumberKeys) {
    if (key != k.key) continue;
    int n = 0;
    if (!ParseInt(value, 0, k.max, n)) return "expected a number from 0 to " + std::to_string(k.max);
    state.bodySar.*k.field = n;
    return {};
  }
  if (key == "sar_version") {
    if (value.size() > kMaxVersionLength) return "at most 64 characters";
    // Quotes are refused because the AT reply wraps the version in a pair of them.
    for (char c : value)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"') return "control characters and quotes not allowed";
    state.bodySar.version.assign(value);
    return {};
  }
  return "unknown key " + std::string(key);
}

std::vector<std::string> BodySarKeys() {
  std::vector<std::string> keys;
  for (const NumberKey& k : kNumberKeys) keys.emplace_back(k.key);
  keys.emplace_back("sar_version");
  return keys;
}

void RegisterBodySarOrders(OrderTable& table, Simulator& s) {
  // The handler holds a reference to the simulator, which must outlive the table.
  table.Register("sar", [&s](const OrderArgs& a, const OrderReply& reply) {
    BodySarState& sar = s.state().bodySar;
    if (a.words.size() == 1 && a.words[0] == "reset") {
      for (BodySarTable& t : sar.tables) t = BodySarDefaultTable();
      return reply("ok");
    }
    if (a.words.size() != 2 || a.words[0] != "dump") return reply("error usage: sar dump <t>|default, sar reset");
    int index = 0;
    const BodySarTable* dumped = &BodySarDefaultTable();
    if (a.words[1] != "default") {
      if (!ParseInt(a.words[1], 0, kBodySarTables - 1, index)) return reply("error table from 0 to 143 or default");
      dumped = &sar.tables[static_cast<std::size_t>(index)];
    }
    // One line per row, after a tab each, as "log" lists commands.
    std::string line = "ok";
    // Going through the parts in order lists each row once, in table order.
    for (int part = 0; part < kBodySarParts; ++part)
      for (const BodySarRow* row : BodySarPart(*dumped, part)) line += "\t+BODYSARCFG: " + row->Line();
    reply(line);
  });
}

}  // namespace sim
