/*
 * Reads and sets the carrier choice kept in the module through four commands: a lock, a manual id,
 * an automatic switch and a factory id. The first three depend on each other: a lock blocks a new
 * manual id, and either a lock or a manual id blocks switching to automatic. From a locked state
 * the way back is therefore to unlock, set the manual id to kNoCarrier, and then send "=1".
 * Malformed input gives the parameter error, and a refusal because of the state gives CME error 3.
 */
#include "sim/carrier_commands.h"

#include <charconv>
#include <string>

namespace sim {

namespace {

constexpr int kCmeNotAllowed = 3;

// A whole decimal number from min to max, the entire text.
bool Number(std::string_view text, int min, int max, int& out) {
  int v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

AtResult Lock(CarrierModel& c, std::string_view args) {
  if (args == "?")
    return AtResult::Ok({"+GTLOCKCAR: " + std::string(c.locked ? "1" : "0") + "," +
                         std::to_string(c.locked ? c.lockedId : CarrierModel::kNoCarrier)});
  // Unlocking takes exactly this text; "=0,5" falls through to the parameter error.
  if (args == "=0,65535") {
    c.locked = false;
    c.lockedId = CarrierModel::kNoCarrier;
    return AtResult::Ok();
  }
  int id = 0;
  if (args.starts_with("=1,") && Number(args.substr(3), CarrierModel::kMinId, CarrierModel::kMaxId, id)) {
    c.locked = true;
    c.lockedId = id;
    return AtResult::Ok();
  }
  return AtResult::CmeError(kCmeIncorrectParameters);
}

AtResult Manual(CarrierModel& c, std::string_view args) {
  if (args == "?") return AtResult::Ok({"+GTMSELCAR: " + std::to_string(c.manualId)});
  int id = 0;
  // The upper bound is kNoCarrier rather than kMaxId, because setting that value is how a manual
  // choice is cleared.
  if (!args.starts_with("=") || !Number(args.substr(1), CarrierModel::kMinId, CarrierModel::kNoCarrier, id))
    return AtResult::CmeError(kCmeIncorrectParameters);
  // Checked after the number, so a bad id gives the parameter error even while locked.
  if (c.locked) return AtResult::CmeError(kCmeNotAllowed);
  c.manualId = id;
  return AtResult::Ok();
}

AtResult Automatic(CarrierModel& c, std::string_view args) {
  if (args == "?") return AtResult::Ok({"+GTASELCAR: " + std::string(c.automatic ? "1" : "0")});
  if (args == "=0") {
    c.automatic = false;
    return AtResult::Ok();
  }
  if (args == "=1") {
    // Only switching on has conditions; "=0" is accepted in any state.
    if (c.locked || c.manualId != CarrierModel::kNoCarrier) return AtResult::CmeError(kCmeNotAllowed);
    c.automatic = true;
    return AtResult::Ok();
  }
  return AtResult::CmeError(kCmeIncorrectParameters);
}

AtResult Factory(CarrierModel& c, std::string_view args) {
  if (args == "?") return AtResult::Ok({"+GTFDCAR: " + std::to_string(c.factoryId)});
  int id = 0;
  if (!args.starts_with("=") || !Number(args.substr(1), CarrierModel::kMinId, CarrierModel::kMaxId, id))
    return AtResult::CmeError(kCmeIncorrectParameters);
  c.factoryId = id;
  return AtResult::Ok();
}

// The function is a template argument, so the lambda captures nothing and each command gets its
// own handler type.
template <AtResult (*Fn)(CarrierModel&, std::string_view)>
AtHandler OnCarrier() {
  return [](AtContext& ctx, std::string_view args) { return Fn(ctx.module.carrier, args); };
}

}  // namespace

void RegisterCarrierCommands(CommandTable& table) {
  table.Register("AT+GTLOCKCAR", OnCarrier<Lock>());
  table.Register("AT+GTMSELCAR", OnCarrier<Manual>());
  table.Register("AT+GTASELCAR", OnCarrier<Automatic>());
  table.Register("AT+GTFDCAR", OnCarrier<Factory>());
}

}  // namespace sim
