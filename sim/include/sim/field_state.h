// What the module knows for the data-call, device, SIM and auxiliary queries:
// packet attach, DNS servers, QoS and authentication of the contexts, the
// real-time clock and the functionality level.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sim {

// The module's real-time clock: a setting and the moment it was made; the
// clock runs on from there.
struct ModuleClock {
  long long setSeconds = 0;  // the set time as seconds since 1970-01-01, zone not applied
  int zoneQuarters = 0;      // the zone in quarter hours, -96 to 96
  std::chrono::steady_clock::time_point setAt = std::chrono::steady_clock::now();
};

struct FieldState {
  int attached = 1;  // AT+CGATT: 1 attached, 0 detached
  std::vector<std::string> dnsLines;
  std::vector<std::string> qosLines;
  std::string authLine;
  ModuleClock clock;
  int functionality = 1;  // AT+CFUN: 0 minimum, 1 full, 4 flight mode

  static FieldState Default();
};

// "yy/MM/dd,hh:mm:ss±zz" into a clock setting; false for any other text or
// a field out of range.
bool ParseClockText(const std::string& text, ModuleClock& out);
// The clock's time now, in the same form.
std::string FormatClockNow(const ModuleClock& clock);

}  // namespace sim
