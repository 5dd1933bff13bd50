// The UISTATE_* word a control keeps of its mouse and focus state (hot,
// pushed, captured, focused, disabled).
#pragma once

#include "duilib/control.h"
#include "duilib/defines.h"

namespace DuiLib::button_state {

// Sets or clears UISTATE_HOT in `state` and repaints `control`. A template so
// that a control's own Invalidate (a list element's skips hidden items) is
// the one called.
template <typename Control>
void SetHot(Control& control, UINT& state, bool hot) {
  if (hot)
    state |= UISTATE_HOT;
  else
    state &= ~UISTATE_HOT;
  control.Invalidate();
}

// Brings UISTATE_FOCUSED and UISTATE_DISABLED in `state` up to date with
// whether `control` has the focus and is enabled.
inline void FollowFocusAndEnabled(const CControlUI& control, UINT& state) {
  if (control.IsFocused())
    state |= UISTATE_FOCUSED;
  else
    state &= ~UISTATE_FOCUSED;
  if (!control.IsEnabled())
    state |= UISTATE_DISABLED;
  else
    state &= ~UISTATE_DISABLED;
}

}  // namespace DuiLib::button_state
