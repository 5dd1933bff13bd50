// QV_EditListExRow: one row of the power-table list: the row number and 32
// texts addressed by index.
//   0 RAT, 1 band, 2 V0, 3 V2, 4 V1, 5 V3 (line 1); 6..11 their tooltips
//   12 RAT, 13 band, 14 V0, 15 V2, 16 V1, 17 V3 (line 2, present when text
//   12 is not empty); 18..23 their tooltips
//   24 S0, 26 S2, 28 S1, 30 S3 (target powers); 25, 27, 29, 31 their tooltips
// A value of "NA" hides its edit.
#pragma once

#include "mfc/cstring.h"

struct QV_EditListExRow {
  static constexpr int kTextCount = 32;

  // Line 1 and line 2 texts, in the order the row stores them.
  enum Text {
    kRat1 = 0, kBand1 = 1, kV0_1 = 2, kV2_1 = 3, kV1_1 = 4, kV3_1 = 5,
    kRat2 = 12, kBand2 = 13, kV0_2 = 14, kV2_2 = 15, kV1_2 = 16, kV3_2 = 17,
    kS0 = 24, kS2 = 26, kS1 = 28, kS3 = 30,
  };
  // Line 1 parts have their tooltip 6 texts behind, line 2 parts likewise,
  // each target power the text right behind it.
  static constexpr int kLineTipOffset = 6;

  // Number 0, every text empty.
  void Clear();

  int number = 0;
  CStringW texts[kTextCount];
};
