// Filling list and combo boxes with one-line text items.
#pragma once

#include "mfc/cstring.h"

namespace DuiLib {
class CControlUI;
}

// Appends a list label element with the text (also its tooltip), 30 pixels
// high, to a list or combo control; when the control has the focus, the
// focus moves to its parent first.
void AddListItem(DuiLib::CControlUI* control, const CStringW& text);
