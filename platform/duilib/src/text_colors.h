// The colours a text control paints with when its skin names none.
#pragma once

#include "duilib/paint_manager.h"

namespace DuiLib {

// Fills a text colour and a disabled-text colour that are still 0 with the
// defaults of `manager`.
inline void TakeDefaultTextColors(CPaintManagerUI& manager, DWORD& text, DWORD& disabledText) {
  if (text == 0) text = manager.GetDefaultFontColor();
  if (disabledText == 0) disabledText = manager.GetDefaultDisabledColor();
}

}  // namespace DuiLib
