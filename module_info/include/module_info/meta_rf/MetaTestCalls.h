// The four META test calls: push TX on and off, continuous RX on and off.
// Each runs its library calls and returns 0 or 3 with the text of its box
// ("warning"), which the caller shows: the prefix followed by "succeeed!" or
// by the library's text for the failing call's code.
#pragma once

#include <cstdint>
#include <string>

struct MetaCallOutcome {
  int result = 3;
  std::string boxText;
};

MetaCallOutcome MetaPushTxOn(const std::uint8_t (&request)[84]);
MetaCallOutcome MetaPushTxOff();
MetaCallOutcome MetaContinuousRxOn(const std::uint8_t (&request)[40]);
MetaCallOutcome MetaContinuousRxOff();
