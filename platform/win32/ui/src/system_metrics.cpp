// Screen size, work area, monitors, metrics and system colours.
#include "display_backend.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "window_internal.h"

using namespace win32::ui;

namespace {

// The address of a static serves as the handle: it is non-null and unique in the process, which is
// all that the comparison in GetMonitorInfoW needs. Nothing here reads through it.
HMONITOR ThePrimaryMonitor() {
  static int token = 0;
  return reinterpret_cast<HMONITOR>(&token);
}

}  // namespace

// There is one monitor, so the virtual screen equals the screen and starts at 0, 0. Sizes come
// from the display on each call and are not cached. An unknown index also gives 0, so a caller
// cannot tell it from a real zero.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return Display().ScreenSize().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return Display().ScreenSize().cy;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: {
      const RECT w = Display().WorkArea();
      return w.right - w.left;
    }
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED: {
      const RECT w = Display().WorkArea();
      return w.bottom - w.top;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE:
    case SM_CYSIZE: return 22;
    // MouseInput halves the double-click size, so the second click may lie up to 2 pixels away in
    // each direction.
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

// The null check comes before the switch, so an action fails without a buffer whatever it is. The
// buffer's type depends on the action: a RECT for the work area, a UINT for the others.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID data, UINT) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (action) {
    case SPI_GETWORKAREA:
      *static_cast<RECT*>(data) = Display().WorkArea();
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      *static_cast<UINT*>(data) = 3;
      return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      *static_cast<UINT*>(data) = 4;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      *static_cast<UINT*>(data) = 400;
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  if (flags == MONITOR_DEFAULTTONULL && hwnd && !IsWindow(hwnd)) return nullptr;
  return ThePrimaryMonitor();
}

// The right and bottom edges are outside: on a 1920 x 1080 screen x = 1919 is inside and x = 1920
// is not. Flags other than MONITOR_DEFAULTTONULL give the one monitor for points outside too.
HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  const SIZE s = Display().ScreenSize();
  const bool inside = pt.x >= 0 && pt.y >= 0 && pt.x < s.cx && pt.y < s.cy;
  return inside || flags != MONITOR_DEFAULTTONULL ? ThePrimaryMonitor() : nullptr;
}

// The centre stands for the rectangle: one from x = -100 to 300 is looked up at x = 100.
HMONITOR MonitorFromRect(LPCRECT rc, DWORD flags) {
  if (!rc) return flags == MONITOR_DEFAULTTONULL ? nullptr : ThePrimaryMonitor();
  return MonitorFromPoint(POINT{(rc->left + rc->right) / 2, (rc->top + rc->bottom) / 2}, flags);
}

// The caller must set cbSize first. A larger structure is accepted, but just the MONITORINFO
// fields are written.
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  if (monitor != ThePrimaryMonitor() || !info || info->cbSize < sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SIZE s = Display().ScreenSize();
  info->rcMonitor = RECT{0, 0, s.cx, s.cy};
  info->rcWork = Display().WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

// An index without an entry gets the button face grey, and GetSysColorBrush makes its brush from
// the same value.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT:
    case COLOR_BTNTEXT:
    case COLOR_CAPTIONTEXT:
    case COLOR_INFOTEXT:
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_BTNFACE:
    case COLOR_MENU:
    case COLOR_SCROLLBAR: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION: return RGB(191, 205, 219);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    default: return RGB(240, 240, 240);
  }
}

// Each brush is made on first request and then shared by all callers, who must not delete it: the
// slot would go on handing out the dead handle. A failed creation leaves the slot null and is
// tried again next time. An index outside 0 to 31 gives null.
HBRUSH GetSysColorBrush(int index) {
  static std::mutex m;
  static HBRUSH brushes[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  std::lock_guard<std::mutex> lock(m);
  if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));
  return brushes[index];
}
