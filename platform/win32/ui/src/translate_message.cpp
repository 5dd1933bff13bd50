// TranslateMessage: the characters a key press types, from the display's
// keyboard layout when it told us, else from the key code with the US layout
// and the Shift, Caps Lock and Ctrl states.
#include "thread_ui.h"
#include "win32/threads.h"

namespace win32::ui {

// The character a key types, 0 for none.
wchar_t CharForKey(UINT vk, bool shift, bool caps, bool ctrl, bool alt) {
  // Ctrl and Alt together act as AltGr, which types nothing on the US layout.
  if (ctrl && alt) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Letters map to control codes 1 to 26 whatever Shift and Caps Lock say: Ctrl+C is 'C' - 'A' +
    // 1 = 3.
    if (ctrl) return static_cast<wchar_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other out: with both on, the letter is lower case.
    const bool upper = shift != caps;
    return static_cast<wchar_t>(upper ? vk : vk - 'A' + 'a');
  }
  // With Ctrl down the function ends in this switch, so digits and other punctuation never reach
  // the plain tables below.
  if (ctrl) {
    switch (vk) {
      case VK_RETURN: return L'\n';
      case VK_BACK: return 0x7F;
      case VK_SPACE: return L' ';
      case VK_OEM_4: return 0x1B;
      case VK_OEM_5: return 0x1C;
      case VK_OEM_6: return 0x1D;
      default: return 0;
    }
  }
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, starting with 0: Shift+2 picks element 2, '@'.
    static const wchar_t shifted[] = L")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : static_cast<wchar_t>(vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<wchar_t>(L'0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return L' ';
    case VK_RETURN: return L'\r';
    case VK_BACK: return L'\b';
    case VK_TAB: return L'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return L'*';
    case VK_ADD: return L'+';
    case VK_SUBTRACT: return L'-';
    case VK_DECIMAL: return L'.';
    case VK_DIVIDE: return L'/';
    case VK_OEM_1: return shift ? L':' : L';';
    case VK_OEM_PLUS: return shift ? L'+' : L'=';
    case VK_OEM_COMMA: return shift ? L'<' : L',';
    case VK_OEM_MINUS: return shift ? L'_' : L'-';
    case VK_OEM_PERIOD: return shift ? L'>' : L'.';
    case VK_OEM_2: return shift ? L'?' : L'/';
    case VK_OEM_3: return shift ? L'~' : L'`';
    case VK_OEM_4: return shift ? L'{' : L'[';
    case VK_OEM_5: return shift ? L'|' : L'\\';
    case VK_OEM_6: return shift ? L'}' : L']';
    case VK_OEM_7: return shift ? L'"' : L'\'';
    default: return 0;
  }
}

}  // namespace win32::ui

using namespace win32::ui;

// Characters are posted to the queue of the window's thread, so they arrive as separate messages
// later. TRUE means at least one was posted.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  std::wstring text;
  if (!TakeTypedText(*msg, text)) {
    // GetKeyState has the high bit set while a key is down, which makes the result negative; the
    // low bit is the toggle state that Caps Lock needs.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = msg->message == WM_SYSKEYDOWN;
    if (wchar_t c = CharForKey(static_cast<UINT>(msg->wParam), shift, caps, ctrl, alt)) text.assign(1, c);
  }
  // Also covers a display that reported a key press typing nothing: the key code is not consulted
  // then.
  if (text.empty()) return FALSE;
  const UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  const DWORD owner = OwnerThreadOf(msg->hwnd);
  if (!owner) return FALSE;
  // One message per wchar_t, in text order, each with the position, time and lParam of the key
  // press.
  for (wchar_t c : text)
    win32::detail::PostToThread(owner, MSG{msg->hwnd, charMsg, static_cast<WPARAM>(c), msg->lParam, msg->time, msg->pt});
  return TRUE;
}
