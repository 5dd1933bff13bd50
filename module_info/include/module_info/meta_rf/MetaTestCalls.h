// The four META test calls: push TX on and off, continuous RX on and off.
// Each runs its library calls and returns 0 or 3 with the text of its box
// ("warning"), which the caller shows: the prefix followed by "succeeed!" or
// by the library's text for the failing call's code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct MetaCallOutcome {
  int result = 3;
  std::string boxText;
};

MetaCallOutcome MetaPushTxOn(const std::array<std::uint8_t, 84>& request);
MetaCallOutcome MetaPushTxOff();
MetaCallOutcome MetaContinuousRxOn(const std::array<std::uint8_t, 40>& request);
MetaCallOutcome MetaContinuousRxOff();
