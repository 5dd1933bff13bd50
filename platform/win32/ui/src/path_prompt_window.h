// A small modal window asking for a path (the folder and file dialogs of the
// X11 display): a caption, a label, one line of text, OK and Cancel.
#pragma once

#include <string>

#include "win32/window.h"

namespace win32::ui {

// True with the text when OK (or Enter) ends it; false when cancelled.
bool PromptForPath(HWND owner, const std::wstring& caption, const std::wstring& label, const std::wstring& initial,
                   std::wstring& result);

}  // namespace win32::ui
