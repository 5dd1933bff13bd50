// SarTableRow: one row of a SAR power table as table files and the SAR pages
// hold it: 15 narrow texts, each "NA" while unset.
#pragma once

#include "mfc/cstring.h"

struct SarTableRow {
  enum Field {
    kRat = 0,
    kBand1Name = 1,
    kBand1Sta = 2,   // band 1's RAT
    kBand1Mask = 3,  // band 1's "value": its mask text
    kBand1Ant0 = 4,  // 4 to 7: antennas 0 to 3
    kBand2Name = 8,
    kBand2Sta = 9,
    kBand2Mask = 10,
    kBand2Ant0 = 11,  // 11 to 14: antennas 0 to 3
  };
  static constexpr int kFieldCount = 15;
  static constexpr const char* kNA = "NA";

  SarTableRow() { SetAllNA(); }
  void SetAllNA();

  CStringA fields[kFieldCount];
};

// Whether the text differs from "NA".
bool IsNotNA(const CStringW& text);
