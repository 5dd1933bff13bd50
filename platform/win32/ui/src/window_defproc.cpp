// The default window procedure: the standard handling of the messages that
// windows pass on.
#include <algorithm>
#include <cstring>

#include "display_backend.h"
#include "win32/gdi.h"
#include "window_internal.h"

using namespace win32::ui;

namespace {

// Null for a top-level window, even an owned one, so messages handed upwards stop there. The lock
// is released on return, leaving callers free to send messages.
HWND ParentOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  return w && w->IsChild() ? w->parent : nullptr;
}

HWND RootOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = RootLocked(FindLocked(hwnd));
  return w ? w->handle : nullptr;
}

// The title is copied under the lock and passed to the display after it. Null text counts as
// empty, and the display is told only about top-level windows it shows.
void StoreText(HWND hwnd, LPCWSTR text) {
  bool top = false;
  std::wstring title;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    w->text = text ? text : L"";
    top = !w->IsChild() && w->shownOnDisplay;
    title = w->text;
  }
  if (top) Display().Title(hwnd, title);
}

// Returns 0 when the class has no brush, which tells the caller that nothing was erased.
LRESULT EraseBackground(HWND hwnd, HDC dc) {
  HBRUSH brush = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    brush = w->cls->background;
  }
  if (!brush) return 0;
  // A class may hold a small number instead of a brush handle: 6 means COLOR_WINDOW, which is 5,
  // plus one.
  const auto value = reinterpret_cast<ULONG_PTR>(brush);
  if (value <= 31) brush = GetSysColorBrush(static_cast<int>(value) - 1);  // COLOR_* + 1
  RECT rc{};
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, brush);
  return 1;
}

LRESULT SetCursorDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (HWND parent = ParentOf(hwnd)) {
    // The parent is asked first and can settle the cursor by returning nonzero. If it uses this
    // default too, it asks its own parent, so the outermost window decides first.
    if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  }
  // Hit codes can be negative, such as HTTRANSPARENT at -1, so the word is read as signed.
  const auto hit = static_cast<short>(LOWORD(lParam));
  if (hit == HTCLIENT) {
    HCURSOR c = nullptr;
    {
      std::lock_guard<std::mutex> lock(WindowLock());
      Window* w = FindLocked(hwnd);
      if (w) c = w->cls->cursor;
    }
    // Without a class cursor the current one is left alone.
    if (!c) return FALSE;
    SetCursor(c);
    return TRUE;
  }
  LPCWSTR shape = IDC_ARROW;
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    default: break;
  }
  SetCursor(LoadCursorW(nullptr, shape));
  return TRUE;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The name is stored during WM_NCCREATE, so WM_CREATE handlers can already read it. A
      // resource id is not a string and is skipped.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) StoreText(hwnd, cs->lpszName);
      return TRUE;
    }
    case WM_NCCALCSIZE:
      // Leaves the proposed rectangle unchanged, so the client area is the whole window.
      // WM_NCHITTEST agrees by answering HTCLIENT everywhere inside.
      return 0;
    case WM_NCHITTEST: {
      RECT rc{};
      if (!GetWindowRect(hwnd, &rc)) return HTNOWHERE;
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // Right and bottom are exclusive: a window from 0 to 100 is hit at 0 to 99.
      return (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCACTIVATE:
      return TRUE;
    case WM_SETTEXT:
      StoreText(hwnd, reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      // A zero size must stop here, since wParam - 1 below is unsigned and would wrap to a huge
      // count.
      if (!out || wParam == 0) return 0;
      std::lock_guard<std::mutex> lock(WindowLock());
      Window* w = FindLocked(hwnd);
      if (!w) return 0;
      // Leaves room for the terminator: with wParam 4, "Hello" is returned as "Hel" and the result
      // is 3.
      const size_t n = std::min<size_t>(wParam - 1, w->text.size());
      std::copy_n(w->text.c_str(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> lock(WindowLock());
      Window* w = FindLocked(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // BeginPaint clears the update region even though nothing is drawn; otherwise the window
      // would keep getting WM_PAINT.
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!wp) return 0;
      // WM_MOVE and WM_SIZE are derived here, so a procedure that handles WM_WINDOWPOSCHANGED
      // without passing it on does not get them from this message.
      if (!(wp->flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(wp->x, wp->y));
      if (!(wp->flags & SWP_NOSIZE)) {
        WPARAM kind = SIZE_RESTORED;
        if (IsIconic(hwnd)) kind = SIZE_MINIMIZED;
        else if (IsZoomed(hwnd)) kind = SIZE_MAXIMIZED;
        SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(wp->cx, wp->cy));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // The high word is set for a minimized window, which gets no focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND focus = GetFocus();
        // Focus already on the window or one of its descendants is kept.
        if (!focus || !(focus == hwnd || IsChild(hwnd, focus))) SetFocus(hwnd);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if (HWND parent = ParentOf(hwnd)) {
        // A nonzero answer from the parent wins, which lets it prevent activation by a click on a
        // child.
        if (LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      return SetCursorDefault(hwnd, wParam, lParam);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      // Unhandled wheel and context menu messages climb from parent to parent until one handles
      // them or the top-level window is reached.
      if (HWND parent = ParentOf(hwnd)) return SendMessageW(parent, msg, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Button messages carry client coordinates, WM_CONTEXTMENU screen coordinates.
      ClientToScreen(hwnd, &pt);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      // Dragging a top-level window by its caption: the display moves it.
      if (wParam == static_cast<WPARAM>(HTCAPTION) && !ParentOf(hwnd) && !IsZoomed(hwnd))
        Display().BeginMove(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 says Alt is down. The command goes to the root window, so Alt+F4 pressed in a child
      // closes the whole window.
      if (wParam == VK_F4 && (lParam & (1 << 29))) SendMessageW(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system and must be masked off: 0xF063 still means
      // SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE rather than straight to DestroyWindow, so the procedure can refuse
        // or ask first.
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETICON: {
      std::lock_guard<std::mutex> lock(WindowLock());
      Window* w = FindLocked(hwnd);
      if (!w) return 0;
      // Any wParam other than ICON_BIG selects the small icon. The previous icon is returned to
      // the caller, not destroyed.
      HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      std::lock_guard<std::mutex> lock(WindowLock());
      Window* w = FindLocked(hwnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      return 0;
  }
}
