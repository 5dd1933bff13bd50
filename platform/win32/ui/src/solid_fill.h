// Filling and framing with one colour, for the layer's own built-in windows
// (a brush made for the call and deleted after it).
#pragma once

#include "win32/gdi.h"

namespace win32::ui {

void FillSolid(HDC dc, const RECT& rc, COLORREF colour);
void FrameSolid(HDC dc, const RECT& rc, COLORREF colour);

}  // namespace win32::ui
