// The path prompt: the window itself is the text line (it takes the
// characters typed while it has the focus), with OK and Cancel below.
#include "path_prompt_window.h"

#include "builtin_classes.h"
#include "dialog_palette.h"
#include "modal_loop.h"
#include "solid_fill.h"
#include "win32/clipboard.h"
#include "win32/gdi.h"
#include "window_class_registry.h"
#include "window_user_data.h"

namespace win32::ui {

namespace {

// Asks for a path in a small modal window that does its own text editing. PromptForPath creates
// the window and its two buttons and runs it modally; the window procedure adds typed or pasted
// characters to the shared PromptState and repaints the entry. OK, Cancel or closing sets the done
// flag that ends the loop, and the ok flag then decides whether the text is handed back. The state
// lives on PromptForPath's stack, and RunModal destroys the window before returning.
constexpr int kWidth = 520;
constexpr int kHeight = 130;
const RECT kEntry{16, 40, kWidth - 16, 66};

struct PromptState {
  std::wstring label;
  std::wstring text;
  bool done = false;
  bool ok = false;
};

// Appends the clipboard's text at the end, as there is no caret position to insert at. The handle
// still belongs to the clipboard, so it is unlocked but not freed.
void Paste(HWND hwnd, PromptState& s) {
  if (!OpenClipboard(hwnd)) return;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      // Reads up to the terminating null and leaves out control characters, so line breaks and
      // tabs cannot get into the single-line entry.
      for (const wchar_t* c = p; *c; ++c)
        if (*c >= 0x20) s.text += *c;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
}

LRESULT PromptProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PromptState* s = UserDataOf<PromptState>(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      return KeepCreateParam(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc{};
      GetClientRect(hwnd, &rc);
      FillSolid(dc, rc, palette::kWindow);
      FillSolid(dc, kEntry, palette::kField);
      FrameSolid(dc, kEntry, GetFocus() == hwnd ? palette::kAccent : palette::kFrame);
      if (s) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, palette::kText);
        RECT l{16, 14, kWidth - 16, 36};
        DrawTextW(dc, s->label.c_str(), -1, &l, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        RECT t{kEntry.left + 4, kEntry.top, kEntry.right - 4, kEntry.bottom};
        // The caret is just a bar drawn after the text while the window has the focus. This is why
        // gaining or losing the focus invalidates the entry.
        const std::wstring shown = s->text + (GetFocus() == hwnd ? L"|" : L"");
        DrawTextW(dc, shown.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_GETDLGCODE:
      // Asks dialog handling to leave typed characters to this window, which receives them as
      // WM_CHAR.
      return DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, &kEntry, FALSE);
      return 0;
    case WM_CHAR:
      if (!s) return 0;
      // Backspace on an empty text does nothing. Other control characters fall through all
      // branches and are dropped, and typing adds nothing once the text has 32767 characters.
      if (wParam == L'\b') {
        if (!s->text.empty()) s->text.pop_back();
      } else if (wParam == 0x16) {  // Ctrl+V
        Paste(hwnd, *s);
      } else if (wParam >= 0x20 && s->text.size() < 32767) {
        s->text += static_cast<wchar_t>(wParam);
      }
      InvalidateRect(hwnd, &kEntry, FALSE);
      return 0;
    case WM_COMMAND:
      if (s && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // OK with an empty text closes the prompt just as Cancel does, so a successful result is
        // never empty.
        s->ok = LOWORD(wParam) == IDOK && !s->text.empty();
        s->done = true;
      }
      return 0;
    case WM_CLOSE:
      if (s) s->done = true;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

ATOM RegisterPrompt() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PromptProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.lpszClassName = L"PathPromptWindow";
  return RegisterBuiltInClass(wc);
}

}  // namespace

bool PromptForPath(HWND owner, const std::wstring& caption, const std::wstring& label, const std::wstring& initial,
                   std::wstring& result) {
  EnsureBuiltInClasses();
  // The static makes registration happen once, on the first prompt, even if several threads get
  // here together. It has to come before CreateModalBox, which names the class.
  static const ATOM atom = RegisterPrompt();
  (void)atom;
  // Only the label and the text are given; done and ok keep their initial false, so a window that
  // simply disappears counts as cancelled.
  PromptState state{label, initial};
  const ModalPlace place = PlaceModal(owner, kWidth, kHeight);
  HWND box = CreateModalBox(place, L"PathPromptWindow", caption, kWidth, kHeight, &state);
  if (!box) return false;
  CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - 208,
                  kHeight - 44, 90, 28, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  CreateWindowExW(0, L"Button", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, kWidth - 106, kHeight - 44, 90, 28, box,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
  // The box itself takes the focus because it is the text line. If WM_QUIT ended the loop, the
  // text is discarded even if OK had been chosen.
  if (RunModal(place.root, box, box, [&] { return state.done; })) state.ok = false;
  // The caller's string is written only on success and keeps its old value otherwise.
  if (state.ok) result = state.text;
  return state.ok;
}

}  // namespace win32::ui
