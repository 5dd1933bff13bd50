// Band names of the module's band codes, the one rule for band names across
// the workbench: 1 to 99 a WCDMA band, 100 + n LTE band n, 500 + n and
// 5000 + n NR band n.
#pragma once

#include "mfc/cstring.h"

// "3", "B3", "N78"; "NULL" for an empty code, a code holding "-1" and any
// code outside the rule.
CStringW BandCodeToName(CStringW code);
