// Keyboard translation of the X11 display: X key symbols to virtual-key
// codes and to the characters they type.
#pragma once

#include <X11/Xlib.h>

#include "win32/types.h"

namespace win32::ui {

// The virtual-key code of an unshifted key symbol, 0 for none.
UINT VirtualKeyFromKeysym(KeySym sym, bool* extended);
// The character a key symbol types, 0 for none.
wchar_t CharFromKeysym(KeySym sym);

}  // namespace win32::ui
