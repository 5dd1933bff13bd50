/*
 * Registers a window class named "Edit" and implements its procedure: text, caret and selection
 * live in a CTextEditModel, and Paint draws them with GDI. WM_NCCREATE allocates the per-window
 * state, later messages find it through the window's extra bytes, and WM_NCDESTROY frees it.
 * Before a message is dispatched, the model's rules are refreshed from the window style. Edits by
 * key, clipboard or EM_REPLACESEL end in Changed, which repaints and tells the parent. Paint also
 * settles the horizontal scroll, which mouse hit-testing then reads. EnsureEditWindowClass has to
 * run before such a window is created.
 */
#include "duilib/edit_window_class.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <string>

#include "duilib/text_edit_model.h"
#include "win32/gdi.h"
#include "win32/input.h"
#include "win32/window.h"

namespace DuiLib {

namespace {

constexpr int kStateIndex = 0;  // the window's extra bytes hold its state

struct EditState {
  CTextEditModel model;
  // Borrowed from WM_SETFONT and not deleted here; null makes FontOf fall back to the stock GUI
  // font.
  HFONT font = nullptr;
  int marginLeft = 1;
  int marginRight = 1;
  // Pixels of text hidden to the left of the margin; Paint recomputes it from the caret.
  int scrollX = 0;
  bool modified = false;
  bool focused = false;
  bool selecting = false;
  // Zero shows the text itself. Any other value is drawn in place of each character and also turns
  // off copy and cut.
  wchar_t passwordChar = 0;
};

// Null until WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it; EditProc
// leaves such messages to DefWindowProcW.
EditState* StateOf(HWND hwnd) { return reinterpret_cast<EditState*>(::GetWindowLongPtrW(hwnd, kStateIndex)); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)); }

// The window style is the source of truth for these three rules. EM_SETREADONLY, for one, only
// flips the style bit, and the model learns of it here on the next message.
void SyncRules(HWND hwnd, EditState* st) {
  DWORD style = StyleOf(hwnd);
  st->model.SetNumberOnly((style & ES_NUMBER) != 0);
  st->model.SetReadOnly((style & ES_READONLY) != 0);
  st->model.SetMultiLine((style & ES_MULTILINE) != 0);
}

// SendMessageW runs the parent's handler before it returns, so callers finish updating the state
// first; a handler that asks for the text then gets the new one.
void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = ::GetParent(hwnd);
  if (!parent) return;
  ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// Call this only after the model has changed. WM_SETTEXT does not come through here, because it
// clears the modified flag instead of setting it.
void Changed(HWND hwnd, EditState* st) {
  st->modified = true;
  ::InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

// The mask is as long as the text, so caret and selection indices from the model fit either
// string.
std::wstring Shown(const EditState* st) {
  if (st->passwordChar) return std::wstring(st->model.Text().size(), st->passwordChar);
  return st->model.Text();
}

HFONT FontOf(const EditState* st) {
  return st->font ? st->font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

// Measures the first n characters as one run. An n beyond the end is clamped to the text's length.
int TextWidth(HDC dc, const std::wstring& text, size_t n) {
  if (n == 0) return 0;
  SIZE sz{0, 0};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(std::min(n, text.size())), &sz);
  return sz.cx;
}

// A measuring DC with the edit's font selected (released by the caller).
HDC MeasureDc(HWND hwnd, const EditState* st, HGDIOBJ* old) {
  HDC dc = ::GetDC(hwnd);
  *old = ::SelectObject(dc, FontOf(st));
  return dc;
}

void ReleaseMeasureDc(HWND hwnd, HDC dc, HGDIOBJ old) {
  ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
}

int PositionFromX(HWND hwnd, EditState* st, int x) {
  HGDIOBJ old;
  HDC dc = MeasureDc(hwnd, st, &old);
  std::wstring shown = Shown(st);
  int target = x - st->marginLeft + st->scrollX;
  int best = 0, bestDist = std::abs(target);
  // Finds the character boundary nearest to target by measuring ever longer prefixes. With prefix
  // widths 8 and 16 and a target of 11, the distances are 3 and 5, so the result is 1; a tie keeps
  // the left boundary.
  for (size_t i = 1; i <= shown.size(); ++i) {
    int w = TextWidth(dc, shown, i);
    if (std::abs(w - target) < bestDist) {
      best = static_cast<int>(i);
      bestDist = std::abs(w - target);
    }
    // Longer prefixes only lie further to the right, so nothing after this one can be nearer.
    if (w > target) break;
  }
  ReleaseMeasureDc(hwnd, dc, old);
  return best;
}

void Paint(HWND hwnd, EditState* st) {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  bool readOnly = (StyleOf(hwnd) & ES_READONLY) != 0;
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkColor(dc, RGB(255, 255, 255));
  HWND parent = ::GetParent(hwnd);
  HBRUSH brush = nullptr;
  // The parent may return a background brush and set another text colour on the DC, as for a
  // native control. The black and white set above are only defaults, and a null brush becomes
  // white.
  if (parent)
    brush = reinterpret_cast<HBRUSH>(::SendMessageW(parent, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                    reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  ::FillRect(dc, &client, brush);
  ::SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = ::SelectObject(dc, FontOf(st));
  std::wstring shown = Shown(st);
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  int width = client.right - client.left - st->marginLeft - st->marginRight;
  int caretX = TextWidth(dc, shown, static_cast<size_t>(st->model.Caret()));
  int textWidth = TextWidth(dc, shown, shown.size());
  DWORD style = StyleOf(hwnd);
  int alignOffset = 0;
  // Alignment counts only while the text fits; longer text is scrolled to keep the caret in view.
  if (textWidth < width) {
    if (style & ES_CENTER)
      alignOffset = (width - textWidth) / 2;
    else if (style & ES_RIGHT)
      alignOffset = width - textWidth;
    st->scrollX = 0;
  } else {
    // The extra pixel leaves room for the caret line. With width 100, text and caret at 150 and no
    // scroll, scrollX becomes 51 and the caret lands on pixel 99; if the caret then moves to 20,
    // scrollX becomes 20.
    if (caretX - st->scrollX > width - 1) st->scrollX = caretX - width + 1;
    if (caretX - st->scrollX < 0) st->scrollX = caretX;
    // After text has been deleted, this pulls the scroll back so that no needless gap stays at the
    // right.
    st->scrollX = std::clamp(st->scrollX, 0, std::max(0, textWidth - width + 1));
  }
  int x0 = client.left + st->marginLeft + alignOffset - st->scrollX;
  int top = client.top + std::max<LONG>(0, (client.bottom - client.top - tm.tmHeight) / 2);
  // Read back only now, because the parent may have changed it while answering WM_CTLCOLOR. The
  // clip set next keeps scrolled text out of the margins.
  COLORREF textColor = ::GetTextColor(dc);
  ::IntersectClipRect(dc, client.left + st->marginLeft, client.top, client.right - st->marginRight, client.bottom);
  // The band goes under the text, which is drawn afterwards in transparent mode so as not to cover
  // it.
  if (st->focused && st->model.HasSelection()) {
    int s = TextWidth(dc, shown, static_cast<size_t>(st->model.SelStart()));
    int e = TextWidth(dc, shown, static_cast<size_t>(st->model.SelEnd()));
    HBRUSH sel = ::CreateSolidBrush(RGB(0x00, 0x78, 0xD7));
    RECT r{x0 + s, top, x0 + e, top + tm.tmHeight};
    ::FillRect(dc, &r, sel);
    ::DeleteObject(sel);
  }
  ::SetTextColor(dc, textColor);
  ::TextOutW(dc, x0, top, shown.c_str(), static_cast<int>(shown.size()));
  // The caret is a plain line drawn with the text, so moving it takes a repaint.
  if (st->focused) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, textColor);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x0 + caretX, top, nullptr);
    ::LineTo(dc, x0 + caretX, top + tm.tmHeight);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
  }
  ::SelectObject(dc, oldFont);
  ::EndPaint(hwnd, &ps);
}

// The high bit tells whether the key is held down; the low bit is only its toggle state.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
    auto* st = new EditState();
    ::SetWindowLongPtrW(hwnd, kStateIndex, reinterpret_cast<LONG_PTR>(st));
    // A password window starts with a mask; EM_SETPASSWORDCHAR can change or remove it later.
    if (cs->style & static_cast<LONG>(ES_PASSWORD)) st->passwordChar = L'*';
    st->model.SetText(cs->lpszName ? cs->lpszName : L"");
    st->model.SetSel(0, 0);
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  EditState* st = StateOf(hwnd);
  if (!st) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  // The slot is cleared before the delete, so that a message arriving later finds null and not a
  // dangling pointer.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, kStateIndex, 0);
    delete st;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  SyncRules(hwnd, st);
  switch (msg) {
    case WM_SETTEXT: {
      std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      // Compared before the model is overwritten. Setting the same text again therefore still
      // resets caret, scroll and modified flag but sends no EN_CHANGE.
      bool differs = text != st->model.Text();
      st->model.SetText(text);
      st->model.SetSel(0, 0);
      st->scrollX = 0;
      st->modified = false;
      ::DefWindowProcW(hwnd, msg, wParam, lParam);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      if (differs && !(StyleOf(hwnd) & ES_MULTILINE)) NotifyParent(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminator too: a buffer of 5 receives "hell" from "hello" plus the
      // null, and the result is 4.
      size_t n = std::min(st->model.Text().size(), static_cast<size_t>(wParam) - 1);
      std::copy_n(st->model.Text().c_str(), n, out);
      out[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(st->model.Text().size());
    case WM_SETFONT:
      st->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(st->font);
    // A multi-line edit claims all keys, so that a dialog does not take Enter and Tab for itself.
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL |
             ((StyleOf(hwnd) & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return TRUE;
      }
      break;
    case WM_SETFOCUS:
      st->focused = true;
      ::InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      st->focused = false;
      // Ends a drag that is under way, so later mouse moves no longer extend the selection.
      st->selecting = false;
      ::InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    // Reports the background as erased, since Paint fills the whole client area itself; erasing
    // first would only cause flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd, st);
      return 0;
    case WM_CHAR: {
      wchar_t ch = static_cast<wchar_t>(wParam);
      bool changed = false;
      // Ctrl with a letter arrives as that letter's place in the alphabet, so Ctrl+V, the 22nd, is
      // 0x16.
      switch (ch) {
        case 0x08:
          changed = st->model.Backspace();
          break;
        case 0x01:
          st->model.SelectAll();
          break;
        case 0x03:
          if (!st->passwordChar) st->model.Copy();
          break;
        case 0x16:
          changed = st->model.Paste();
          break;
        case 0x18:
          if (!st->passwordChar) changed = st->model.Cut();
          break;
        default:
          // Enter and Tab are text only in a multi-line edit; other control codes not handled
          // above are dropped.
          if (ch >= 0x20 || ((ch == L'\r' || ch == L'\t') && (StyleOf(hwnd) & ES_MULTILINE))) {
            wchar_t c = ch;
            if (StyleOf(hwnd) & ES_UPPERCASE) c = static_cast<wchar_t>(std::towupper(c));
            if (StyleOf(hwnd) & ES_LOWERCASE) c = static_cast<wchar_t>(std::towlower(c));
            changed = st->model.Type(c);
          }
          break;
      }
      // Without a change of text the selection may still have moved, as after select all, so a
      // repaint is needed but no notification.
      if (changed)
        Changed(hwnd, st);
      else
        ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
      switch (wParam) {
        case VK_LEFT:
          st->model.MoveLeft(shift, ctrl);
          break;
        case VK_RIGHT:
          st->model.MoveRight(shift, ctrl);
          break;
        case VK_HOME:
          st->model.MoveHome(shift);
          break;
        case VK_END:
          st->model.MoveEnd(shift);
          break;
        case VK_UP:
          if (!(StyleOf(hwnd) & ES_MULTILINE)) return 0;
          st->model.MoveUp(shift);
          break;
        case VK_DOWN:
          if (!(StyleOf(hwnd) & ES_MULTILINE)) return 0;
          st->model.MoveDown(shift);
          break;
        case VK_DELETE:
          // Changed already repaints, so this path returns early; when nothing was deleted, the
          // common repaint below runs.
          if (st->model.Delete()) {
            Changed(hwnd, st);
            return 0;
          }
          break;
        default:
          return ::DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Focus comes first; the capture then keeps mouse moves coming while the drag is outside the
      // window.
      if (::GetFocus() != hwnd) ::SetFocus(hwnd);
      ::SetCapture(hwnd);
      st->selecting = true;
      st->model.SetCaret(PositionFromX(hwnd, st, GET_X_LPARAM(lParam)), (wParam & MK_SHIFT) != 0);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (st->selecting) {
        st->model.SetCaret(PositionFromX(hwnd, st, GET_X_LPARAM(lParam)), true);
        ::InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (st->selecting) ::ReleaseCapture();
      st->selecting = false;
      return 0;
    case WM_LBUTTONDBLCLK:
      st->model.SelectAll();
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_CUT:
      if (!st->passwordChar && st->model.Cut()) Changed(hwnd, st);
      return 0;
    case WM_COPY:
      if (!st->passwordChar) st->model.Copy();
      return 0;
    case WM_PASTE:
      if (st->model.Paste()) Changed(hwnd, st);
      return 0;
    case WM_CLEAR:
      // Unlike the Delete key, WM_CLEAR must do nothing when there is no selection.
      if (st->model.HasSelection() && st->model.Delete()) Changed(hwnd, st);
      return 0;
    // No undo history is kept, so EM_CANUNDO answers FALSE like the undo requests themselves.
    case WM_UNDO:
    case EM_UNDO:
    case EM_CANUNDO:
      return FALSE;
    case EM_EMPTYUNDOBUFFER:
      return 0;
    case EM_GETSEL: {
      DWORD s = static_cast<DWORD>(st->model.SelStart()), e = static_cast<DWORD>(st->model.SelEnd());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = e;
      // The result has only 16 bits for each end, so larger positions are capped at 65535; the
      // optional pointers receive the full values.
      return MAKELRESULT(std::min<DWORD>(s, 0xFFFF), std::min<DWORD>(e, 0xFFFF));
    }
    case EM_SETSEL:
      // Going through INT_PTR keeps a -1 negative, so the model sees it as such.
      st->model.SetSel(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_REPLACESEL:
      st->model.ReplaceSel(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      Changed(hwnd, st);
      return 0;
    case EM_LIMITTEXT:
      st->model.SetLimit(static_cast<unsigned>(wParam));
      return 0;
    case EM_GETLIMITTEXT:
      // A model limit of 0 stands for no limit and is reported as a very large number.
      return st->model.Limit() ? static_cast<LRESULT>(st->model.Limit()) : 0x7FFFFFFE;
    case EM_SETREADONLY: {
      LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
      // The style bit also decides which WM_CTLCOLOR message Paint sends, hence the repaint.
      style = wParam ? (style | static_cast<LONG>(ES_READONLY)) : (style & ~static_cast<LONG>(ES_READONLY));
      ::SetWindowLongW(hwnd, GWL_STYLE, style);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      st->passwordChar = static_cast<wchar_t>(wParam);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return st->passwordChar;
    case EM_SETMARGINS:
      // Each margin changes only if its flag is set in wParam; EC_USEFONTINFO falls back to the 1
      // pixel default.
      if (wParam & EC_LEFTMARGIN) st->marginLeft = LOWORD(lParam) == EC_USEFONTINFO ? 1 : LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) st->marginRight = HIWORD(lParam) == EC_USEFONTINFO ? 1 : HIWORD(lParam);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_GETMARGINS:
      return MAKELRESULT(st->marginLeft, st->marginRight);
    case EM_GETMODIFY:
      return st->modified;
    case EM_SETMODIFY:
      st->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT: {
      const std::wstring& t = st->model.Text();
      // Counts line breaks plus one, so empty text has one line and "a\nb" has two.
      return 1 + std::count(t.begin(), t.end(), L'\n');
    }
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void EnsureEditWindowClass() {
  static std::once_flag once;
  // Repeated or concurrent calls register the class only once.
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK, and with it select all, arrive.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &EditProc;
    // Reserves room for the EditState pointer that EditProc keeps at kStateIndex.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = L"Edit";
    ::RegisterClassExW(&wc);
  });
}

}  // namespace DuiLib
