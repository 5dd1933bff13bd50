#include "controls/CCst_Option_BKUI.h"

using namespace DuiLib;

CCst_Option_BKUI::CCst_Option_BKUI()
    : m_sOnBorderSize(L"1"),
      m_sOnBorderColor(L"#FF009900"),
      m_sOnBkColor(L"#FF006600"),
      m_sOffBorderSize(L"1"),
      m_sOffBorderColor(L"#FF797979"),
      m_sOffBkColor(L"#FF666666"),
      m_bOn(0),
      m_bToggleEnabled(1) {}

LPCTSTR CCst_Option_BKUI::GetClass() const { return L"CCst_Option_BKUI"; }

LPVOID CCst_Option_BKUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Option_BK") == 0) return static_cast<CCst_Option_BKUI*>(this);
  return CCst_ButtonUI::GetInterface(pstrName);
}

void CCst_Option_BKUI::DoInit() { SetOff(); }

void CCst_Option_BKUI::ApplyLook(const CDuiString& border, const CDuiString& borderColor, const CDuiString& background) {
  SetAttribute(L"bordersize", border);
  SetAttribute(L"bordercolor", borderColor);
  SetAttribute(L"bkcolor", background);
}

void CCst_Option_BKUI::SetOn() {
  ApplyLook(m_sOnBorderSize, m_sOnBorderColor, m_sOnBkColor);
  m_bOn = 1;
}

void CCst_Option_BKUI::SetOff() {
  ApplyLook(m_sOffBorderSize, m_sOffBorderColor, m_sOffBkColor);
  m_bOn = 0;
}

void CCst_Option_BKUI::DoEvent(TEventUI& event) {
  // Only a press counts (a double click is not a second press); nothing else
  // is handled or passed on, so the button has no hot or pushed look.
  if (event.Type != UIEVENT_BUTTONDOWN || !m_bToggleEnabled) return;
  if (m_bOn)
    SetOff();
  else
    SetOn();
}
