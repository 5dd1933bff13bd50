// The module's function switches that the customizer, body SAR and TA-SAR
// pages share, its RAT mode with the preferred access technologies and the
// enabled bands, and the configuration items read with AT+ESBP.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct ModuleState;

struct FunctionState {
  int bodySarEnabled = 0;  // AT+BODYSAREN
  int bodySarMode = 0;     // AT+BODYSARMODE
  int tasMode = 1;         // AT+GTTASMODE, 0 to 2
  int sar3dbFallback = 1;  // AT+GTSAR3DBFB?, "set sar3dbfb"
  // The bootstrap server's host ("set bootstrap_host"); empty: no host line.
  std::string bootstrapHost = "coaps://bootstrap.simnet.test:5684";
  // AT+ESBP items by name, each 0 or 1.
  std::map<std::string, int> esbp;
  // AT+GTACT: the mode, the two preferred technologies (-1: not reported)
  // and the enabled band codes, NR bands as 5000 + n.
  int actMode = 17;
  int act1 = 6;
  int act2 = 3;
  std::vector<int> actBands;

  static FunctionState Default();
};

namespace functions {
// The supported modes and bands, nine groups.
std::vector<std::string> GtactCapabilities();
// "+GTACT: <mode>,<a1>,<a2>,<bands>" from the state.
std::vector<std::string> GtactLine(const ModuleState& s);
// The band codes the module supports, NR as 5000 + n.
bool SupportsBand(int code);
}  // namespace functions

}  // namespace sim
