// Class descriptions of the built-in window classes.
#pragma once

#include "win32/window.h"

namespace win32::ui {

WNDCLASSEXW ButtonClass();   // "Button"
WNDCLASSEXW TooltipClass();  // "tooltips_class32"
WNDCLASSEXW MessageBoxClass();

}  // namespace win32::ui
