// Rectangle, size and point helpers of the kit over the Windows structures.
#pragma once

#include "win32/types.h"

namespace DuiLib {

class CDuiRect : public RECT {
 public:
  CDuiRect() : RECT{0, 0, 0, 0} {}
  CDuiRect(const RECT& rc) : RECT(rc) {}
  CDuiRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}

  int GetWidth() const { return right - left; }
  int GetHeight() const { return bottom - top; }
  void Empty() { left = top = right = bottom = 0; }
  bool IsNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  bool IsEmptyArea() const { return right <= left || bottom <= top; }
  // Grows this rectangle to hold rc too.
  void Join(const RECT& rc);
  // Moves the rectangle so that its top-left corner is at (0, 0).
  void ResetOffset();
  // Swaps edges so that left <= right and top <= bottom.
  void Normalize();
  void Offset(int cx, int cy);
  void Inflate(int cx, int cy);
  void Deflate(int cx, int cy);
  // This rectangle becomes the union with rc (an empty one takes rc).
  void Union(const CDuiRect& rc);
  bool Contains(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
  // Intersection; false when it is empty.
  bool Intersect(const RECT& a, const RECT& b);
};

class CDuiSize : public SIZE {
 public:
  CDuiSize() : SIZE{0, 0} {}
  CDuiSize(const SIZE& s) : SIZE(s) {}
  CDuiSize(const RECT& rc) : SIZE{rc.right - rc.left, rc.bottom - rc.top} {}
  CDuiSize(int x, int y) : SIZE{x, y} {}
};

class CDuiPoint : public POINT {
 public:
  CDuiPoint() : POINT{0, 0} {}
  CDuiPoint(const POINT& pt) : POINT(pt) {}
  CDuiPoint(int x, int y) : POINT{x, y} {}
  // The coordinates packed in a mouse message's lParam.
  explicit CDuiPoint(LPARAM lParam) : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
};

namespace rect_ops {
// Helpers over plain RECTs used by the kit's own code.
inline bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool Contains(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}
bool Intersect(RECT* out, const RECT& a, const RECT& b);
void Union(RECT* out, const RECT& a, const RECT& b);
inline bool Equal(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// `r` with each edge moved inwards by the matching edge of `inset` (a text
// padding, a child's padding).
inline RECT Inset(const RECT& r, const RECT& inset) {
  return RECT{r.left + inset.left, r.top + inset.top, r.right - inset.right, r.bottom - inset.bottom};
}
inline void Offset(RECT* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}
}  // namespace rect_ops

}  // namespace DuiLib
