/*
 * Reports slider movement to the value module around it. A mouse move during capture sends
 * CST_EVENT_VALUE_CHANGED and a button release sends CST_EVENT_SLIDER_RELEASED, while the wheel is
 * handed to the module instead of moving the slider.
 */
#include "controls/CCst_Slider_UI.h"

#include "controls/ValueEvents.h"

using namespace DuiLib;

LPCTSTR CCst_Slider_UI::GetClass() const { return L"CCst_Slider_UI"; }

LPVOID CCst_Slider_UI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Slider") == 0) return static_cast<CCst_Slider_UI*>(this);
  return CSliderUI::GetInterface(pstrName);
}

CControlUI* CCst_Slider_UI::Module() {
  // The module is cached once found. While the result is null the search runs again on the next
  // call, so a slider asked too early can still find it later.
  if (!m_pModule) m_pModule = FindAncestorOfClass(this, L"CCst_ValAdjModual_UI");
  return m_pModule;
}

void CCst_Slider_UI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_MOUSEMOVE: {
      // Read before the kit's handler runs, since that handler may change the button state.
      const bool captured = (m_uButtonState & UISTATE_CAPTURED) != 0;
      CSliderUI::DoEvent(event);
      if (captured) SendValueEvent(Module(), CST_EVENT_VALUE_CHANGED, this, static_cast<WPARAM>(m_nValue));
      return;
    }
    case UIEVENT_BUTTONUP:
    case UIEVENT_RBUTTONUP: {
      if (!IsEnabled()) break;
      m_uButtonState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
      const int value = ValueFromPoint(event.ptMouse);
      if (value >= m_nMin && value <= m_nMax) {
        m_nValue = value;
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
        Invalidate();
      }
      UpdateText();
      SendValueEvent(Module(), CST_EVENT_SLIDER_RELEASED, this, static_cast<WPARAM>(value));
      return;
    }
    case UIEVENT_SCROLLWHEEL:
      if (CControlUI* module = Module()) module->DoEvent(event);
      return;
    default:
      break;
  }
  CSliderUI::DoEvent(event);
}
