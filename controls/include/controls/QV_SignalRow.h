// QV_SignalRow: one bar of the signal-level strip. The first text travels
// with the row unseen; the second is the value as a decimal integer (it sets
// the bar's height and is shown at its top); the third and fourth are the two
// footer labels under the bar.
#pragma once

#include "mfc/cstring.h"

struct QV_SignalRow {
  CStringW first;
  CStringW second;
  CStringW third;
  CStringW fourth;
};
