#include "controls/CCst_HorizontalLayoutUI.h"

using namespace DuiLib;

// The kit's box layout shares the free width by the same rule as the custom
// vertical layout shares the height.
void CCst_HorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CHorizontalLayoutUI::SetPos(rc, bNeedInvalidate);
}

void CCst_HorizontalLayoutUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    CControlUI::DoEvent(event);
    return;
  }
  CHorizontalLayoutUI::DoEvent(event);
}
