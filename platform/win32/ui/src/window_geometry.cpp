// Window rectangles, coordinate mapping, SetWindowPos and MoveWindow.
#include <algorithm>

#include "display_backend.h"
#include "win32/errors.h"
#include "win32/threads.h"
#include "window_internal.h"

namespace win32::ui {

namespace {

// Moves, sizes, restacks, shows and hides windows, and converts points and rectangles between
// client and screen coordinates. SetWindowPos and MoveWindow both end in ApplyWindowPos, which
// runs on the window's owner thread in three stages: announce the change, commit it to the shared
// window table, then tell the display and the window procedure. WindowLock covers the table reads
// and the commit but is released around procedure and display calls, so the window is looked up
// again after such a gap. The coordinate functions get a window's screen origin from
// ScreenOriginLocked and add or subtract it.
constexpr int kMaxExtent = 32767;

// Moves `hwnd` within its siblings; true when the order changed.
bool ReorderLocked(Window* w, HWND insertAfter) {
  std::vector<HWND>* sib = SiblingsLocked(w);
  if (!sib) return false;
  // The copy lets the result reflect the final order: a window put back where it was gives false.
  const std::vector<HWND> before = *sib;
  // The window leaves the list before a position is searched, so no position is computed relative
  // to itself. Naming the window as its own insertAfter therefore finds nothing and lands at the
  // bottom.
  sib->erase(std::remove(sib->begin(), sib->end(), w->handle), sib->end());
  // Finds the place just below the leading topmost windows. With siblings A and B topmost and C
  // plain it points at C, so an insert gives A, B, w, C. For a child it is the front of the list,
  // and a handle without a window ends the scan.
  auto firstPlain = [&] {
    auto it = sib->begin();
    if (!w->IsChild())
      while (it != sib->end()) {
        Window* s = FindLocked(*it);
        if (!s || !(s->exStyle & WS_EX_TOPMOST)) break;
        ++it;
      }
    return it;
  };
  if (insertAfter == HWND_TOPMOST) {
    if (!w->IsChild()) w->exStyle |= WS_EX_TOPMOST;
    sib->insert(sib->begin(), w->handle);
  } else if (insertAfter == HWND_NOTOPMOST) {
    w->exStyle &= ~WS_EX_TOPMOST;
    sib->insert(firstPlain(), w->handle);
  } else if (insertAfter == HWND_TOP) {
    if (w->exStyle & WS_EX_TOPMOST)
      sib->insert(sib->begin(), w->handle);
    else
      sib->insert(firstPlain(), w->handle);
  } else if (insertAfter == HWND_BOTTOM) {
    sib->push_back(w->handle);
  } else {
    // Places the window directly below insertAfter: w after A in A, B, C gives A, w, B, C. A
    // handle that is not a sibling puts it at the bottom.
    auto it = std::find(sib->begin(), sib->end(), insertAfter);
    sib->insert(it == sib->end() ? sib->end() : it + 1, w->handle);
  }
  return before != *sib;
}

}  // namespace

BOOL ApplyWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool fromDisplay) {
  // The position messages call the window procedure directly, which must happen on the owning
  // thread, so a call from another thread is handed over and waits at most 5000 ms. A missing
  // window has owner 0 and also comes here, where RunOnOwner sets the error.
  if (OwnerThreadOf(hwnd) != GetCurrentThreadId()) {
    BOOL r = FALSE;
    if (!RunOnOwner(hwnd, [&] { r = ApplyWindowPos(hwnd, insertAfter, x, y, cx, cy, flags, fromDisplay); }, 5000))
      return FALSE;
    return r;
  }
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return FALSE;
    // Ignored arguments are replaced by the current values, so the procedure sees real coordinates
    // and the comparison below finds no change unless the procedure makes one.
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->Width();
      wp.cy = w->Height();
    }
  }
  // Called without the lock because the procedure may call back into the window functions. It may
  // edit position and size in wp, or destroy the window.
  if (!(flags & SWP_NOSENDCHANGING)) CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // Clamped after the procedure had its say, so its edits are bounded too: a width of -5 becomes 0
  // and 40000 becomes 32767.
  wp.cx = std::clamp(wp.cx, 0, kMaxExtent);
  wp.cy = std::clamp(wp.cy, 0, kMaxExtent);

  bool moved = false, sized = false, isTop = false, shown = false, hidden = false, activate = false;
  RECT newRect{};
  std::vector<DWORD> wake;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    // The earlier pointer may be stale if the procedure destroyed the window, hence a second
    // lookup.
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    isTop = !w->IsChild();
    const RECT old = w->rect;
    newRect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // Both results come from comparing rectangles, not from the flags. Going from {10,10,110,60}
    // to x 20, y 10, 100 by 50 gives {20,10,120,60}: moved, but not sized.
    moved = old.left != newRect.left || old.top != newRect.top;
    sized = w->Width() != wp.cx || w->Height() != wp.cy;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    Window* parent = w->IsChild() ? FindLocked(w->parent) : nullptr;
    if ((moved || sized) && wasVisible && parent) InvalidateLocked(parent, &old, true, false, wake);
    w->rect = newRect;
    // While minimised or maximised, the saved rectangle must survive, since it is the one from
    // before that state.
    if (!w->minimized && !w->maximized) w->normalRect = newRect;
    if (!(flags & SWP_NOZORDER)) ReorderLocked(w, insertAfter);
    // Both tests use the visibility from before the change, so at most one branch runs even when
    // the show and hide flags come together.
    if ((flags & SWP_SHOWWINDOW) && !wasVisible) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((flags & SWP_HIDEWINDOW) && wasVisible) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
      if (parent) InvalidateLocked(parent, &old, true, false, wake);
    }
    if ((w->style & WS_VISIBLE) && (moved || sized || shown || (flags & SWP_FRAMECHANGED))) {
      // Children share the top-level surface: a moved child paints again at
      // its new place; a resized top-level window gets a new surface.
      if (w->IsChild() || sized || shown) InvalidateLocked(w, nullptr, true, true, wake);
      if (parent) InvalidateLocked(parent, &newRect, true, false, wake);
    }
    // Decided here because the active window is read under the lock; the activation itself waits
    // until the lock is released.
    activate = isTop && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && InputLocked().active != hwnd &&
               !(w->exStyle & WS_EX_NOACTIVATE);
  }
  for (DWORD t : wake) win32::detail::WakeThread(t);
  if (isTop) {
    // A change that came from the display is not sent back to it.
    if (!fromDisplay && (moved || sized)) Display().Geometry(hwnd, newRect);
    if (sized) {
      SIZE minTrack{}, maxTrack{};
      TrackSizesOf(hwnd, minTrack, maxTrack);
      Display().SizeLimits(hwnd, minTrack, maxTrack);
    }
    if (shown || hidden) SyncDisplayVisibility(hwnd);
  }
  if (hidden) DeactivateIfActive(hwnd);
  if (activate) ActivateWindow(hwnd, WA_ACTIVE);
  WINDOWPOS done = wp;
  // The final message reports what really changed: a move to the same place with the same size
  // carries both flags.
  if (!moved) done.flags |= SWP_NOMOVE;
  if (!sized) done.flags |= SWP_NOSIZE;
  // Activation or hiding may have run code that destroyed the window, so its existence is checked
  // again.
  if (IsWindow(hwnd)) CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  return TRUE;
}

}  // namespace win32::ui

using namespace win32::ui;

namespace {

// A window's rectangle: on the screen, or in its client coordinates. The
// desktop's is the screen.
BOOL RectOf(HWND hwnd, LPRECT rc, bool onScreen) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hwnd == DesktopHandle()) {
    const SIZE s = Display().ScreenSize();
    *rc = RECT{0, 0, s.cx, s.cy};
    return TRUE;
  }
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return FALSE;
  // A 300 by 150 window with its origin at (200,100) gives {200,100,500,250} on the screen and
  // {0,0,300,150} in client coordinates.
  const POINT o = onScreen ? ScreenOriginLocked(w) : POINT{0, 0};
  *rc = RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
  return TRUE;
}

}  // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rc) { return RectOf(hwnd, rc, true); }

BOOL GetClientRect(HWND hwnd, LPRECT rc) { return RectOf(hwnd, rc, false); }

namespace {

bool OriginOf(HWND hwnd, POINT& o) {
  // A null handle stands for the screen here, which lets MapWindowPoints convert to or from screen
  // coordinates. Failure sets no error; the callers do.
  if (!hwnd || hwnd == DesktopHandle()) {
    o = POINT{0, 0};
    return true;
  }
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  if (!w) return false;
  o = ScreenOriginLocked(w);
  return true;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  POINT o{};
  // Null is refused before OriginOf, which would accept it as the screen.
  if (!pt || !hwnd || !OriginOf(hwnd, o)) {
    SetLastError(kErrorInvalidWindow);
    return FALSE;
  }
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  POINT o{};
  if (!pt || !hwnd || !OriginOf(hwnd, o)) {
    SetLastError(kErrorInvalidWindow);
    return FALSE;
  }
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{}, b{};
  if (!OriginOf(from, a) || !OriginOf(to, b)) {
    SetLastError(kErrorInvalidWindow);
    return 0;
  }
  // With origins (100,50) and (30,20) the offset is (70,30), so point (5,5) becomes (75,35).
  const int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // An offset of zero also returns 0, so the cleared error is what tells success from failure.
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Windows here have no frame, so the window rectangle is the client one.
BOOL AdjustWindowRectEx(LPRECT rc, DWORD, BOOL, DWORD) { return rc ? TRUE : FALSE; }
BOOL AdjustWindowRect(LPRECT rc, DWORD, BOOL) { return rc ? TRUE : FALSE; }

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ApplyWindowPos(hwnd, insertAfter, x, y, cx, cy, flags, false);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}
