#include "controls/CCst_VerticalLayoutUI.h"

using namespace DuiLib;

LPCTSTR CCst_VerticalLayoutUI::GetClass() const { return L"CCst_VerticalLayoutUI"; }

LPVOID CCst_VerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_VerticalLayout") == 0) return static_cast<CCst_VerticalLayoutUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

// The kit's box layout already shares the free height as this layout must
// (the share, plus one pixel each for the first flexible children while
// pixels are left over, the last one taking what remains), so the layout is
// the kit's; the tests hold it to that rule.
void CCst_VerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) { CVerticalLayoutUI::SetPos(rc, bNeedInvalidate); }

void CCst_VerticalLayoutUI::DoEvent(TEventUI& event) {
  // The wheel goes to the plain control, which hands it to the parent: a
  // list of these layouts scrolls as a whole.
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    CControlUI::DoEvent(event);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CCst_VerticalLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}
