/*
 * Supplies the default values of the module's switchable functions and the text of the +GTACT
 * answers. The capability line and the band list describe the same bands in two forms, so a change
 * to one needs the same change in the other. GtactLine builds its line from the current module
 * state, while the capabilities are fixed text.
 */
#include "sim/function_state.h"

#include <algorithm>

#include "sim/module_state.h"

namespace sim {

namespace {

// The band groups of the capability line, expanded.
const std::vector<int>& SupportedBands() {
  static const std::vector<int> bands = {1,   2,   4,   5,   8,    101,  102,  103,  105,  107,  108,
                                         120, 128, 5001, 5003, 5028, 5041, 5077, 5078, 5079};
  return bands;
}

}  // namespace

FunctionState FunctionState::Default() {
  FunctionState f;
  f.esbp = {{"SBP_HPUE", 1},
            {"SBP_MODEM_DISABLE_HPUE_FOR_N41", 0},
            {"SBP_MODEM_DISABLE_HPUE_FOR_N77", 0},
            {"SBP_MODEM_DISABLE_HPUE_FOR_N78", 1},
            {"SBP_MODEM_DISABLE_HPUE_FOR_N79", 0}};
  f.actBands = {101, 103, 5041, 5078};
  return f;
}

namespace functions {

std::vector<std::string> GtactCapabilities() {
  // RATs, preferred 1, preferred 2, GSM, UMTS, LTE, CDMA, EVDO, NR-RAN.
  return {"+GTACT: (1,2,4,10,14,16-17,20),(2,3,6),(2,3,6),(),(1,2,4,5,8),(101-103,105,107,108,120,128),(),(),"
          "(5001,5003,5028,5041,5077-5079)"};
}

std::vector<std::string> GtactLine(const ModuleState& s) {
  const FunctionState& f = s.functions;
  std::string line = "+GTACT: " + std::to_string(f.actMode) + ",";
  // A negative act1 or act2 leaves its field empty but keeps the comma: mode 20 with both unset
  // and band 101 gives "+GTACT: 20,,,101".
  if (f.act1 >= 0) line += std::to_string(f.act1);
  line += ",";
  if (f.act2 >= 0) line += std::to_string(f.act2);
  for (int band : f.actBands) line += "," + std::to_string(band);
  return {line};
}

bool SupportsBand(int code) {
  const auto& bands = SupportedBands();
  return std::find(bands.begin(), bands.end(), code) != bands.end();
}

}  // namespace functions

}  // namespace sim
