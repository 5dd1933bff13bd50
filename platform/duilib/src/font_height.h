// The height of a text line, which the text controls size themselves by.
#pragma once

#include "duilib/paint_manager.h"

namespace DuiLib {

// The height of font `font` of `manager`; 16 pixels without a manager or
// without such a font.
inline int FontHeight(CPaintManagerUI* manager, int font) {
  if (!manager) return 16;
  TFontInfo* f = manager->GetFontInfo(font);
  return f ? f->tm.tmHeight : 16;
}

}  // namespace DuiLib
