// The module's thermal management: the settings the thermal commands read and
// write, the 23 temperature sensors that follow the heat of the transmitters
// and of the traffic, the throttling that the settings drive, and the byte
// counts of the network adapter with their statistics files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

struct ModuleState;

struct ThermalZone {
  int mask = 0;                  // bit t-1: threshold t enabled
  std::array<int, 8> highs{};    // milli-degrees, by threshold
  std::array<int, 8> lows{};
  int level = 0;                 // throttle level, 0 = none
};

struct ThermalState {
  static constexpr int kSensors = 23;      // read by AT+GTSENRDTEMP
  static constexpr int kZonedSensors = 22;  // sensors 1 to 22 belong to zones
  static constexpr int kZones = 5;
  static constexpr int kStrategies = 8;
  static constexpr int kActs = 8;
  static constexpr std::array<int, kActs> kActMax = {8, 8, 1, 1, 3, 3, 1, 4};

  // ---- settings ----
  int systemEnabled = 1;       // AT+GTTHERMAL
  int triggerEnabled = 1;      // AT+GTTHMLEN
  int checkIntervalMs = 5000;  // AT+GTTHMLTIMER
  std::array<std::array<int, kActs>, kStrategies> strategies{};
  std::array<int, kZones> shutdownTemps{};  // milli-degrees
  std::array<ThermalZone, kZones> zones{};
  std::array<int, kZonedSensors + 1> sensorZone{};  // by sensor 1..22: zone 1..5, 0 none

  // ---- model ----
  int ambient = 25000;  // milli-degrees
  bool hold = false;    // "thermal hold on": no drift, no jitter
  std::array<double, kSensors> temps{};
  std::array<int, kSensors> offsets{};
  std::array<double, kSensors> heatShare{};
  std::array<int, kSensors> pinned{};
  std::array<bool, kSensors> isPinned{};
  std::array<bool, kSensors> absent{};
  double sinceCheckMs = 0;
  std::uint32_t jitterSeed = 12345;

  // ---- traffic ----
  bool rateOrdered = false;  // "traffic rate" given: it replaces the preset's rate
  double rxRate = 0, txRate = 0;
  std::uint64_t rxBytes = 3'000'000'123ULL;
  std::uint64_t txBytes = 700'000'077ULL;
  double rxCarry = 0, txCarry = 0;

  static ThermalState Default();
};

namespace thermal {
// One transmitting carrier slot of "+ETHERMAL".
struct Carrier {
  int carrier;
  int band;
  int txDbm;
};
// The carriers of the state's network preset (before throttling).
std::vector<Carrier> Carriers(const ModuleState& s);
// The highest throttle level of the zones.
int ThrottleLevel(const ModuleState& s);
// Download and upload rate in bytes per second.
double RxRate(const ModuleState& s);
double TxRate(const ModuleState& s);

// Runs the sensors, the throttling and the byte counts forward.
void Advance(ModuleState& s, double seconds);

// Reply lines.
std::vector<std::string> SensorLines(ModuleState& s);
std::vector<std::string> EthermalLines(const ModuleState& s);

// The folder of the adapter's statistics files under the host root, and the
// writing of rx_bytes and tx_bytes into it (each replaced atomically).
std::filesystem::path StatisticsFolder();
bool WriteStatisticsFiles(const ModuleState& s);
}  // namespace thermal

}  // namespace sim
