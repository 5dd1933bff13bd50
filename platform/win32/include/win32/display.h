// The display backend the windows are shown on, chosen at first use: X11 when
// $DISPLAY is set and the server answers, headless otherwise, or when
// $KT590_DISPLAY is "headless", or when UseHeadless() was called first.
//
// Every top-level window has a backing image surface that it and its children
// paint into. On X11 a visible top-level window is a real X window showing
// that surface, and the server's input becomes window messages. Headless, the
// screen is virtual ($KT590_SCREEN=WxH, default 1920x1080) and tests inject
// input ($KT590_WORKAREA=LEFT,TOP,RIGHT,BOTTOM makes its work area smaller
// than the screen); on both, any top-level window can be written to a PNG file.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32::display {

inline constexpr const char* kDisplayVariable = "KT590_DISPLAY";
inline constexpr const char* kScreenVariable = "KT590_SCREEN";
inline constexpr const char* kWorkAreaVariable = "KT590_WORKAREA";

enum class Kind { Headless, X11 };

// Makes the headless backend the one used; false when another backend was
// already chosen.
bool UseHeadless();
// The backend in use (choosing it if not yet done).
Kind Current();

enum class MouseAction {
  Move,
  LeftDown,
  LeftUp,
  LeftClick,    // down and up
  DoubleClick,  // two clicks within the double-click time
  RightDown,
  RightUp,
  RightClick,
  Wheel,        // `wheelDelta` (WHEEL_DELTA per notch, positive away from the user)
};

// Input as the display would deliver it, queued to the window owner's thread
// and turned into window messages there (hit testing, capture, focus, double
// clicks and key state as for real input). Coordinates are the top-level
// window's client coordinates. Keys go to the focus window. Each returns
// false when the window (or, for keys, a focus or active window) is missing.
bool InjectMouse(HWND topLevel, int x, int y, MouseAction action, int wheelDelta = 120);
bool InjectKey(UINT virtualKey, bool down);
// One WM_CHAR per character, to the focus window.
bool InjectText(std::wstring_view text);
// What the window manager does to a top-level window: its close box (the
// window gets WM_SYSCOMMAND SC_CLOSE), and a new place and size on the screen
// (the window gets WM_WINDOWPOSCHANGED and WM_SIZE as from a user's drag).
bool InjectClose(HWND topLevel);
bool InjectGeometry(HWND topLevel, const RECT& screenRect);

// Writes the window's surface as a PNG file after painting what is pending
// (on the owner thread: from another thread it waits up to 5 s for it).
bool WritePng(HWND topLevel, const std::string& path);
// X11 only: the window's area as the X server shows it (XGetImage), so what a
// person sees; false on the headless backend.
bool CaptureScreenPng(HWND topLevel, const std::string& path);

}  // namespace win32::display
