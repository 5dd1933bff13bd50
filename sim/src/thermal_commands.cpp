/*
 * Answers the AT commands for the thermal settings, thresholds and readings. Set forms go through
 * ReadSet, which turns the arguments into numbers. A text it refuses gives ERROR, while numbers of
 * the wrong count or range give a CME error. Handlers check the whole command before they store
 * anything, so a refused one changes nothing. Zones, sensors and strategies count from 1 in the
 * commands, and the thermal model works with the same state that is written here.
 */
#include "sim/thermal_commands.h"

#include <string>
#include <vector>

#include "sim/at_arguments.h"
#include "sim/thermal_state.h"

namespace sim {

namespace {

using Numbers = std::vector<long long>;

// Reads the numbers of a set; `ok` false means the reply is already decided
// (ERROR for a text that is not a list of numbers).
bool ReadSet(std::string_view args, Numbers& numbers) {
  std::vector<std::string> items;
  return SetItems(args, items) && ItemNumbers(items, numbers);
}

bool InRange(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

// A switch or a value with a read form "?" and a set form "=<v>".
AtHandler Value(const char* prefix, int ThermalState::*field, long long lo, long long hi) {
  return [prefix, field, lo, hi](AtContext& ctx, std::string_view args) {
    ThermalState& t = ctx.module.thermal;
    if (args == "?") return AtResult::Ok({std::string(prefix) + std::to_string(t.*field)});
    Numbers n;
    if (!ReadSet(args, n)) return AtResult::Error();
    // The size test comes first so that n[0] exists. The numbers are long long, and the range test
    // comes before the cast to int.
    if (n.size() != 1 || !InRange(n[0], lo, hi)) return AtResult::CmeError(kCmeIncorrectParameters);
    t.*field = static_cast<int>(n[0]);
    return AtResult::Ok();
  };
}

AtResult Strategy(AtContext& ctx, std::string_view args) {
  ThermalState& t = ctx.module.thermal;
  if (args == "?") {
    std::vector<std::string> lines;
    for (int s = 0; s < ThermalState::kStrategies; ++s) {
      std::string line = "+GTTHMLSTRATEGY: " + std::to_string(s + 1);
      for (int act : t.strategies[s]) line += "," + std::to_string(act);
      lines.push_back(line);
    }
    return AtResult::Ok(lines);
  }
  Numbers n;
  if (!ReadSet(args, n)) return AtResult::Error();
  // A set names one strategy and gives a value for each act, so a partial list is refused.
  if (n.size() != 1 + ThermalState::kActs || !InRange(n[0], 1, ThermalState::kStrategies))
    return AtResult::CmeError(kCmeIncorrectParameters);
  // Every act is checked before the first is stored, as a late refusal must not leave a
  // half-written strategy.
  for (int a = 0; a < ThermalState::kActs; ++a)
    if (!InRange(n[a + 1], 0, ThermalState::kActMax[a])) return AtResult::CmeError(kCmeIncorrectParameters);
  for (int a = 0; a < ThermalState::kActs; ++a) t.strategies[n[0] - 1][a] = static_cast<int>(n[a + 1]);
  return AtResult::Ok();
}

AtResult ShutdownTemp(AtContext& ctx, std::string_view args) {
  ThermalState& t = ctx.module.thermal;
  if (args == "?") {
    std::vector<std::string> lines;
    for (int z = 0; z < ThermalState::kZones; ++z)
      lines.push_back("+GTSHUTDOWNTEMP: " + std::to_string(z + 1) + "," + std::to_string(t.shutdownTemps[z]));
    return AtResult::Ok(lines);
  }
  Numbers n;
  if (!ReadSet(args, n)) return AtResult::Error();
  if (n.size() != 2 || !InRange(n[0], 1, ThermalState::kZones) || !InRange(n[1], 0, 150000))
    return AtResult::CmeError(kCmeIncorrectParameters);
  // Zone numbers start at 1 and the array at 0: "=2,98000" sets shutdownTemps[1].
  t.shutdownTemps[n[0] - 1] = static_cast<int>(n[1]);
  return AtResult::Ok();
}

int EnabledCount(int mask) {
  int n = 0;
  for (int k = 0; k < 8; ++k) n += (mask >> k) & 1;
  return n;
}

AtResult ReadThresholds(AtContext& ctx, std::string_view args) {
  Numbers n;
  if (!ReadSet(args, n)) return AtResult::Error();
  if (n.size() != 1 || !InRange(n[0], 1, ThermalState::kZones)) return AtResult::CmeError(kCmeIncorrectParameters);
  const ThermalZone& zone = ctx.module.thermal.zones[n[0] - 1];
  // The reply gives the zone and mask, then the highs of the enabled thresholds, then their lows.
  // With the default state "=3" answers 3,3,70000,75000,65000,70000. A mask of 0 yields just the
  // zone and the mask.
  std::string line = "+GTZONERDTHD: " + std::to_string(n[0]) + "," + std::to_string(zone.mask);
  for (int k = 0; k < 8; ++k)
    if (zone.mask & (1 << k)) line += "," + std::to_string(zone.highs[k]);
  for (int k = 0; k < 8; ++k)
    if (zone.mask & (1 << k)) line += "," + std::to_string(zone.lows[k]);
  return AtResult::Ok({line});
}

AtResult WriteThresholds(AtContext& ctx, std::string_view args) {
  Numbers n;
  if (!ReadSet(args, n)) return AtResult::Error();
  if (n.size() < 2 || !InRange(n[0], 1, ThermalState::kZones) || !InRange(n[1], 1, 255))
    return AtResult::CmeError(kCmeIncorrectParameters);
  const int mask = static_cast<int>(n[1]);
  const std::size_t count = static_cast<std::size_t>(EnabledCount(mask));
  // The mask fixes the length: one high and one low for each set bit, after the zone and the mask.
  // "=2,5,80000,90000,75000,85000" has mask 5, so two thresholds and 2 * 2 + 2 = 6 numbers.
  if (n.size() != 2 * count + 2) return AtResult::CmeError(kCmeIncorrectParameters);
  // Each low must lie strictly below its high. The gap keeps a zone from switching up and down
  // around a single temperature.
  for (std::size_t k = 0; k < count; ++k)
    if (n[2 + count + k] >= n[2 + k]) return AtResult::CmeError(kCmeIncorrectParameters);
  ThermalZone& zone = ctx.module.thermal.zones[n[0] - 1];
  zone.mask = mask;
  std::size_t k = 0;
  // The list is packed while the arrays are indexed by mask bit, so k counts only enabled
  // thresholds. With mask 5 the second high goes to highs[2]. Slots that are not enabled keep
  // their former values.
  for (int t = 0; t < 8; ++t) {
    if (!(mask & (1 << t))) continue;
    zone.highs[t] = static_cast<int>(n[2 + k]);
    zone.lows[t] = static_cast<int>(n[2 + count + k]);
    ++k;
  }
  // The level counts thresholds of the old mask, so it starts again from 0 under the new one.
  zone.level = 0;
  return AtResult::Ok();
}

AtResult SensorZone(AtContext& ctx, std::string_view args) {
  ThermalState& t = ctx.module.thermal;
  if (args == "?") {
    std::vector<std::string> lines;
    for (int z = 1; z <= ThermalState::kZones; ++z) {
      std::string sensors;
      int count = 0;
      for (int s = 1; s <= ThermalState::kZonedSensors; ++s)
        if (t.sensorZone[s] == z) {
          sensors += "," + std::to_string(s);
          ++count;
        }
      // Zones without sensors are left out of the reply, so it can be empty.
      if (count > 0) lines.push_back("+GTSENSORZONE: " + std::to_string(z) + "," + std::to_string(count) + sensors);
    }
    return AtResult::Ok(lines);
  }
  Numbers n;
  if (!ReadSet(args, n)) return AtResult::Error();
  // The count is range-checked before it is cast to an unsigned type, so a negative one never
  // reaches the size comparison.
  if (n.size() < 2 || !InRange(n[0], 1, ThermalState::kZones) || !InRange(n[1], 0, ThermalState::kZonedSensors) ||
      n.size() != static_cast<std::size_t>(n[1]) + 2)
    return AtResult::CmeError(kCmeIncorrectParameters);
  for (std::size_t i = 2; i < n.size(); ++i)
    if (!InRange(n[i], 1, ThermalState::kZonedSensors)) return AtResult::CmeError(kCmeIncorrectParameters);
  const int zone = static_cast<int>(n[0]);
  // The list replaces the zone's sensors: "=2,3,4,5,6" leaves zone 2 with exactly 4, 5 and 6,
  // taking them from other zones if needed. Former members that are not listed end in zone 0,
  // which is no zone. "=2,0" empties zone 2.
  for (int s = 1; s <= ThermalState::kZonedSensors; ++s)
    if (t.sensorZone[s] == zone) t.sensorZone[s] = 0;
  for (std::size_t i = 2; i < n.size(); ++i) t.sensorZone[n[i]] = zone;
  return AtResult::Ok();
}

}  // namespace

void RegisterThermalCommands(CommandTable& table) {
  table.Register("AT+GTTHERMAL", Value("+GTTHERMAL: ", &ThermalState::systemEnabled, 0, 1));
  table.Register("AT+GTTHMLEN", Value("+GTTHMLEN: ", &ThermalState::triggerEnabled, 0, 1));
  // The lower bound matters to the model, whose check loop subtracts this interval until less than
  // one is left and would never end with 0.
  table.Register("AT+GTTHMLTIMER", Value("+GTTHMLTIMER: ", &ThermalState::checkIntervalMs, 1000, 3600000));
  table.Register("AT+GTTHMLSTRATEGY", Strategy);
  table.Register("AT+GTSHUTDOWNTEMP", ShutdownTemp);
  table.Register("AT+GTZONERDTHD", ReadThresholds);
  table.Register("AT+GTZONEWRTHD", WriteThresholds);
  table.Register("AT+GTSENSORZONE", SensorZone);
  table.Register("AT+GTSENRDTEMP", [](AtContext& ctx, std::string_view args) {
    Numbers n;
    if (!ReadSet(args, n)) return AtResult::Error();
    // Only "=0" is taken, and it reads all sensors at once.
    if (n.size() != 1 || n[0] != 0) return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok(thermal::SensorLines(ctx.module));
  });
  table.Register("AT+ETHERMAL", [](AtContext& ctx, std::string_view args) {
    if (args != "?") return AtResult::Error();
    return AtResult::Ok(thermal::EthermalLines(ctx.module));
  });
}

}  // namespace sim
