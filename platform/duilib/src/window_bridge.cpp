/*
 * Thin wrappers over the Win32 window calls, chosen at compile time by whether win32/window.h can
 * be found. With it, the wrappers forward to the system and most of them test for a null window
 * first; without it, a second set with the same signatures does nothing and returns neutral
 * values. Callers therefore need no conditional code of their own. The tooltip functions share one
 * convention: the caller keeps the handle ShowTip returns and passes it to the later calls.
 */
#include "window_bridge.h"

#if __has_include("win32/window.h")
#include "win32/common_controls.h"
#include "win32/window.h"
#define DUILIB_HAS_WINDOWS 1
#else
#define DUILIB_HAS_WINDOWS 0
#endif

namespace DuiLib::bridge {

#if DUILIB_HAS_WINDOWS

bool HasWindows() { return true; }
void Invalidate(HWND hwnd, const RECT* rc) {
  if (hwnd) ::InvalidateRect(hwnd, rc, FALSE);
}
// With no callback given, each tick arrives at the window as a WM_TIMER message carrying this id.
bool StartTimer(HWND hwnd, UINT_PTR id, UINT elapse) { return hwnd && ::SetTimer(hwnd, id, elapse, nullptr) != 0; }
void StopTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd) ::KillTimer(hwnd, id);
}
bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return hwnd && ::PostMessage(hwnd, msg, wParam, lParam);
}
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return hwnd ? ::SendMessage(hwnd, msg, wParam, lParam) : 0;
}
void Capture(HWND hwnd) {
  if (hwnd) ::SetCapture(hwnd);
}
void Release() { ::ReleaseCapture(); }
void Focus(HWND hwnd) {
  if (hwnd) ::SetFocus(hwnd);
}
HWND Focused() { return ::GetFocus(); }
// The high bit means the key is down; the low bit is only the toggle state. A Caps Lock that is on
// but not held gives 0x0001, which masks to 0.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }
bool ClientRect(HWND hwnd, RECT* rc) { return hwnd && ::GetClientRect(hwnd, rc); }
void Resize(HWND hwnd, int cx, int cy) {
  // SWP_NOMOVE makes the two zeros for the position meaningless; cx and cy are the outer window
  // size, not the client size.
  if (hwnd) ::SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}
POINT ScreenToClientPoint(HWND hwnd, POINT pt) {
  if (hwnd) ::ScreenToClient(hwnd, &pt);
  return pt;
}
POINT ClientToScreenPoint(HWND hwnd, POINT pt) {
  if (hwnd) ::ClientToScreen(hwnd, &pt);
  return pt;
}
void ShowCursor(LPCWSTR idc) { ::SetCursor(::LoadCursor(nullptr, idc)); }
// A tracking request is used up once its message has been delivered, so it must be made again to
// get the next leave or hover.
void TrackLeave(HWND hwnd) {
  if (!hwnd) return;
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, hwnd, HOVER_DEFAULT};
  ::TrackMouseEvent(&tme);
}
namespace {
// The one tool of a kit tooltip, placed by the kit (tracking mode).
TOOLINFOW TipTool(HWND owner, const wchar_t* text) {
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = owner;
  // The owner window and this id together identify the tool, so adding, updating and activating
  // must all use the same pair.
  ti.uId = 1;
  ti.lpszText = const_cast<LPWSTR>(text);
  return ti;
}
}  // namespace
HWND ShowTip(HWND owner, HWND tip, const wchar_t* text, POINT screenAt) {
  if (!owner) return tip;
  TOOLINFOW ti = TipTool(owner, text);
  // The tool is added once, when the window is created; later calls only replace its text. In both
  // cases the position is sent before activation, so the tip appears at the right place.
  if (!tip) {
    tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                            0, owner, nullptr, nullptr, nullptr);
    if (!tip) return nullptr;
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  } else {
    ::SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  ::SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(screenAt.x, screenAt.y));
  ::SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  return tip;
}
void HideTip(HWND tip) {
  // A tip is owned by its paint window and is destroyed along with it, so a kept handle may
  // already be dead.
  if (tip && ::IsWindow(tip)) ::SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, 0);
}
void DestroyTip(HWND tip) {
  if (tip && ::IsWindow(tip)) ::DestroyWindow(tip);
}
bool PaintWindow(HWND hwnd, const std::function<void(HDC, const RECT&)>& paint) {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(hwnd, &ps);
  if (!dc) return false;
  // The DC is valid only during this call, since EndPaint releases it; the callback must not keep
  // it.
  paint(dc, ps.rcPaint);
  ::EndPaint(hwnd, &ps);
  return true;
}
bool PumpOne(const std::function<bool(MSG&)>& preTranslate) {
  MSG msg{};
  // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the loop.
  if (::GetMessage(&msg, nullptr, 0, 0) <= 0) return false;
  // A true result means the filter consumed the message, so it is neither translated nor
  // dispatched.
  if (!preTranslate(msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  return true;
}

#else

// From here on are the versions for a build without the window layer. They return what a null
// window would give: false, zero, null, or the point or tooltip handle that was passed in.
bool HasWindows() { return false; }
void Invalidate(HWND, const RECT*) {}
bool StartTimer(HWND, UINT_PTR, UINT) { return false; }
void StopTimer(HWND, UINT_PTR) {}
bool Post(HWND, UINT, WPARAM, LPARAM) { return false; }
LRESULT Send(HWND, UINT, WPARAM, LPARAM) { return 0; }
void Capture(HWND) {}
void Release() {}
void Focus(HWND) {}
HWND Focused() { return nullptr; }
bool KeyDown(int) { return false; }
bool ClientRect(HWND, RECT*) { return false; }
void Resize(HWND, int, int) {}
POINT ScreenToClientPoint(HWND, POINT pt) { return pt; }
POINT ClientToScreenPoint(HWND, POINT pt) { return pt; }
void ShowCursor(LPCWSTR) {}
void TrackLeave(HWND) {}
HWND ShowTip(HWND, HWND tip, const wchar_t*, POINT) { return tip; }
void HideTip(HWND) {}
void DestroyTip(HWND) {}
bool PaintWindow(HWND, const std::function<void(HDC, const RECT&)>&) { return false; }
bool PumpOne(const std::function<bool(MSG&)>&) { return false; }

#endif

}  // namespace DuiLib::bridge
