/*
 * Rectangle arithmetic for CDuiRect and for plain RECTs, where the unions treat an empty rectangle
 * as nothing but Join takes its edges as they are.
 */
#include "duilib/geometry.h"

#include <algorithm>

namespace DuiLib {

void CDuiRect::Join(const RECT& rc) {
  left = std::min(left, rc.left);
  top = std::min(top, rc.top);
  right = std::max(right, rc.right);
  bottom = std::max(bottom, rc.bottom);
}

void CDuiRect::ResetOffset() { Offset(-left, -top); }

void CDuiRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

void CDuiRect::Offset(int cx, int cy) { rect_ops::Offset(this, cx, cy); }

void CDuiRect::Inflate(int cx, int cy) {
  left -= cx;
  right += cx;
  top -= cy;
  bottom += cy;
}

void CDuiRect::Deflate(int cx, int cy) { Inflate(-cx, -cy); }

// Joining {0,0,0,0} with {10,10,20,20} would stretch the result to the origin; the tests for empty
// operands keep it at {10,10,20,20}.
void CDuiRect::Union(const CDuiRect& rc) {
  if (rc.IsEmptyArea()) return;
  if (IsEmptyArea()) {
    *this = rc;
    return;
  }
  Join(rc);
}

bool CDuiRect::Intersect(const RECT& a, const RECT& b) { return rect_ops::Intersect(this, a, b); }

namespace rect_ops {

bool Intersect(RECT* out, const RECT& a, const RECT& b) {
  // Rectangles that do not meet give crossed edges: {0,0,10,10} and {20,0,30,10} yield left 20 and
  // right 10, which is returned as all zeros and false.
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (IsEmpty(r)) {
    *out = RECT{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

void Union(RECT* out, const RECT& a, const RECT& b) {
  if (IsEmpty(a)) {
    *out = b;
    return;
  }
  if (IsEmpty(b)) {
    *out = a;
    return;
  }
  *out = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace rect_ops

}  // namespace DuiLib
