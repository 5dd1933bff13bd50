// The module's body SAR model: its switches, the version text, and 144 SAR
// tables of rows (one per band or EN-DC band pair), each read in six parts
// and written one row at a time with AT+BODYSARCFG=.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr int kBodySarTables = 144;
inline constexpr int kBodySarParts = 6;

struct BodySarHalf {
  std::string mask;  // "0x..." as the band tables write it
  int antennaMask = 5;
  std::array<int, 4> values{};  // by antenna; only those of the mask are used
};

struct BodySarRow {
  int rat = 1;  // 0 WCDMA, 1 LTE, 2 NR, 3 EN-DC
  BodySarHalf first;
  BodySarHalf second;  // EN-DC only: the NR band

  // The line after "+BODYSARCFG: ".
  std::string Line() const;
};

using BodySarTable = std::vector<BodySarRow>;

struct BodySarState {
  int enabled = 1;
  int on = 1;
  int mode = 1;
  int profile = 0;  // the table AT+BODYSARCFG= writes
  int trigIdx = 0;  // the active table
  std::string version = "V1.0";
  int readTable = 0;  // what AT+BODYSARCFG? reads: table and part
  int readPart = 0;
  std::vector<BodySarTable> tables;

  static BodySarState Default();
};

// The table every table starts as and goes back to when cleared.
const BodySarTable& BodySarDefaultTable();

// The rows of one part (0 to 7; parts 6 and 7 are empty) of a table.
std::vector<const BodySarRow*> BodySarPart(const BodySarTable& table, int part);

// Applies the row text after "AT+BODYSARCFG=" to the table; false (the table
// unchanged) when the row breaks the write rule.
bool WriteBodySarRow(BodySarTable& table, std::string_view text);

}  // namespace sim
