// The look the rows of the workbench's lists share: a dark frame with a grey
// border, its cells parted by a white line on their right.
#pragma once

#include "duilib/UIlib.h"

namespace row_style {

// A row's frame: dark background, a one-pixel grey border.
void Frame(DuiLib::CControlUI* frame);

// A cell of a row: a two-pixel white line on its right.
void Cell(DuiLib::CControlUI* cell);

}  // namespace row_style
