// The two start records of the META RF page, made from the texts of its
// controls: `ContinuousRxRequest` (40 bytes) and `PushTxRequest` (84 bytes),
// little-endian, with the input checks that come before any library call.
#pragma once

#include <array>
#include <cstdint>

#include "mfc/cstring.h"

struct ContinuousRxInputs {
  CStringW powerMode, bandwidth, band, compRoute, calType, frequency;
};

struct PushTxInputs {
  CStringW band, frequency, power, route, duplex, tddConfig, tddSubframe, pcell, bandwidth, vrbStart, vrbLength;
  int modulationIndex = 0;  // selected index of the modulation combo
  int nsIndex = 0;          // selected index of the NS combo
};

// The outcome of a check: empty message when the record is ready, else the
// text the user is shown (and no call is made).
struct MetaRequestCheck {
  bool ok = false;
  CStringW message;
};

MetaRequestCheck BuildContinuousRxRequest(const ContinuousRxInputs& in, std::array<std::uint8_t, 40>& out);
MetaRequestCheck BuildPushTxRequest(const PushTxInputs& in, std::array<std::uint8_t, 84>& out);

// The leading decimal integer of a text (blanks and a sign allowed), 0
// without one, saturated at the int range.
int MetaIntegerValue(const CStringW& text);
// The leading decimal number of a text, 0 without one.
double MetaDecimalValue(const CStringW& text);
// A double truncated toward zero into the int range (NaN gives 0).
int TruncateToInt(double value);
