/*
 * Lets a tester steer the thermal model through orders and keeps it running in real time. The
 * orders advance or hold the model, pin sensors and set traffic rates or totals; each function
 * returns an empty string or an error text, which Verdict turns into the reply. StartThermalClock
 * starts a timer that re-arms itself, advances the same state and rewrites the statistics files.
 * The setters at the end serve the state keys for ambient, sar3dbfb and bootstrap_host.
 */
#include "sim/thermal_orders.h"

#include <charconv>
#include <memory>

#include "sim/simulator.h"
#include "sim/thermal_state.h"

namespace sim {

namespace {

constexpr std::chrono::milliseconds kClockPeriod{1000};
constexpr int kMaxAdvanceS = 7 * 24 * 3600;
constexpr int kMaxRate = 2000000000;

bool ParseCount(std::string_view text, std::uint64_t& out) {
  std::uint64_t v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that is not a digit, so the end pointer is compared to
  // refuse text such as "12x". The limit leaves ample room for further counting before 64 bits
  // overflow.
  if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v > (1ULL << 62)) return false;
  out = v;
  return true;
}

std::string Verdict(const std::string& error) { return error.empty() ? "ok" : "error " + error; }

std::string ThermalOrder(ModuleState& s, const OrderArgs& a) {
  if (a.words.size() != 2) return "usage: thermal advance <s> | thermal hold on|off";
  if (a.words[0] == "advance") {
    int seconds = 0;
    if (!ParseInt(a.words[1], 0, kMaxAdvanceS, seconds)) return "advance takes 0 to " + std::to_string(kMaxAdvanceS) + " s";
    // The whole span is simulated within this call, in the model's short steps, and the files are
    // then written to match the new counts.
    thermal::Advance(s, seconds);
    thermal::WriteStatisticsFiles(s);
    return {};
  }
  if (a.words[0] == "hold") {
    if (a.words[1] != "on" && a.words[1] != "off") return "hold takes on or off";
    s.thermal.hold = a.words[1] == "on";
    return {};
  }
  return "usage: thermal advance <s> | thermal hold on|off";
}

std::string SensorOrder(ModuleState& s, const OrderArgs& a) {
  int n = 0;
  if (a.words.size() != 2 || !ParseInt(a.words[0], 1, ThermalState::kSensors, n))
    return "usage: sensor <1-23> <milli-degrees>|absent|free";
  ThermalState& t = s.thermal;
  const std::string& what = a.words[1];
  if (what == "absent") {
    t.absent[n - 1] = true;
  } else if (what == "free") {
    // Lifts both absence and pin. The model kept computing this sensor's temperature meanwhile,
    // unless held, so the reading returns to the current value and not to the one before the pin.
    t.absent[n - 1] = false;
    t.isPinned[n - 1] = false;
  } else {
    int value = 0;
    if (!ParseInt(what, -40000, 200000, value)) return "a sensor takes -40000 to 200000 milli-degrees";
    t.absent[n - 1] = false;
    t.isPinned[n - 1] = true;
    t.pinned[n - 1] = value;
  }
  return {};
}

std::string TrafficOrder(ModuleState& s, const OrderArgs& a) {
  if (a.words.size() != 3) return "usage: traffic rate <rx> <tx> | traffic total <rx> <tx>";
  ThermalState& t = s.thermal;
  if (a.words[0] == "rate") {
    int rx = 0, tx = 0;
    if (!ParseInt(a.words[1], 0, kMaxRate, rx) || !ParseInt(a.words[2], 0, kMaxRate, tx))
      return "rates take 0 to " + std::to_string(kMaxRate) + " bytes/s";
    // From here on these rates replace the defaults that depend on the network, and a rate of 0
    // stops the traffic.
    t.rateOrdered = true;
    t.rxRate = rx;
    t.txRate = tx;
    return {};
  }
  if (a.words[0] == "total") {
    std::uint64_t rx = 0, tx = 0;
    if (!ParseCount(a.words[1], rx) || !ParseCount(a.words[2], tx)) return "totals take 0 to 2^62 bytes";
    t.rxBytes = rx;
    t.txBytes = tx;
    // The fractions belong to the old counts. Clearing them makes the new totals exact.
    t.rxCarry = t.txCarry = 0;
    return thermal::WriteStatisticsFiles(s) ? std::string() : "cannot write the statistics files";
  }
  return "usage: traffic rate <rx> <tx> | traffic total <rx> <tx>";
}

void ScheduleTick(EventLoop& loop, ModuleState& state, EventLoop::Clock::time_point last) {
  // The callback holds references, so the loop and the state must outlive a pending tick, while
  // last is copied.
  loop.After(kClockPeriod, [&loop, &state, last] {
    const auto now = EventLoop::Clock::now();
    // Uses the measured time, not the nominal period: a tick that comes after 1300 ms advances the
    // model by 1.3 s, so delays do not add up.
    thermal::Advance(state, std::chrono::duration<double>(now - last).count());
    thermal::WriteStatisticsFiles(state);
    ScheduleTick(loop, state, now);
  });
}

}  // namespace

void RegisterThermalOrders(OrderTable& table, Simulator& s) {
  table.Register("thermal", [&s](const OrderArgs& a, const OrderReply& reply) { reply(Verdict(ThermalOrder(s.state(), a))); });
  table.Register("sensor", [&s](const OrderArgs& a, const OrderReply& reply) { reply(Verdict(SensorOrder(s.state(), a))); });
  table.Register("traffic", [&s](const OrderArgs& a, const OrderReply& reply) { reply(Verdict(TrafficOrder(s.state(), a))); });
}

// Writes the files once at the start, so that they need not wait for the first tick. Call it once
// per state: a second call would start another chain of ticks and the model would run at double
// speed.
void StartThermalClock(EventLoop& loop, ModuleState& state) {
  thermal::WriteStatisticsFiles(state);
  ScheduleTick(loop, state, EventLoop::Clock::now());
}

std::string SetAmbient(ModuleState& state, std::string_view value) {
  int v = 0;
  if (!ParseInt(value, -40000, 125000, v)) return "ambient takes -40000 to 125000 milli-degrees";
  // Only the target moves. The sensors follow gradually with the model's time constant.
  state.thermal.ambient = v;
  return {};
}

std::string SetSar3dbFallback(ModuleState& state, std::string_view value) {
  int v = 0;
  if (!ParseInt(value, 0, 2, v)) return "sar3dbfb takes 0, 1 or 2";
  state.functions.sar3dbFallback = v;
  return {};
}

std::string SetBootstrapHost(ModuleState& state, std::string_view value) {
  // The same rule as Text in the settings table, which cannot serve here because it takes direct
  // members of ModuleState and this field lies in functions.
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "control characters not allowed";
  state.functions.bootstrapHost = std::string(value);
  return {};
}

}  // namespace sim
