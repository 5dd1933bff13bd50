// CarrierModeInfo: one entry of the page's carrier-mode table, keyed by the
// query's command index (101 Locked, 102 Manual, 103 Auto, 104 Factory).
#pragma once

#include "mfc/cstring.h"

struct CarrierModeInfo {
  CStringW name;       // "Locked", "Manual", "Auto", "Factory" or "Unknown"
  CStringW status;     // "enable" or "disable"
  CStringW carrierId;  // decimal id, "--" for Auto, "-1" after a failed reply
};

// The table name of a query index; "Unknown" outside 101 to 104.
const wchar_t* CarrierModeName(int queryIndex);
