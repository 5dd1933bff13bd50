// The events the value controls send one another, and the search for the
// partner that receives them: the nearest ancestor of a given class.
#pragma once

#include "duilib/UIlib.h"

enum : int {
  CST_EVENT_VALUE_CHANGED = 501,
  CST_EVENT_VALUE_SET = 502,
  CST_EVENT_SLIDER_RELEASED = 550,
  CST_EVENT_COMMIT = 602,
};

// The nearest ancestor of `control` (from its parent up) whose class is
// exactly `className`, or null.
DuiLib::CControlUI* FindAncestorOfClass(DuiLib::CControlUI* control, LPCTSTR className);

// Hands an event of `type` with `wParam` from `sender` to `receiver`'s
// DoEvent; nothing without a receiver.
void SendValueEvent(DuiLib::CControlUI* receiver, int type, DuiLib::CControlUI* sender, WPARAM wParam);
