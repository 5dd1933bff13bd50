// The message loop of the layer's own modal windows (message boxes and path
// prompts on the X11 display).
#pragma once

#include <functional>
#include <string>

#include "win32/window.h"

namespace win32::ui {

// Pumps the calling thread's messages through IsDialogMessage for `box`
// until `done` holds or the box is gone. Thread messages (no window) that
// arrive meanwhile are not the box's: they are kept and posted again, in
// order, when the loop ends, so a worker thread showing a box loses none of
// its own messages. A WM_QUIT ends the loop and is posted again too; the
// result says whether the loop ended by WM_QUIT.
bool RunModalLoop(HWND box, const std::function<bool()>& done);

// Where a modal box of `width` x `height` goes: centred on the top-level
// window of `owner` (`root`, null without an owner), or on the work area.
struct ModalPlace {
  HWND root;
  int x, y;
};
ModalPlace PlaceModal(HWND owner, int width, int height);

// Creates the window of a modal box of the registered class `className`: a
// top-most captioned popup with a dialog frame, `width` x `height` at
// `place`, owned by its root; `createParam` goes to the class's WM_NCCREATE.
// Null when it could not be made.
HWND CreateModalBox(const ModalPlace& place, const wchar_t* className, const std::wstring& caption, int width,
                    int height, void* createParam);

// Shows `box` modally over `root`: an enabled root is disabled meanwhile,
// `focus` (when not null) takes the focus, and RunModalLoop runs. Afterwards
// the root is enabled again, the box destroyed and the root activated.
// Returns whether the loop ended by WM_QUIT.
bool RunModal(HWND root, HWND box, HWND focus, const std::function<bool()>& done);

}  // namespace win32::ui
