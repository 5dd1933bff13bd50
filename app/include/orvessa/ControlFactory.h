// The control factory of the workbench's skin: the custom tags (compared
// without regard to case) and the class each of them builds.
#pragma once

#include "duilib/UIlib.h"

// A new control for a custom skin tag, or null for any other tag (the kit
// then builds it or not).
DuiLib::CControlUI* CreateWorkbenchControl(LPCTSTR tag);
