// Showing, hiding, minimising and maximising windows, enable state,
// activation and the foreground window.
#include <algorithm>

#include "display_backend.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/threads.h"
#include "window_internal.h"

namespace win32::ui {

// Keeps visibility, minimised and maximised state, enabling and activation in step between the
// window table, the window procedures and the display. The functions mostly follow one pattern:
// read and change the state under WindowLock, release it, then send messages and call the display,
// since both may lead back into code that takes the lock. ShowWindow first moves to the owning
// thread, then applies the change through ApplyWindowPos. Activation goes through ActivateWindow
// and DeactivateIfActive, which share the active and focus handles in InputLocked.
void NoteCloseRequested(HWND top) { PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Asks the window procedure, so WindowLock must not be held. Sizes the procedure leaves alone stay
// 0, and negative ones are raised to 0.
void TrackSizesOf(HWND top, SIZE& minTrack, SIZE& maxTrack) {
  MINMAXINFO info{};
  if (IsWindow(top)) CallProc(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  minTrack = SIZE{std::max<LONG>(0, info.ptMinTrackSize.x), std::max<LONG>(0, info.ptMinTrackSize.y)};
  maxTrack = SIZE{std::max<LONG>(0, info.ptMaxTrackSize.x), std::max<LONG>(0, info.ptMaxTrackSize.y)};
}

// Compares what the table says with what the display was last told, and acts only on a difference.
// Child windows and windows being destroyed count as not visible.
void SyncDisplayVisibility(HWND top) {
  bool show = false, hide = false;
  TopLevelInfo info;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindLocked(top);
    const bool visible = w && !w->IsChild() && (w->style & WS_VISIBLE) && !w->destroying;
    if (w && visible && !w->shownOnDisplay) {
      // The flag changes under the lock, so a second call, even one made while the window is being
      // shown, finds nothing left to do. The window's data is copied here for use after unlocking.
      w->shownOnDisplay = show = true;
      info.rect = w->rect;
      info.title = w->text;
      info.style = w->style;
      info.exStyle = w->exStyle;
      info.owner = w->owner;
    } else if (w && !visible && w->shownOnDisplay) {
      w->shownOnDisplay = false;
      hide = true;
    }
  }
  if (show) {
    TrackSizesOf(top, info.minTrack, info.maxTrack);
    Display().Show(top, info);
  }
  if (hide) Display().Hide(top);
}

// Accepts a child too and activates its top-level window. The old window hears of the change
// before the new one, and nothing is sent if the window is already active.
void ActivateWindow(HWND top, WORD how, bool fromDisplay) {
  HWND old = nullptr;
  bool minimized = false;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = RootLocked(FindLocked(top));
    if (!w || w->destroying) return;
    top = w->handle;
    InputState& in = InputLocked();
    if (in.active == top) return;
    old = in.active;
    // Set before any message goes out, so procedures asking for the active window get the new one,
    // and a nested call for the same window returns early.
    in.active = top;
    minimized = w->minimized;
  }
  if (old && IsWindow(old)) {
    DWORD_PTR ignored = 0;
    // The old window may belong to a thread that is not answering, so each of its two messages
    // waits at most 2000 ms.
    SendMessageTimeoutW(old, WM_NCACTIVATE, FALSE, 0, SMTO_NORMAL, 2000, &ignored);
    SendMessageTimeoutW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                        reinterpret_cast<LPARAM>(top), SMTO_NORMAL, 2000, &ignored);
  }
  // Handling those messages may have destroyed the new window.
  if (!IsWindow(top)) return;
  SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(top, WM_ACTIVATE, MAKEWPARAM(how, minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  if (!fromDisplay && IsWindowVisible(top)) Display().Activate(top);
}

// Leaves no window active, and clears the focus too if it lies in this window's tree. The state is
// cleared before the messages are sent, so the procedures already see it.
void DeactivateIfActive(HWND top) {
  HWND focusLost = nullptr;
  bool wasActive = false;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    InputState& in = InputLocked();
    if (in.active != top) return;
    wasActive = true;
    in.active = nullptr;
    if (in.focus && IsSelfOrDescendantLocked(top, in.focus)) {
      focusLost = in.focus;
      in.focus = nullptr;
    }
  }
  if (!wasActive || !IsWindow(top)) return;
  if (focusLost && IsWindow(focusLost)) SendMessageW(focusLost, WM_KILLFOCUS, 0, 0);
  SendMessageW(top, WM_NCACTIVATE, FALSE, 0);
  SendMessageW(top, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(top) ? 1 : 0), 0);
}

}  // namespace win32::ui

using namespace win32::ui;

// Returns whether the window was visible before, not whether the call succeeded. The work runs on
// the owning thread, and a call from another thread hands it over with a limit of 5000 ms.
BOOL ShowWindow(HWND hwnd, int cmd) {
  if (OwnerThreadOf(hwnd) != GetCurrentThreadId()) {
    BOOL r = FALSE;
    if (!RunOnOwner(hwnd, [&] { r = ShowWindow(hwnd, cmd); }, 5000)) return FALSE;
    return r;
  }
  bool wasVisible = false, isTop = false, minimized = false, maximized = false;
  RECT normal{};
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return FALSE;
    // This snapshot decides the branches below, because the messages sent on the way may change
    // the window's state.
    wasVisible = (w->style & WS_VISIBLE) != 0;
    isTop = !w->IsChild();
    minimized = w->minimized;
    maximized = w->maximized;
    normal = w->normalRect;
  }
  // With these flags the zero position and size given to ApplyWindowPos are ignored and only the
  // visibility changes.
  const UINT showFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
      ApplyWindowPos(hwnd, nullptr, 0, 0, 0, 0, showFlags | SWP_NOACTIVATE | SWP_HIDEWINDOW, false);
      if (isTop) DeactivateIfActive(hwnd);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      // A hidden window is shown first, without activation, and only then minimised.
      if (!wasVisible) {
        SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
        ApplyWindowPos(hwnd, nullptr, 0, 0, 0, 0, showFlags | SWP_NOACTIVATE | SWP_SHOWWINDOW, false);
      }
      if (isTop && !minimized) {
        {
          std::lock_guard<std::mutex> lock(WindowLock());
          if (Window* w = FindLocked(hwnd)) {
            // Minimising sets the flag and the style but leaves the window's rectangle alone; the
            // procedure learns of it through WM_SIZE with a size of 0.
            w->minimized = true;
            w->style |= WS_MINIMIZE;
          }
        }
        Display().Minimize(hwnd);
        SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        // Only SW_MINIMIZE gives up activation; the other two commands leave the active window as
        // it is.
        if (cmd == SW_MINIMIZE) DeactivateIfActive(hwnd);
      }
      return wasVisible ? TRUE : FALSE;
    }
    case SW_SHOWMAXIMIZED: {
      if (isTop) {
        const RECT work = Display().WorkArea();
        {
          std::lock_guard<std::mutex> lock(WindowLock());
          if (Window* w = FindLocked(hwnd)) {
            // The rectangle is saved only from the normal state. Saving it when already maximised
            // would replace the restore position with the work area.
            if (!w->minimized && !w->maximized) w->normalRect = w->rect;
            w->maximized = true;
            w->minimized = false;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
          }
        }
        if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // A work area of (0,25,1920,1080) gives position (0,25) and size 1920 by 1055.
        ApplyWindowPos(hwnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                       SWP_NOZORDER | SWP_SHOWWINDOW, false);
        return wasVisible ? TRUE : FALSE;
      }
      // A child cannot be maximised here, so it goes on to the common path and is merely shown.
      break;
    }
    default:
      break;
  }
  // SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWDEFAULT.
  const bool noActivate = cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || !isTop;
  // SW_SHOW and SW_SHOWNA are not in this list, so they keep a minimised or maximised window in
  // that state.
  const bool restore = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT ||
                       cmd == SW_SHOWNOACTIVATE;
  if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  if (isTop && restore && (minimized || maximized)) {
    {
      std::lock_guard<std::mutex> lock(WindowLock());
      if (Window* w = FindLocked(hwnd)) {
        w->minimized = w->maximized = false;
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      }
    }
    if (minimized) Display().Restore(hwnd);
    ApplyWindowPos(hwnd, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                   SWP_NOZORDER | SWP_SHOWWINDOW | (noActivate ? SWP_NOACTIVATE : 0), false);
    // The last size the procedure was told on minimising was 0, so it is given the actual client
    // size again.
    if (minimized && normal.right - normal.left > 0) {
      RECT rc{};
      GetClientRect(hwnd, &rc);
      SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    }
  } else {
    ApplyWindowPos(hwnd, nullptr, 0, 0, 0, 0, showFlags | SWP_SHOWWINDOW | (noActivate ? SWP_NOACTIVATE : 0), false);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  return w && IsVisibleLocked(w) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. Disabling also takes focus and capture away from
// the window and its descendants.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false, changed = false;
  bool loseFocus = false, loseCapture = false;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // True when the state really flips: enabling a disabled window compares true with true, while
    // enabling an enabled one compares false with true and sends no WM_ENABLE.
    changed = wasDisabled == (enable != FALSE);
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
    InputState& in = InputLocked();
    if (!enable) {
      loseFocus = in.focus && IsSelfOrDescendantLocked(hwnd, in.focus);
      loseCapture = in.capture && IsSelfOrDescendantLocked(hwnd, in.capture);
    }
  }
  // These calls and WM_ENABLE come after the locked block because they can run window procedures.
  if (loseCapture) ReleaseCapture();
  if (loseFocus) SetFocus(nullptr);
  if (changed) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  // Looks at the window's own style only; IsEnabledLocked also takes the parents into account.
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  return w && w->maximized ? TRUE : FALSE;
}

// The window takes ownership of the region, so the caller must not delete it afterwards. The
// previous region is deleted, unless the same handle is passed again.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL) {
  HRGN old = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return 0;
    old = w->region;
    w->region = region;
  }
  if (old && old != region) DeleteObject(old);
  return 1;
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> lock(WindowLock());
  return InputLocked().active;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (!IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindow);
    return nullptr;
  }
  // For a child handle its top-level window becomes active; the return value is the window active
  // before the call.
  ActivateWindow(hwnd, WA_ACTIVE);
  return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // Raised without activation first, so the activation messages come from the ActivateWindow call
  // alone.
  BringWindowToTop(hwnd);
  ActivateWindow(hwnd, WA_ACTIVE);
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
