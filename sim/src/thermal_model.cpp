/*
 * Simulates the module's temperatures, throttling and traffic counts. Advance adds the bytes for
 * the elapsed time, then moves the model on in short steps. In each step the carriers and the
 * traffic give heat, the sensors drift towards a target that depends on it, and the zones may
 * change their throttle level. A higher level lowers the transmit power and so the heat of the
 * next step, which closes the loop. The remaining functions format readings for the AT commands
 * and write the byte counts to files.
 */
#include "sim/thermal_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/module_state.h"
#include "win32/host.h"

namespace sim {

namespace {

constexpr double kTimeConstantS = 30.0;
constexpr int kDbPerLevel = 3;
constexpr double kDefaultRxRate = 2.5e6;
constexpr double kDefaultTxRate = 0.6e6;
// Heat of a carrier per dBm above -20 dBm, and of the traffic per MB/s, in
// milli-degrees at a share of 1.
constexpr double kHeatPerDbm = 300.0;
constexpr double kHeatPerMBps = 2500.0;

// Mixes the seed into the next jitter, -60 to 60 milli-degrees.
int NextJitter(std::uint32_t& seed) {
  // Unsigned arithmetic wraps, so overflow is well defined. The upper 16 bits modulo 121 give 0 to
  // 120, which is then centred on 0.
  seed = seed * 1664525u + 1013904223u;
  return static_cast<int>((seed >> 16) % 121) - 60;
}

// With the LTE preset, default rates and level 0, the carrier gives 300 * (21 + 20) = 12300 and
// the traffic 2500 * 3.1 = 7750, together 20050. At level 2 the power drops by 6 dB and the
// carrier gives 10500.
double Heat(const ModuleState& s) {
  const int level = thermal::ThrottleLevel(s);
  double heat = 0;
  for (const thermal::Carrier& c : thermal::Carriers(s))
    heat += kHeatPerDbm * std::max(0, c.txDbm - kDbPerLevel * level + 20);
  heat += kHeatPerMBps * (thermal::RxRate(s) + thermal::TxRate(s)) / 1e6;
  return heat;
}

double Target(const ModuleState& s, int i, double heat) {
  const ThermalState& t = s.thermal;
  return t.ambient + t.offsets[i] + t.heatShare[i] * heat;
}

// One check of the throttling: each zone compares its hottest sensor with
// its enabled thresholds, in ascending order.
void CheckThrottling(ThermalState& t) {
  for (int z = 0; z < ThermalState::kZones; ++z) {
    ThermalZone& zone = t.zones[z];
    double hottest = -1e9;
    bool any = false;
    for (int n = 1; n <= ThermalState::kZonedSensors; ++n) {
      // sensorZone is indexed by the sensor number from 1, the other arrays from 0. Absent sensors
      // do not count, and a pinned value replaces the simulated one.
      if (t.sensorZone[n] != z + 1 || t.absent[n - 1]) continue;
      hottest = std::max(hottest, t.isPinned[n - 1] ? t.pinned[n - 1] : t.temps[n - 1]);
      any = true;
    }
    std::vector<int> enabled;
    for (int k = 0; k < 8; ++k)
      if (zone.mask & (1 << k)) enabled.push_back(k);
    // Keeps the level within the enabled thresholds, because it is used as an index into them
    // below.
    zone.level = std::min<int>(zone.level, static_cast<int>(enabled.size()));
    // A zone with no present sensor keeps its level.
    if (!any) continue;
    // A level of n means that the n lowest enabled thresholds are passed, and one check moves it
    // by one at most. With mask 7 and the default thresholds, a zone at level 1 rises above 75000,
    // falls below 65000 and stays put in between.
    if (zone.level < static_cast<int>(enabled.size()) && hottest > zone.highs[enabled[zone.level]])
      ++zone.level;
    else if (zone.level > 0 && hottest < zone.lows[enabled[zone.level - 1]])
      --zone.level;
  }
}

void Step(ModuleState& s, double dt) {
  ThermalState& t = s.thermal;
  const double heat = Heat(s);
  // Exact decay towards a fixed target, so no step length overshoots. A step of 0.5 s closes about
  // 1.65 % of the gap.
  const double k = 1.0 - std::exp(-dt / kTimeConstantS);
  if (!t.hold)
    for (int i = 0; i < ThermalState::kSensors; ++i) t.temps[i] += (Target(s, i, heat) - t.temps[i]) * k;
  // Check time gathers only while both switches are on. The heat above was computed before the
  // check, so a new level takes effect in the next step.
  if (t.systemEnabled == 1 && t.triggerEnabled == 1) {
    t.sinceCheckMs += dt * 1000.0;
    while (t.sinceCheckMs >= t.checkIntervalMs) {
      t.sinceCheckMs -= t.checkIntervalMs;
      CheckThrottling(t);
    }
  }
}

// Adds rate x dt to a count, keeping the fraction for the next step.
void Count(std::uint64_t& bytes, double& carry, double rate, double dt) {
  // At rate 3 and dt 0.5 the carry becomes 1.5: one byte is counted and 0.5 stays. The next call
  // reaches 2.0 and counts two.
  carry += rate * dt;
  const double whole = std::floor(carry);
  bytes += static_cast<std::uint64_t>(whole);
  carry -= whole;
}

bool WriteAtomically(const std::filesystem::path& file, std::uint64_t value) {
  // The temporary file sits beside the target, so rename replaces it in one step and a reader sees
  // the old number or the new one, never a part. A short write counts as a failure.
  const std::filesystem::path tmp = file.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string text = std::to_string(value) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written || std::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

ThermalState ThermalState::Default() {
  ThermalState t;
  for (int s = 0; s < kStrategies; ++s)
    for (int a = 0; a < kActs; ++a) t.strategies[s][a] = std::min(kActMax[a], (s + a) % (kActMax[a] + 1));
  t.shutdownTemps = {95000, 100000, 105000, 110000, 115000};
  const int masks[kZones] = {0, 1, 3, 7, 255};
  // Lows lie 5000 below their highs. The integer division further down puts sensors 1 to 5 in zone
  // 1, sensor 6 in zone 2 and sensor 22 in zone 5.
  for (int z = 0; z < kZones; ++z) {
    t.zones[z].mask = masks[z];
    for (int k = 0; k < 8; ++k) {
      t.zones[z].highs[k] = 70000 + 5000 * k;
      t.zones[z].lows[k] = 65000 + 5000 * k;
    }
  }
  // Sensors 1 to 22 spread over the five zones.
  for (int n = 1; n <= kZonedSensors; ++n) t.sensorZone[n] = (n - 1) * kZones / kZonedSensors + 1;
  // Shares run from 0.35 to 0.95. The starting temperature is the target without heat, so a module
  // with no carriers and no traffic stays there.
  for (int i = 0; i < kSensors; ++i) {
    t.offsets[i] = 1000 + (i * 370) % 4000;
    t.heatShare[i] = 0.35 + 0.6 * ((i * 7) % 23) / 22.0;
    t.temps[i] = t.ambient + t.offsets[i];
  }
  return t;
}

namespace thermal {

std::vector<Carrier> Carriers(const ModuleState& s) {
  switch (s.network) {
    case NetworkPreset::kEndc:
      return {{0, 103, 21}, {1, 5078, 19}};
    case NetworkPreset::kLte:
      return {{0, 103, 21}};
    case NetworkPreset::kUmts:
      return {{0, 1, 22}};
    default:
      return {};
  }
}

int ThrottleLevel(const ModuleState& s) {
  // With either switch off the zones keep their levels, but these have no effect until both are on
  // again.
  if (s.thermal.systemEnabled != 1 || s.thermal.triggerEnabled != 1) return 0;
  int level = 0;
  for (const ThermalZone& z : s.thermal.zones) level = std::max(level, z.level);
  return level;
}

double RxRate(const ModuleState& s) {
  // An ordered rate applies even without a network.
  if (s.thermal.rateOrdered) return s.thermal.rxRate;
  return s.network == NetworkPreset::kNone ? 0 : kDefaultRxRate;
}

double TxRate(const ModuleState& s) {
  if (s.thermal.rateOrdered) return s.thermal.txRate;
  return s.network == NetworkPreset::kNone ? 0 : kDefaultTxRate;
}

void Advance(ModuleState& s, double seconds) {
  ThermalState& t = s.thermal;
  if (seconds <= 0) return;
  // The rates do not depend on the throttling, so the whole span is counted at once, before the
  // loop uses up seconds.
  Count(t.rxBytes, t.rxCarry, RxRate(s), seconds);
  Count(t.txBytes, t.txCarry, TxRate(s), seconds);
  // Held, the readings stay as they are while the throttling goes on.
  // In steps of at most half a second, so a check interval is kept.
  while (seconds > 0) {
    const double dt = std::min(seconds, 0.5);
    Step(s, dt);
    seconds -= dt;
  }
}

std::vector<std::string> SensorLines(ModuleState& s) {
  ThermalState& t = s.thermal;
  std::vector<std::string> lines;
  for (int i = 0; i < ThermalState::kSensors; ++i) {
    long value;
    // Absence wins over a pin, and a pin over the model. Jitter is added to the reply alone and
    // advances the seed, which is why the state is not const. Held readings get none, so repeated
    // reads agree.
    if (t.absent[i])
      value = -1;
    else if (t.isPinned[i])
      value = t.pinned[i];
    else
      value = std::lround(t.temps[i]) + (t.hold ? 0 : NextJitter(t.jitterSeed));
    lines.push_back("+GTSENRDTEMP: " + std::to_string(i + 1) + "," + std::to_string(value));
  }
  return lines;
}

std::vector<std::string> EthermalLines(const ModuleState& s) {
  // The reply has two lines, padded with a filler when there are fewer carriers. At level 2 the
  // LTE carrier shows 21 - 6 = 15 dBm and 100 - 30 = 70. The last value stops at 10.
  const int level = ThrottleLevel(s);
  std::vector<std::string> lines;
  for (const Carrier& c : Carriers(s)) {
    if (lines.size() == 2) break;
    lines.push_back("+ETHERMAL: " + std::to_string(c.carrier) + "," + std::to_string(c.band) + "," +
                    std::to_string(c.txDbm - kDbPerLevel * level) + "," + std::to_string(c.carrier) + "," +
                    std::to_string(level) + "," + std::to_string(std::max(10, 100 - 15 * level)));
  }
  while (lines.size() < 2) lines.push_back("+ETHERMAL: 255,0,-127,0,0,0");
  return lines;
}

std::filesystem::path StatisticsFolder() { return win32::host::Root() / "sim" / "adapter-statistics"; }

bool WriteStatisticsFiles(const ModuleState& s) {
  const std::filesystem::path folder = StatisticsFolder();
  std::error_code ec;
  // The error code is not examined: if the folder is missing, opening the temporary file fails and
  // the result is false. The second file is tried only after the first succeeds.
  std::filesystem::create_directories(folder, ec);
  return WriteAtomically(folder / "rx_bytes", s.thermal.rxBytes) &&
         WriteAtomically(folder / "tx_bytes", s.thermal.txBytes);
}

}  // namespace thermal

}  // namespace sim
