// The module's TA-SAR function: its switches, control values and the 120
// power tables, each a list of rows for one RAT and one band (two on an EN-DC
// row) with a power value per antenna.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct TaSarBand {
  std::string mask;     // "0x..." as the band tables write it
  int antennaMask = 0;  // 5 (antennas 0 and 2) or 15 (antennas 0 to 3)
  std::vector<int> values;  // one per antenna of the mask, in eighths of a dB
};

struct TaSarRow {
  int rat = 0;  // 0 WCDMA, 1 LTE, 2 NR, 3 EN-DC
  TaSarBand band1;
  bool hasBand2 = false;  // EN-DC rows only
  TaSarBand band2;
};

struct TaSarState {
  static constexpr int kTables = 120;
  static constexpr std::size_t kMaxRows = 64;  // a table never grows past this

  int enable = 2;   // 0 off; 1 or 2 FCC and CE; 3 ISED
  int rule = 0;     // 1 ISED
  int plmn = 0;
  int on = 1;
  int mode = 1;
  int profile = 0;  // the table "AT+GTTASCFG" reads and writes
  int trigger = 0;
  int bodySar = 0;  // AT+BODYSAREN
  std::string version = "V1.0.3";
  std::array<int, 4> control{16, 48, 20, 100};
  std::array<std::vector<TaSarRow>, kTables> tables;

  static TaSarState Default();
};

// The "+GTTASCFG: " line of a row.
std::string TaSarRowLine(const TaSarRow& row);
// Parses the arguments of "AT+GTTASCFG=" (without the "="); false when the
// row is not one the module accepts.
bool ParseTaSarRow(std::string_view args, TaSarRow& row);
// Whether the mask text is band n of the RAT (0 WCDMA, 1 LTE, 2 NR) written
// in the band tables' form.
bool IsTaSarBandMask(int rat, std::string_view mask);
// The mask text of band n: "0x" and 2^(n-1) in lower-case hexadecimal.
std::string TaSarBandMask(int band);

// "a,b,c,d" for "set tasar_ctrl".
struct ModuleState;
std::string SetTaSarControl(ModuleState& state, std::string_view value);

}  // namespace sim
