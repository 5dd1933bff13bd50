// The built-in push button: a flat face with its centred text; a click (or
// Space) sends WM_COMMAND BN_CLICKED to the parent.
#include "builtin_classes.h"
#include "dialog_palette.h"
#include "solid_fill.h"
#include "win32/gdi.h"

namespace win32::ui {

namespace {

// Extra window bytes: whether the button is held down.
constexpr int kPressedIndex = 0;

// The pressed flag lives in the window's extra bytes, so the one procedure serves many buttons
// without state of its own.
bool Pressed(HWND hwnd) { return GetWindowLongPtrW(hwnd, kPressedIndex) != 0; }
void SetPressed(HWND hwnd, bool pressed) {
  SetWindowLongPtrW(hwnd, kPressedIndex, pressed ? 1 : 0);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// SendMessageW returns only after the parent has handled the click, and the parent may destroy the
// button meanwhile. Callers therefore do nothing with hwnd after this.
void Click(HWND hwnd) {
  const HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  const bool isDefault = (GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
  const bool focused = GetFocus() == hwnd;
  FillSolid(dc, rc, Pressed(hwnd) ? palette::kPressed : palette::kField);
  FrameSolid(dc, rc, isDefault || focused ? palette::kAccent : palette::kFrame);
  // Holds 255 characters and the terminator; a longer caption is drawn cut off.
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, palette::kText);
  DrawTextW(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(hwnd, &ps);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second press of a fast pair arrives as this message. Treating it as a
    // plain press makes two quick clicks count as two.
    case WM_LBUTTONDBLCLK:
      // Capture brings the release here even when the pointer has left the button.
      SetCapture(hwnd);
      SetFocus(hwnd);
      SetPressed(hwnd, true);
      return 0;
    case WM_LBUTTONUP: {
      // Read before the capture goes: ReleaseCapture sends WM_CAPTURECHANGED, which clears the
      // flag.
      const bool wasPressed = Pressed(hwnd);
      if (GetCapture() == hwnd) ReleaseCapture();
      SetPressed(hwnd, false);
      RECT rc{};
      GetClientRect(hwnd, &rc);
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // Under capture the coordinates can be negative or past the edge; letting go there cancels
      // the click.
      if (wasPressed && x >= 0 && y >= 0 && x < rc.right && y < rc.bottom) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture taken away by another window ends the press without a click.
      if (Pressed(hwnd)) SetPressed(hwnd, false);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) Click(hwnd);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON |
             ((GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_DEFPUSHBUTTON) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

WNDCLASSEXW ButtonClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ButtonProc;
  // Room for the one value at kPressedIndex.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"Button";
  return wc;
}

}  // namespace win32::ui
