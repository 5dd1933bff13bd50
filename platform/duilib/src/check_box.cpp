/*
 * Presents an option control as a check box: the check is the option's selected state itself, so
 * there is no second flag to keep in step.
 */
#include "duilib/check_box.h"

namespace DuiLib {

CControlUI* CCheckBoxUI::CreateControl() { return new CCheckBoxUI(); }
LPCTSTR CCheckBoxUI::GetClass() const { return L"CheckBoxUI"; }

LPVOID CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_CHECKBOX) == 0) return static_cast<CCheckBoxUI*>(this);
  return COptionUI::GetInterface(pstrName);
}

void CCheckBoxUI::SetCheck(bool bCheck, bool bTriggerEvent) { Selected(bCheck, bTriggerEvent); }
bool CCheckBoxUI::GetCheck() const { return IsSelected(); }

}  // namespace DuiLib
