// The tooltip control: a list of tools with their texts, shown as a small
// popup in tracking mode (TTM_TRACKACTIVATE) at the tracking position or
// next to the cursor. It never takes the activation or the mouse.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "builtin_classes.h"
#include "solid_fill.h"
#include "win32/common_controls.h"
#include "win32/gdi.h"
#include "window_user_data.h"

namespace win32::ui {

namespace {

// A tool is identified by its hwnd and id together; Find compares both. The text is a copy, so the
// caller's buffer need not outlive the message.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  std::wstring text;
  LPARAM lParam = 0;
};

// The state of one tooltip window, allocated in WM_NCCREATE, reached through GWLP_USERDATA and
// deleted in WM_NCDESTROY.
struct TipState {
  std::vector<Tool> tools;
  // Zero or less means no limit: the text stays on one line. A positive value is the width at
  // which it wraps.
  int maxWidth = -1;
  bool active = true;
  bool tracking = false;
  // An index into tools, -1 for none. Erasing a tool shifts the later ones, so TTM_DELTOOLW has to
  // correct it.
  int trackTool = -1;
  // False until the first TTM_TRACKPOSITION; until then Place puts the tip by the cursor.
  bool havePosition = false;
  POINT position{};
};

// The pointer may be null, the callback marker or a resource id in disguise, and none of these can
// be read as a string, so they are ruled out before wcsnlen. Text beyond 4096 characters is cut
// off.
std::wstring TextOf(const TOOLINFOW* ti) {
  if (!ti->lpszText || ti->lpszText == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(ti->lpszText)) return L"";
  return std::wstring(ti->lpszText, wcsnlen(ti->lpszText, 4096));
}

int Find(const TipState& s, const TOOLINFOW* ti) {
  if (!ti) return -1;
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == ti->hwnd && s.tools[i].id == ti->uId) return static_cast<int>(i);
  return -1;
}

// Accepts the shorter structure that ends before lParam. Fields up to lpszText may then be read;
// lParam needs its own size check, as in TTM_ADDTOOLW.
bool ValidInfo(LPARAM lParam) {
  const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
  return ti && ti->cbSize >= offsetof(TOOLINFOW, lParam);
}

// Sizes the tip to its text and shows it at the tracking position.
void Place(HWND hwnd, TipState& s) {
  if (!s.tracking || !s.active || s.trackTool < 0 || s.trackTool >= static_cast<int>(s.tools.size())) {
    ShowWindow(hwnd, SW_HIDE);
    return;
  }
  const std::wstring& text = s.tools[static_cast<size_t>(s.trackTool)].text;
  // DT_CALCRECT draws nothing and changes r to the extent of the text. Without a width limit, 2000
  // is just a roomy start for the single line.
  RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 2000, 0};
  HDC screen = GetDC(nullptr);
  DrawTextW(screen, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  ReleaseDC(nullptr, screen);
  POINT at = s.position;
  // With the cursor at (300, 200) the tip goes to (300, 220), below the pointer instead of under
  // it.
  if (!s.havePosition) {
    GetCursorPos(&at);
    at.y += 20;
  }
  // The extra 12 and 8 are the margins WM_PAINT leaves: 6 on the left and right, 4 above and
  // below. Text of 100 by 16 gives a window of 112 by 24. Change both places together.
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, r.right + 12, r.bottom + 8, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The text may have changed while the size stayed the same, so a repaint is asked for
  // explicitly.
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The first switch handles messages that work without a TipState; the tooltip messages in the
// second one need it and are reached only when it exists.
LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TipState* s = UserDataOf<TipState>(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TipState));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete s;
      // Clearing the slot sends later messages down the path without state instead of to the
      // deleted object.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      // Reports the background as done, because WM_PAINT fills the whole client area itself.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc{};
      GetClientRect(hwnd, &rc);
      FillSolid(dc, rc, GetSysColor(COLOR_INFOBK));
      FrameSolid(dc, rc, RGB(118, 118, 118));
      if (s && s->trackTool >= 0 && s->trackTool < static_cast<int>(s->tools.size())) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        RECT t{6, 4, rc.right - 6, rc.bottom - 4};
        // The wrapping flags must match those in Place, or the text would break differently from
        // how it was measured.
        DrawTextW(dc, s->tools[static_cast<size_t>(s->trackTool)].text.c_str(), -1, &t,
                  DT_NOPREFIX | (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
  switch (msg) {
    case TTM_ADDTOOLW: {
      if (!ValidInfo(lParam)) return FALSE;
      Tool t{ti->uFlags, ti->hwnd, ti->uId, ti->rect, TextOf(ti), ti->cbSize >= sizeof(TOOLINFOW) ? ti->lParam : 0};
      // Adding a known tool replaces it in place, which keeps its index and so trackTool valid.
      const int at = Find(*s, ti);
      if (at >= 0)
        s->tools[static_cast<size_t>(at)] = t;
      else
        s->tools.push_back(t);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const int at = ValidInfo(lParam) ? Find(*s, ti) : -1;
      if (at >= 0) {
        s->tools.erase(s->tools.begin() + at);
        if (s->trackTool == at) {
          s->trackTool = -1;
          s->tracking = false;
          ShowWindow(hwnd, SW_HIDE);
        } else if (s->trackTool > at) {
          // The tracked tool moved down one place: with trackTool 3 and tool 1 deleted, it is now
          // at 2.
          --s->trackTool;
        }
      }
      return 0;
    }
    case TTM_SETTOOLINFOW:
    case TTM_UPDATETIPTEXTW:
    case TTM_NEWTOOLRECTW: {
      const int at = ValidInfo(lParam) ? Find(*s, ti) : -1;
      if (at < 0) return 0;
      Tool& t = s->tools[static_cast<size_t>(at)];
      // The three messages differ only in what they store: TTM_UPDATETIPTEXTW the text,
      // TTM_NEWTOOLRECTW the rectangle, TTM_SETTOOLINFOW both and the flags.
      if (msg != TTM_NEWTOOLRECTW) t.text = TextOf(ti);
      if (msg == TTM_SETTOOLINFOW) t.flags = ti->uFlags;
      if (msg != TTM_UPDATETIPTEXTW) t.rect = ti->rect;
      if (s->tracking && s->trackTool == at) Place(hwnd, *s);
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      auto* out = reinterpret_cast<TOOLINFOW*>(lParam);
      const int at = ValidInfo(lParam) ? Find(*s, out) : -1;
      if (at < 0) return FALSE;
      const Tool& t = s->tools[static_cast<size_t>(at)];
      out->uFlags = t.flags;
      out->rect = t.rect;
      if (out->lpszText && out->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(out->lpszText)) {
        const size_t n = std::min<size_t>(t.text.size(), 79);  // the documented 80-character buffer
        std::memcpy(out->lpszText, t.text.c_str(), n * sizeof(wchar_t));
        out->lpszText[n] = 0;
      }
      return TRUE;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s->tools.size());
    case TTM_SETMAXTIPWIDTH: {
      const int old = s->maxWidth;
      s->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->maxWidth;
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      if (!s->active) ShowWindow(hwnd, SW_HIDE);
      return 0;
    case TTM_TRACKACTIVATE:
      // Only starting needs a valid tool, and an unknown one leaves the current tip as it was.
      // Stopping ignores lParam, and Place then hides the window.
      if (wParam) {
        const int at = ValidInfo(lParam) ? Find(*s, ti) : -1;
        if (at < 0) return 0;
        s->trackTool = at;
        s->tracking = true;
      } else {
        s->tracking = false;
      }
      Place(hwnd, *s);
      return 0;
    case TTM_TRACKPOSITION:
      // The macros sign-extend, so negative screen coordinates, left of or above the primary
      // monitor, survive.
      s->position = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      s->havePosition = true;
      if (s->tracking) Place(hwnd, *s);
      return 0;
    case TTM_POP:
      // Tracking stays on, so the next TTM_TRACKPOSITION shows the tip again.
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    case TTM_UPDATE:
      if (s->tracking) Place(hwnd, *s);
      return 0;
    case TTM_RELAYEVENT:
    case TTM_SETDELAYTIME:
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

WNDCLASSEXW TooltipClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = TooltipProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"tooltips_class32";
  return wc;
}

}  // namespace win32::ui
