/*
 * Scales rectangles, sizes and points in place by running each member through the single-value
 * Scale or ScaleBack; a null pointer is ignored, and right and bottom are converted as
 * coordinates, not as extents.
 */
#include "duilib/dpi.h"

namespace DuiLib {

void CDPI::Scale(RECT* rc) const {
  if (!rc) return;
  rc->left = Scale(rc->left);
  rc->top = Scale(rc->top);
  rc->right = Scale(rc->right);
  rc->bottom = Scale(rc->bottom);
}

void CDPI::Scale(SIZE* size) const {
  if (!size) return;
  size->cx = Scale(size->cx);
  size->cy = Scale(size->cy);
}

void CDPI::Scale(POINT* pt) const {
  if (!pt) return;
  pt->x = Scale(pt->x);
  pt->y = Scale(pt->y);
}

void CDPI::ScaleBack(RECT* rc) const {
  if (!rc) return;
  rc->left = ScaleBack(rc->left);
  rc->top = ScaleBack(rc->top);
  rc->right = ScaleBack(rc->right);
  rc->bottom = ScaleBack(rc->bottom);
}

}  // namespace DuiLib
