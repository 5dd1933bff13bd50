/*
 * Walks a control's state rungs in the order given, with Draw ending at the first state that
 * holds.
 */
#include "state_image.h"

namespace DuiLib::state_image {

namespace {

bool DrawIfAny(CControlUI& control, HDC hDC, const CDuiString& image) {
  return !image.IsEmpty() && control.DrawImage(hDC, image);
}

}  // namespace

bool Draw(CControlUI& control, HDC hDC, std::initializer_list<Rung> rungs, const CDuiString& normal) {
  for (const Rung& r : rungs) {
    if (!r.holds) continue;
    if (DrawIfAny(control, hDC, *r.image)) return true;
    // If pushed and hot both hold and pushed has no image, `normal` is drawn, whereas Pick would
    // go on to hot.
    break;
  }
  return DrawIfAny(control, hDC, normal);
}

const CDuiString& Pick(std::initializer_list<Rung> rungs, const CDuiString& fallback) {
  for (const Rung& r : rungs)
    if (r.holds && !r.image->IsEmpty()) return *r.image;
  return fallback;
}

}  // namespace DuiLib::state_image
