// IsDialogMessage: the keyboard interface of dialogs. The focus window says
// through WM_GETDLGCODE which keys it handles itself; Tab, the arrows, Enter,
// Esc and characters that it does not want are the dialog's.
#include <algorithm>

#include "window_internal.h"

using namespace win32::ui;

namespace {

std::vector<HWND> TabStops(HWND dialog) {
  std::vector<HWND> out;
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* d = FindLocked(dialog);
  if (!d) return out;
  for (HWND c : d->children) {
    Window* w = FindLocked(c);
    if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) out.push_back(c);
  }
  return out;
}

void MoveFocus(HWND dialog, HWND focus, bool backwards) {
  const std::vector<HWND> stops = TabStops(dialog);
  if (stops.empty()) return;
  HWND from = focus;
  // The tab stop that holds the focus (the focus may be inside it).
  auto it = std::find_if(stops.begin(), stops.end(), [&](HWND s) { return s == from || IsChild(s, from); });
  size_t i = 0;
  if (it == stops.end()) {
    i = backwards ? stops.size() - 1 : 0;
  } else {
    const size_t cur = static_cast<size_t>(it - stops.begin());
    i = backwards ? (cur + stops.size() - 1) % stops.size() : (cur + 1) % stops.size();
  }
  SetFocus(stops[i]);
}

void Deliver(LPMSG msg) {
  TranslateMessage(msg);
  DispatchMessageW(msg);
}

}  // namespace

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (!msg->hwnd || !IsSelfOrDescendantLocked(dialog, msg->hwnd)) return FALSE;
  }
  const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
  if (code & DLGC_WANTMESSAGE) {
    Deliver(msg);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        MoveFocus(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
        return TRUE;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (code & DLGC_WANTARROWS) break;
        return TRUE;
      case VK_RETURN:
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
      case VK_ESCAPE:
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
      default:
        break;
    }
  }
  if (msg->message == WM_CHAR && !(code & DLGC_WANTCHARS)) return TRUE;  // no mnemonics here
  Deliver(msg);
  return TRUE;
}
