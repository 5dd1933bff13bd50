// Cursor and icon objects.
#pragma once

#include "win32/types.h"

struct HICON__ {
  int kind;   // 1 cursor, 2 icon
  int shape;  // the IDC_* / IDI_* number, or the program's resource number
};
