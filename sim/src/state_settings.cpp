/*
 * Changes one value of the simulated module's state, given a key and a text value. SetStateValue
 * sends keys starting with "sar_" to the body SAR code, looks other keys up in a table of key and
 * setter pairs, and offers the rest to the RF code. A setter checks the text before storing it. An
 * empty string means success and any other text is the reason for the refusal.
 */
#include "sim/state_settings.h"

#include <algorithm>
#include <functional>

#include "sim/body_sar_orders.h"
#include "sim/order_table.h"
#include "sim/tasar_state.h"
#include "sim/thermal_orders.h"

namespace sim {

namespace {

using Setter = std::function<std::string(ModuleState&, std::string_view)>;

struct Setting {
  const char* key;
  Setter set;
};

// A text value goes into replies as it is, so it may not hold control
// characters that would break the reply framing.
Setter Text(std::string ModuleState::*field) {
  return [field](ModuleState& s, std::string_view v) -> std::string {
    // Where char is signed, a byte such as 0xC3 is negative and would count as below 0x20 without
    // the cast.
    for (char c : v)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "control characters not allowed";
    s.*field = std::string(v);
    return {};
  };
}

Setter Number(int ModuleState::*field, int min, int max) {
  return [field, min, max](ModuleState& s, std::string_view v) -> std::string {
    // Parsed into a local first, so a refused value leaves the field unchanged.
    int n = 0;
    if (!ParseInt(v, min, max, n)) return "expected a number from " + std::to_string(min) + " to " + std::to_string(max);
    s.*field = n;
    return {};
  };
}

// Sixteen hex digits: the eight bytes of the module's access code.
std::string SetAccessCode(ModuleState& s, std::string_view v) {
  Bytes code;
  // The length is checked before decoding, so exactly eight bytes reach the copy below.
  if (v.size() != 16 || !FromHex(v, code)) return "an access code is 16 hex digits";
  std::copy(code.begin(), code.end(), s.configUrl.accessCode.begin());
  return {};
}

// The SIM path at once, without the switch time of AT+GTDUALSIM.
std::string SetDualSim(ModuleState& s, std::string_view v) {
  // Compared as text, so "01" is refused and v[0] - '0' can only give 0 or 1.
  if (v != "0" && v != "1") return "dualsim is 0 or 1";
  s.euicc.SwitchPath(v[0] - '0', Euicc::Clock::time_point{});
  return {};
}

const std::vector<Setting>& Settings() {
  // Built once, on the first call. Lookup is linear and the first matching key wins.
  static const std::vector<Setting> settings = {
      {"manufacturer", Text(&ModuleState::manufacturer)},
      {"model", Text(&ModuleState::model)},
      {"firmware", Text(&ModuleState::firmware)},
      {"hardware", Text(&ModuleState::hardware)},
      {"imei", Text(&ModuleState::imei)},
      {"serial", Text(&ModuleState::serial)},
      {"iot_service", Number(&ModuleState::iotService, -1000000, 1000000)},
      {"service_mode", Number(&ModuleState::serviceMode, -1000000, 1000000)},
      {"device_mode", Number(&ModuleState::deviceMode, -1000000, 1000000)},
      {"cfgelemver", Text(&ModuleState::cfgElemVersion)},
      {"custdataver", Text(&ModuleState::custDataVersion)},
      {"network", &SetNetworkPreset},
      {"tasar_ctrl", &SetTaSarControl},
      {"ambient", &SetAmbient},
      {"sar3dbfb", &SetSar3dbFallback},
      {"bootstrap_host", &SetBootstrapHost},
      {"accesscode", &SetAccessCode},
      {"dualsim", &SetDualSim},
  };
  return settings;
}

}  // namespace

std::string SetStateValue(ModuleState& state, std::string_view key, std::string_view value) {
  if (key.starts_with("sar_")) return SetBodySarValue(state, key, value);
  for (const auto& s : Settings())
    if (key == s.key) return s.set(state, value);
  bool rfKey = false;
  // The RF code reports through rfKey whether the key is one of its own; only then is its answer,
  // empty or not, the result.
  if (std::string why = SetRfStateValue(state.rf, std::string(key), value, rfKey); rfKey) return why;
  return "unknown key " + std::string(key);
}

std::vector<std::string> StateKeys() {
  std::vector<std::string> keys;
  for (const auto& s : Settings()) keys.emplace_back(s.key);
  for (std::string& key : BodySarKeys()) keys.push_back(std::move(key));
  return keys;
}

}  // namespace sim
