// Choosing a control's image by its state. A control lists its state images
// as rungs, most urgent state first (disabled, pushed, hot, focused, ...);
// the first rung whose state holds decides.
#pragma once

#include <initializer_list>

#include "duilib/control.h"
#include "duilib/dui_string.h"

namespace DuiLib::state_image {

struct Rung {
  bool holds;
  const CDuiString* image;
};

// Draws the image of the first rung whose state holds over the control's
// rectangle; when no rung holds, or that rung has no image or its image does
// not draw, `normal` is drawn instead. Returns whether an image was drawn.
bool Draw(CControlUI& control, HDC hDC, std::initializer_list<Rung> rungs, const CDuiString& normal);

// The image of the first rung whose state holds and that has an image;
// `fallback` when there is none.
const CDuiString& Pick(std::initializer_list<Rung> rungs, const CDuiString& fallback);

}  // namespace DuiLib::state_image
