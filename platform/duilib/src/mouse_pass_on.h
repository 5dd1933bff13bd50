// A control whose mouse input is switched off ("mouse" false) does not act
// on mouse events: it hands them to its parent (or owner), and without one to
// its base class's handler.
#pragma once

#include "duilib/control.h"
#include "duilib/notify.h"

namespace DuiLib {

// Passes `event` on when it is a mouse event and `control` takes no mouse
// input: to `target` when there is one, else through `base()`. Returns
// whether it did.
template <typename Target, typename Base>
bool PassMouseEventOn(const CControlUI& control, Target* target, TEventUI& event, Base&& base) {
  if (control.IsMouseEnabled() || event.Type <= UIEVENT__MOUSEBEGIN || event.Type >= UIEVENT__MOUSEEND) return false;
  if (target)
    target->DoEvent(event);
  else
    base();
  return true;
}

}  // namespace DuiLib
