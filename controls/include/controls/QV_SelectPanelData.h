// QV_SelectBarData and QV_SelectPanelData: the contents of a select bar (a
// title and the texts of its items that are on and off) and of the select
// panel (up to ten bars).
#pragma once

#include "mfc/cstring.h"
#include "mfc/cstring_array.h"

struct QV_SelectBarData {
  CStringW title;
  CStringArray onItems;
  CStringArray offItems;
};

struct QV_SelectPanelData {
  static constexpr int kBars = 10;
  int count = 0;  // bars in use: 1 to 10 when set, 0 to 10 when read
  QV_SelectBarData entries[kBars];
};
