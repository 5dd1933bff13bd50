// The colours of the layer's own dialog windows (message boxes, path
// prompts and their push buttons): the workbench skin's dark palette, so a
// box looks like part of the program that shows it.
#pragma once

#include "win32/gdi.h"

namespace win32::ui::palette {

inline constexpr COLORREF kWindow = RGB(0x20, 0x20, 0x20);     // window background
inline constexpr COLORREF kPanel = RGB(0x2a, 0x2a, 0x2a);      // the button row
inline constexpr COLORREF kField = RGB(0x33, 0x33, 0x33);      // edits and button faces
inline constexpr COLORREF kFrame = RGB(0x66, 0x66, 0x66);      // frames of fields and buttons
inline constexpr COLORREF kText = RGB(0xff, 0xff, 0xff);
inline constexpr COLORREF kAccent = RGB(0x00, 0xa2, 0xe8);     // focus and the default button
inline constexpr COLORREF kPressed = RGB(0x00, 0x5f, 0x8a);    // a button held down

}  // namespace win32::ui::palette
