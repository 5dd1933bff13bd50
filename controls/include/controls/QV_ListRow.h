// QV_ListRow: one row of the edit list and of the read-only list, three
// texts in on-screen order (narrow first column, second column, wide third
// column).
#pragma once

#include "mfc/cstring.h"

struct QV_ListRow {
  CStringW first;
  CStringW second;
  CStringW third;
};
