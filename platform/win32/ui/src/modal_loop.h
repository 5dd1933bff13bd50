// The message loop of the layer's own modal windows (message boxes and path
// prompts on the X11 display).
#pragma once

#include <functional>

#include "win32/window.h"

namespace win32::ui {

// Pumps the calling thread's messages through IsDialogMessage for `box`
// until `done` holds or the box is gone. Thread messages (no window) that
// arrive meanwhile are not the box's: they are kept and posted again, in
// order, when the loop ends, so a worker thread showing a box loses none of
// its own messages. A WM_QUIT ends the loop and is posted again too; the
// result says whether the loop ended by WM_QUIT.
bool RunModalLoop(HWND box, const std::function<bool()>& done);

}  // namespace win32::ui
