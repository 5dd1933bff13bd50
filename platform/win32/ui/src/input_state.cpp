// Keyboard and mouse state: key states, keyboard focus, mouse capture, mouse
// tracking, the cursor position and the last retrieved message.
#include <algorithm>

#include "win32/errors.h"
#include "win32/systime.h"
#include "win32/threads.h"
#include "window_internal.h"

namespace win32::ui {

namespace {

// Holds the input state shared by all windows and the calls that read or change it. The one
// InputState is guarded by WindowLock: functions ending in Locked expect the caller to hold it,
// the public calls take it themselves. Focus and capture changes are stored under the lock, and
// the windows are told through Send only after it is released, because their procedures may call
// back in here and the mutex is not recursive. The last retrieved message is kept per thread
// instead and needs no lock.
struct LastMessage {
  DWORD pos = 0;
  LONG time = 0;
};
thread_local LastMessage t_last;

}  // namespace

InputState& InputLocked() {
  static auto* s = new InputState;
  return *s;
}

DWORD Now() { return GetTickCount(); }

// Applies one key transition to a table of 256 entries; the mask on vk keeps the index inside it.
// Bit 0x80 means down and bit 0x01 is the toggle state.
void UpdateKeyStateLocked(BYTE* keys, UINT vk, bool down) {
  vk &= 0xFF;
  auto set = [&](UINT k) {
    if (down) {
      // Only a change from up to down toggles, so auto-repeat does not flip the bit. From 0x00 a
      // press gives 0x81, a repeat leaves 0x81, the release gives 0x01, and the next press gives
      // 0x80.
      if (!(keys[k] & 0x80)) keys[k] ^= 0x01;  // each press toggles
      keys[k] |= 0x80;
    } else {
      keys[k] &= static_cast<BYTE>(~0x80);
    }
  };
  set(vk);
  // The generic modifier codes and their left / right forms move together.
  switch (vk) {
    // A generic code does not say which side was pressed, so it is recorded as the left key. A
    // left or right code updates the generic one instead.
    case VK_SHIFT: set(VK_LSHIFT); break;
    case VK_CONTROL: set(VK_LCONTROL); break;
    case VK_MENU: set(VK_LMENU); break;
    case VK_LSHIFT:
    case VK_RSHIFT: set(VK_SHIFT); break;
    case VK_LCONTROL:
    case VK_RCONTROL: set(VK_CONTROL); break;
    case VK_LMENU:
    case VK_RMENU: set(VK_MENU); break;
    default: break;
  }
}

// Reads the same table as GetKeyState, not the asynchronous one, so the flags agree with what
// GetKeyState reports.
WPARAM MouseKeyFlagsLocked() {
  const BYTE* k = InputLocked().keys;
  WPARAM f = 0;
  if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// Clears each reference to a window so that no later call returns its handle or sends to it.
// Nothing is sent from here, as the caller holds the lock. The tracking flags go together with the
// tracked window because they describe that window alone.
void ForgetWindowLocked(HWND hwnd) {
  InputState& in = InputLocked();
  if (in.focus == hwnd) in.focus = nullptr;
  if (in.active == hwnd) in.active = nullptr;
  if (in.capture == hwnd) in.capture = nullptr;
  if (in.mouseWindow == hwnd) in.mouseWindow = nullptr;
  if (in.lastClickWindow == hwnd) in.lastClickWindow = nullptr;
  if (in.trackWindow == hwnd) {
    in.trackWindow = nullptr;
    in.trackFlags = 0;
  }
}

void NoteRetrieved(const MSG& msg) {
  // x goes into the low word and y into the high word: the point (100, 50) becomes 0x00320064.
  t_last.pos = static_cast<DWORD>(MAKELONG(msg.pt.x, msg.pt.y));
  t_last.time = static_cast<LONG>(msg.time);
}

}  // namespace win32::ui

using namespace win32::ui;

namespace {

SHORT KeyStateOf(const BYTE* keys, int vk) {
  if (vk < 0 || vk > 255) return 0;
  const BYTE k = keys[vk];
  // Filling the whole high byte makes the result negative for a key that is down, while bit 0x80
  // stays set too, so either test works. A table entry of 0x81 gives 0xFF81, which is -127.
  return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

}  // namespace

SHORT GetKeyState(int virtualKey) {
  std::lock_guard<std::mutex> lock(WindowLock());
  return KeyStateOf(InputLocked().keys, virtualKey);
}

SHORT GetAsyncKeyState(int virtualKey) {
  std::lock_guard<std::mutex> lock(WindowLock());
  return KeyStateOf(InputLocked().asyncKeys, virtualKey);
}

// The caller's buffer must have room for 256 bytes, one for each virtual key.
BOOL GetKeyboardState(BYTE* state) {
  if (!state) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WindowLock());
  std::copy_n(InputLocked().keys, 256, state);
  return TRUE;
}

// Works in two locked steps with the activation between them. The first step validates the window
// and finds out whether its root still has to become active; the second swaps the focus. The
// return value is the window that had the focus before, or null on failure, which is also what a
// caller sees when nothing had it.
HWND SetFocus(HWND hwnd) {
  HWND top = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    InputState& in = InputLocked();
    if (hwnd) {
      Window* w = FindLocked(hwnd);
      if (!w || w->destroying) {
        SetLastError(kErrorInvalidWindow);
        return nullptr;
      }
      if (!IsEnabledLocked(w)) return nullptr;
      if (in.focus == hwnd) return hwnd;
      Window* root = RootLocked(w);
      if (in.active != root->handle) top = root->handle;
    } else if (!in.focus) {
      return nullptr;
    }
  }
  // Runs without the lock, so whatever was checked above may have changed by the time it returns.
  // That is why the next block reads the focus again and looks the window up once more.
  if (top) ActivateWindow(top, WA_ACTIVE);
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    InputState& in = InputLocked();
    old = in.focus;
    // Activation may already have put the focus on this window; then there is no change left to
    // announce.
    if (old == hwnd) return old;
    if (hwnd && !FindLocked(hwnd)) return nullptr;
    in.focus = hwnd;
  }
  if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) {
    // The WM_KILLFOCUS handler may itself have moved the focus. Sending WM_SETFOCUS regardless
    // would tell a window that it has a focus it has already lost.
    bool stillFocus = false;
    {
      std::lock_guard<std::mutex> lock(WindowLock());
      stillFocus = InputLocked().focus == hwnd;
    }
    if (stillFocus) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(WindowLock());
  return InputLocked().focus;
}

HWND SetCapture(HWND hwnd) {
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (hwnd && !FindLocked(hwnd)) {
      SetLastError(kErrorInvalidWindow);
      return nullptr;
    }
    InputState& in = InputLocked();
    old = in.capture;
    in.capture = hwnd;
  }
  // Only a different window losing the capture is told, with the new holder in lParam. Capturing
  // again for the same window sends nothing.
  if (old && old != hwnd && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    InputState& in = InputLocked();
    old = in.capture;
    in.capture = nullptr;
  }
  if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> lock(WindowLock());
  return InputLocked().capture;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WindowLock());
  InputState& in = InputLocked();
  // A query only fills in the caller's structure, and it returns before the window handle is
  // checked because hwndTrack is an output here.
  if (track->dwFlags & TME_QUERY) {
    track->hwndTrack = in.trackWindow;
    track->dwFlags = in.trackFlags;
    track->dwHoverTime = in.hoverTime;
    return TRUE;
  }
  if (!FindLocked(track->hwndTrack)) {
    SetLastError(kErrorInvalidWindow);
    return FALSE;
  }
  const DWORD wanted = track->dwFlags & (TME_HOVER | TME_LEAVE);
  if (track->dwFlags & TME_CANCEL) {
    // Cancelling for a window that is not being tracked changes nothing and still succeeds. The
    // window is forgotten once neither hover nor leave is wanted.
    if (in.trackWindow == track->hwndTrack) {
      in.trackFlags &= ~wanted;
      if (!in.trackFlags) in.trackWindow = nullptr;
    }
    return TRUE;
  }
  // One window is tracked at a time, so switching windows drops the old requests. For the same
  // window they add up: TME_LEAVE followed by TME_HOVER leaves both set.
  if (in.trackWindow != track->hwndTrack) in.trackFlags = 0;
  in.trackWindow = track->hwndTrack;
  in.trackFlags |= wanted;
  if (wanted & TME_HOVER) {
    // HOVER_DEFAULT and 0 both mean 400 ms. The deadline and the reference point are taken now, so
    // asking again restarts the hover.
    in.hoverTime = track->dwHoverTime == HOVER_DEFAULT || track->dwHoverTime == 0 ? 400 : track->dwHoverTime;
    in.hoverPoint = in.cursor;
    in.hoverDue = win32::detail::Clock::now() + std::chrono::milliseconds(in.hoverTime);
  }
  // Called from the owner's window procedure as a rule, so its next
  // retrieval already waits for the new hover deadline.
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WindowLock());
  *point = InputLocked().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(WindowLock());
  // Changes only the stored position: the values are not clamped to the screen and no mouse
  // message is produced here.
  InputLocked().cursor = POINT{x, y};
  return TRUE;
}

// Both values belong to the calling thread and are 0 until NoteRetrieved has run on it.
DWORD GetMessagePos() { return t_last.pos; }
LONG GetMessageTime() { return t_last.time; }
UINT GetDoubleClickTime() { return 500; }
