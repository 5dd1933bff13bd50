/*
 * A button whose hot and pushed looks can be driven from outside, so that several buttons can
 * light up and press as one. PressTogether marks the button captured and ReleaseAndActivate acts
 * only on that mark, so a release without an earlier press does nothing. Other events and
 * attributes go to the kit's button.
 */
#include "controls/CCst_ButtonUI.h"

using namespace DuiLib;

LPCTSTR CCst_ButtonUI::GetClass() const { return L"CCst_ButtonUI"; }

LPVOID CCst_ButtonUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Button") == 0) return static_cast<CCst_ButtonUI*>(this);
  return CButtonUI::GetInterface(pstrName);
}

void CCst_ButtonUI::DoEvent(TEventUI& event) { CButtonUI::DoEvent(event); }

void CCst_ButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) { CButtonUI::SetAttribute(pstrName, pstrValue); }

void CCst_ButtonUI::SetHot() {
  if (!IsEnabled()) return;
  m_uButtonState |= UISTATE_HOT;
  Invalidate();
}

void CCst_ButtonUI::ClearHot() {
  if (!IsEnabled()) return;
  m_uButtonState &= ~UISTATE_HOT;
  Invalidate();
}

void CCst_ButtonUI::PressTogether() {
  if (!IsEnabled()) return;
  m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
  Invalidate();
}

void CCst_ButtonUI::ReleaseAndActivate() {
  if (!(m_uButtonState & UISTATE_CAPTURED)) return;
  // Both flags go before Activate, so handlers of the click find the button already released.
  m_uButtonState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
  Invalidate();
  Activate();
}
