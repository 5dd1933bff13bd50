// X11 key symbols to virtual-key codes (the US layout's positions for the
// punctuation keys) and to characters.
#include "x11_keys.h"

#include <X11/keysym.h>

#include "win32/input.h"

namespace win32::ui {

// Turns X11 key symbols into the two things a Windows-style key message needs: a virtual-key code
// with its extended flag, and a character. The two functions share no state and call neither each
// other nor Xlib, so they can run in either order. Both try contiguous ranges by offset first,
// then a switch for single symbols, and give 0 for a symbol they don't map. The flag is written on
// every call, so its pointer must not be null.
UINT VirtualKeyFromKeysym(KeySym sym, bool* extended) {
  *extended = false;
  // Virtual-key codes of letters are the capitals' codes, so both cases meet on one key: XK_c is
  // XK_a + 2 and gives 'C', as XK_C does.
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
  switch (sym) {
    case XK_Return: return VK_RETURN;
    case XK_KP_Enter: *extended = true; return VK_RETURN;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    // The extended flag tells the separate navigation keys from the keypad keys that share their
    // codes: XK_Left gives VK_LEFT with the flag, XK_KP_Left below gives VK_LEFT without it.
    case XK_Left: *extended = true; return VK_LEFT;
    case XK_Up: *extended = true; return VK_UP;
    case XK_Right: *extended = true; return VK_RIGHT;
    case XK_Down: *extended = true; return VK_DOWN;
    case XK_Home: *extended = true; return VK_HOME;
    case XK_End: *extended = true; return VK_END;
    case XK_Page_Up: *extended = true; return VK_PRIOR;
    case XK_Page_Down: *extended = true; return VK_NEXT;
    case XK_Insert: *extended = true; return VK_INSERT;
    case XK_Delete: *extended = true; return VK_DELETE;
    case XK_KP_Left: return VK_LEFT;
    case XK_KP_Up: return VK_UP;
    case XK_KP_Right: return VK_RIGHT;
    case XK_KP_Down: return VK_DOWN;
    case XK_KP_Home: return VK_HOME;
    case XK_KP_End: return VK_END;
    case XK_KP_Page_Up: return VK_PRIOR;
    case XK_KP_Page_Down: return VK_NEXT;
    case XK_KP_Insert: return VK_INSERT;
    case XK_KP_Delete: return VK_DELETE;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: *extended = true; return VK_DIVIDE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_R: *extended = true; return VK_CONTROL;
    case XK_Control_L: return VK_CONTROL;
    case XK_Alt_R:
    // AltGr layouts report the right Alt key as XK_ISO_Level3_Shift, so it counts as the right
    // Alt.
    case XK_ISO_Level3_Shift: *extended = true; return VK_MENU;
    case XK_Alt_L:
    case XK_Meta_L:
    case XK_Meta_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Pause: return VK_PAUSE;
    case XK_Print: return VK_SNAPSHOT;
    case XK_Super_L: return VK_LWIN;
    case XK_Super_R: return VK_RWIN;
    case XK_Menu: return VK_APPS;
    // From here each pair holds the plain and the shifted symbol of one US key. Shifted digits
    // such as XK_exclam have no such pair and end at 0.
    case XK_semicolon:
    case XK_colon: return VK_OEM_1;
    case XK_equal:
    case XK_plus: return VK_OEM_PLUS;
    case XK_comma:
    case XK_less: return VK_OEM_COMMA;
    case XK_minus:
    case XK_underscore: return VK_OEM_MINUS;
    case XK_period:
    case XK_greater: return VK_OEM_PERIOD;
    case XK_slash:
    case XK_question: return VK_OEM_2;
    case XK_grave:
    case XK_asciitilde: return VK_OEM_3;
    case XK_bracketleft:
    case XK_braceleft: return VK_OEM_4;
    case XK_backslash:
    case XK_bar: return VK_OEM_5;
    case XK_bracketright:
    case XK_braceright: return VK_OEM_6;
    case XK_apostrophe:
    case XK_quotedbl: return VK_OEM_7;
    default: return 0;
  }
}

// The symbol alone decides the character; no modifier state is consulted.
wchar_t CharFromKeysym(KeySym sym) {
  // Latin-1 key symbols equal their character codes; the control codes between the two ranges are
  // left out.
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<wchar_t>(sym);
  // Unicode key symbols are the code point plus 0x01000000: 0x010020AC gives 0x20AC, the euro
  // sign.
  if ((sym & 0xFF000000) == 0x01000000) return static_cast<wchar_t>(sym & 0x00FFFFFF);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<wchar_t>(L'0' + (sym - XK_KP_0));
  switch (sym) {
    case XK_KP_Space: return L' ';
    case XK_KP_Multiply: return L'*';
    case XK_KP_Add: return L'+';
    case XK_KP_Subtract: return L'-';
    case XK_KP_Decimal: return L'.';
    case XK_KP_Divide: return L'/';
    case XK_KP_Equal: return L'=';
    // Return, Tab, BackSpace and Escape also end here, so they yield a virtual key but no
    // character.
    default: return 0;
  }
}

}  // namespace win32::ui
