#include "controls/CCst_OptionUI.h"

using namespace DuiLib;

LPCTSTR CCst_OptionUI::GetClass() const { return L"CCst_OptionUI"; }

LPVOID CCst_OptionUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Option") == 0) return static_cast<CCst_OptionUI*>(this);
  return COptionUI::GetInterface(pstrName);
}

// The option's events are the button's, as with the kit's option.
void CCst_OptionUI::DoEvent(TEventUI& event) { CButtonUI::DoEvent(event); }

void CCst_OptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) { COptionUI::SetAttribute(pstrName, pstrValue); }
