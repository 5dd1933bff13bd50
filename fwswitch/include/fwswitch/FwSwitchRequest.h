// FwSwitchRequest: what the page hands to its flash service for one start or
// one cancel.
#pragma once

#include <cstdint>

#include "mfc/cstring.h"

struct FwSwitchRequest {
  int modeIndex = -1;               // carrier-mode key 101 to 104; -1 when none is known
  std::uint8_t Status = 0;          // 1 update, 0 cancel
  CStringW carrierID = L"65535";    // the id a CustPack must carry under Locked and Manual
  CStringW modeFile;                // path of the FW image
  CStringW custFile;                // path of the CustPack
};
