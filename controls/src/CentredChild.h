// The one skin child of the centring layouts (CCst_H_CenterLayoutUI,
// CCst_V_CenterLayoutUI): it sits in a holder between two fillers.
#pragma once

#include "duilib/UIlib.h"

namespace centred_child {

// Takes `child` as the skin child of `layout`: it joins the layout's
// manager, is hidden while the layout is, and goes into `holder` followed by
// `closer`, the filler after it. `taken` becomes the child; `count` counts
// the children placed, at most `max`. False for no child or no room.
bool Take(DuiLib::CControlUI& layout, DuiLib::CControlUI* child, DuiLib::CContainerUI& holder,
          DuiLib::CControlUI* closer, DuiLib::CControlUI*& taken, int& count, int max);

}  // namespace centred_child
