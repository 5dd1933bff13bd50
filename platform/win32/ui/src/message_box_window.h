// The modal message box window of the X11 display.
#pragma once

#include <string>

#include "win32/window.h"

namespace win32::ui {

// Shows the box, runs its modal loop on the calling thread and returns the
// button chosen. A WM_QUIT received meanwhile ends the box with its default
// button and is posted again for the caller's loop.
int ShowMessageBoxWindow(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace win32::ui
