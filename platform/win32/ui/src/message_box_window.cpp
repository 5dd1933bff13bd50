// The message box window: the text above a row of push buttons, centred on
// its owner (or the screen). It runs its own modal loop with the owner
// disabled; Enter takes the focused button, Esc cancels when the box can be
// cancelled.
#include "message_box_window.h"

#include <algorithm>
#include <vector>

#include "builtin_classes.h"
#include "dialog_palette.h"
#include "modal_loop.h"
#include "solid_fill.h"
#include "window_class_registry.h"
#include "window_user_data.h"
#include "win32/gdi.h"
#include "win32/message_box.h"

namespace win32::ui {

namespace {

// Measures the text, sizes and places a box around it, adds one button per possible answer and
// runs the box modally. The window procedure and the function that shows the box share one
// BoxState, which lives on that function's stack and reaches the window as its create parameter.
// Button commands, Enter, Esc and the close box all end in Finish, which records the answer and
// sets the flag the modal loop polls. The box is destroyed before RunModal returns, so the window
// does not outlive its state.
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kMargin = 16;

struct BoxState {
  std::wstring text;
  UINT type = 0;
  std::vector<int> buttons;
  int answer = 0;
  bool done = false;
  RECT textRect{};
};

const wchar_t* ButtonText(int id) {
  switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"Abort";
    case IDRETRY: return L"Retry";
    case IDIGNORE: return L"Ignore";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    case IDTRYAGAIN: return L"Try Again";
    case IDCONTINUE: return L"Continue";
    default: return L"";
  }
}

bool Has(const BoxState& s, int id) { return std::find(s.buttons.begin(), s.buttons.end(), id) != s.buttons.end(); }

// What Esc and the close box answer: Cancel when there is one, OK for a
// box with only OK, nothing otherwise.
int CancelAnswer(const BoxState& s) {
  if (Has(s, IDCANCEL)) return IDCANCEL;
  if (s.buttons.size() == 1) return s.buttons.front();
  return 0;
}

// The first answer wins and later ones are ignored. An answer of 0 means there is nothing to
// choose, so Esc in a Yes/No box leaves it open.
void Finish(BoxState& s, int answer) {
  if (!answer || s.done) return;
  s.answer = answer;
  s.done = true;
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoxState* s = UserDataOf<BoxState>(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      return KeepCreateParam(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Claims the background as erased, because WM_PAINT fills the whole client area itself;
      // erasing first would only cause flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc{};
      GetClientRect(hwnd, &rc);
      FillSolid(dc, rc, palette::kWindow);
      // The band is 26 + 24 = 50 pixels high, so the buttons sit in it with 12 pixels above and
      // below. It must match the height computed in ShowMessageBoxWindow.
      FillSolid(dc, RECT{0, rc.bottom - kButtonHeight - 2 * 12, rc.right, rc.bottom}, palette::kPanel);
      if (s) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, palette::kText);
        RECT t = s->textRect;
        DrawTextW(dc, s->text.c_str(), -1, &t, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_COMMAND:
      if (s) {
        int id = LOWORD(wParam);
        // Esc comes in as IDCANCEL even if the box has no such button. An OK box turns it into
        // IDOK; a Yes/No box gets 0, which the check at the end rejects.
        if (id == IDCANCEL && !Has(*s, IDCANCEL)) id = CancelAnswer(*s);
        if (id == IDOK && !Has(*s, IDOK)) {
          // Enter: the focused button, else the default one.
          const int focused = GetDlgCtrlID(GetFocus());
          // In a Yes/No box with the focus on No, Enter arrives as IDOK and becomes IDNO.
          id = Has(*s, focused) ? focused : win32::msgbox::DefaultButtonOf(s->type);
        }
        if (Has(*s, id)) Finish(*s, id);
      }
      return 0;
    case WM_CLOSE:
      if (s) Finish(*s, CancelAnswer(*s));
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

WNDCLASSEXW MessageBoxClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = BoxProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"MessageBoxWindow";
  return wc;
}

int ShowMessageBoxWindow(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  EnsureBuiltInClasses();
  BoxState state;
  state.text = text;
  state.type = type;
  state.buttons = win32::msgbox::ButtonsOf(type);

  // Lay the text out: up to 460 pixels wide, wrapped.
  RECT measure{0, 0, 460, 0};
  HDC screen = GetDC(nullptr);
  DrawTextW(screen, text.c_str(), -1, &measure, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  ReleaseDC(nullptr, screen);
  // Each button takes a slot of 96 pixels, 88 for itself and 8 for the gap.
  const int buttonsWidth = static_cast<int>(state.buttons.size()) * (kButtonWidth + 8);
  // The widest need decides: three buttons under a short text need 288 + 32 = 320 pixels, more
  // than the minimum of 280.
  const int width = std::max({280, static_cast<int>(measure.right) + 2 * kMargin, buttonsWidth + 2 * kMargin});
  const int textHeight = std::max<int>(20, measure.bottom);
  const int height = kMargin + textHeight + kMargin + kButtonHeight + 2 * 12;
  state.textRect = RECT{kMargin, kMargin, width - kMargin, kMargin + textHeight};

  const ModalPlace place = PlaceModal(owner, width, height);
  HWND box = CreateModalBox(place, L"MessageBoxWindow", caption, width, height, &state);
  // Without a window nobody can choose, so the caller gets the default answer.
  if (!box) return win32::msgbox::DefaultButtonOf(type);
  const int def = win32::msgbox::DefaultButtonOf(type);
  HWND defButton = nullptr;
  // The row is right-aligned, and adding 8 drops the gap after the last button. At a width of 320
  // with three buttons it starts at 24, the others follow at 120 and 216, and the last one ends at
  // 304, one margin from the edge.
  int bx = width - kMargin - buttonsWidth + 8;
  for (int id : state.buttons) {
    HWND b = CreateWindowExW(0, L"Button", ButtonText(id),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx,
                             height - 12 - kButtonHeight, kButtonWidth, kButtonHeight, box,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (id == def) defButton = b;
    bx += kButtonWidth + 8;
  }
  // WM_QUIT overrides whatever was chosen with the default. The same default is returned when the
  // box vanished before Finish recorded an answer.
  if (RunModal(place.root, box, defButton, [&] { return state.done; })) state.answer = def;
  return state.answer ? state.answer : def;
}

}  // namespace win32::ui
