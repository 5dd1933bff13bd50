/*
 * Paints or outlines a rectangle with a temporary brush, deleted before returning so that repeated
 * calls leak no GDI objects.
 */
#include "solid_fill.h"

namespace win32::ui {

void FillSolid(HDC dc, const RECT& rc, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rc, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &rc, brush);
  DeleteObject(brush);
}

}  // namespace win32::ui
