// QV_CollocationRow and QV_CollocationTable: what the collocation list shows.
// The table's rows are taken from the first while their used field is 1.
#pragma once

#include "mfc/cstring.h"

struct QV_CollocationRow {
  int used = 0;  // 1 when the entry holds a row; any other value ends the table
  CStringW first;
  CStringW second;
  CStringW third;
};

struct QV_CollocationTable {
  static constexpr int kRows = 100;
  int filled = 0;  // the page's own mark; the list does not read it
  QV_CollocationRow rows[kRows];
};
