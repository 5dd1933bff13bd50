// One row of a SAR table: for one band, or one EN-DC band pair, the SAR
// power values of up to four antennas, as narrow texts in 1/8 dB ("NA" for
// an antenna that is not configured). Rows are checked against the band
// tables and turned into the module command AT+BODYSARCFG=.
#pragma once

#include <string>

#include "mfc/cstring.h"

struct SarTableRow {
  // The fields by position, in the order the table files and the TA-SAR
  // page's list columns name them.
  enum Field {
    kRat = 0,
    kBand1Name = 1,
    kBand1Sta = 2,
    kBand1Value = 3,
    kBand1Ant0 = 4,  // 4 to 7: antennas 0 to 3 of band 1
    kBand2Name = 8,
    kBand2Sta = 9,
    kBand2Value = 10,
    kBand2Ant0 = 11,  // 11 to 14: antennas 0 to 3 of band 2
  };
  static constexpr int kFieldCount = 15;

  std::string rat;
  std::string band1Name;
  std::string band1Sta;
  std::string band1Value;
  std::string band1Ant0;
  std::string band1Ant1;
  std::string band1Ant2;
  std::string band1Ant3;
  std::string band2Name;
  std::string band2Sta;
  std::string band2Value;
  std::string band2Ant0;
  std::string band2Ant1;
  std::string band2Ant2;
  std::string band2Ant3;

  SarTableRow() { Reset(); }
  // Every field back to "NA".
  void Reset();
  // Whether the RAT names and each band's name and mask agree with the band
  // tables; antenna values are not looked at.
  bool Validate() const;

  // Field k (0 to 14, see Field).
  std::string& At(int k);
  const std::string& At(int k) const;

  std::string& Band1Ant(int k);
  std::string& Band2Ant(int k);
  const std::string& Band1Ant(int k) const;
  const std::string& Band2Ant(int k) const;

  bool operator==(const SarTableRow&) const = default;
};

// Whether the text differs from "NA".
bool IsNotNA(const CStringW& text);
bool IsNotNA(const std::string& text);

// The mask of a band of a single RAT ("WCDMA", "LTE" or "NR"), else "NA".
std::string LookupBandMask(const std::string& rat, const std::string& band);

// The command for the row ("AT+BODYSARCFG=..."), or, when the row cannot be
// converted, the reason and its code ("RAT error. Error Code =1").
std::string BuildSarCfgCommand(const SarTableRow& row);

// The C library's decimal reading of a value text (blanks, sign, digits; 0
// without digits), saturated at the int range.
int SarTextToInt(const std::string& text);
