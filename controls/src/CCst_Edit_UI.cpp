/*
 * An edit that holds a whole number between m_nMin and m_nMax and reports to its nearest
 * CCst_ValueEdit_UI ancestor. Wheel and key steps clamp the text, losing the focus clamps it and
 * sends the value, and a released Return sends a commit. Without such an ancestor nothing is sent.
 */
#include "controls/CCst_Edit_UI.h"

#include <cwchar>
#include <string>

#include "controls/ValueEvents.h"

using namespace DuiLib;

LPCTSTR CCst_Edit_UI::GetClass() const { return L"CCst_Edit_UI"; }

LPVOID CCst_Edit_UI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Edit") == 0) return static_cast<CCst_Edit_UI*>(this);
  return VKD_CEditUI::GetInterface(pstrName);
}

void CCst_Edit_UI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"cst_num_max") == 0) {
    const long v = std::wcstol(pstrValue, nullptr, 10);
    // A maximum above kLimit is ignored and the former one stays; the minimum is held to -kLimit
    // in the same way.
    if (v <= kLimit) m_nMax = static_cast<int>(v);
  } else if (CompareNoCase(pstrName, L"cst_num_min") == 0) {
    const long v = std::wcstol(pstrValue, nullptr, 10);
    if (v >= -kLimit) m_nMin = static_cast<int>(v);
  }
  VKD_CEditUI::SetAttribute(pstrName, pstrValue);
}

int CCst_Edit_UI::GetValue() const { return static_cast<int>(std::wcstol(GetText().GetData(), nullptr, 10)); }

void CCst_Edit_UI::ClampToRange() {
  if (GetText().IsEmpty()) {
    // An empty text becomes the number in the range nearest to zero: 0 for -5 to 5, 5 for 5 to 10,
    // -3 for -10 to -3.
    const int zero = m_nMax < 0 ? m_nMax : m_nMin > 0 ? m_nMin : 0;
    SetText(std::to_wstring(zero).c_str());
    return;
  }
  const long value = std::wcstol(GetText().GetData(), nullptr, 10);
  if (value > m_nMax)
    SetText(std::to_wstring(m_nMax).c_str());
  else if (value < m_nMin)
    SetText(std::to_wstring(m_nMin).c_str());
}

void CCst_Edit_UI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case CST_EVENT_WHEEL_STEP:
      if (event.wParam == kStepUp || event.wParam == kStepDown) ClampToRange();
      break;
    case CST_EVENT_KEY_STEP:
      if (event.wParam == kStepUp || event.wParam == kStepDown) ClampToRange();
      // A key step ends here, while a wheel step goes on to the base class.
      return;
    case UIEVENT_KILLFOCUS:
      // Clamping comes first so that the ancestor is sent a value within the range. A negative one
      // travels cast to WPARAM and has to be cast back to int.
      ClampToRange();
      SendValueEvent(FindAncestorOfClass(this, L"CCst_ValueEdit_UI"), CST_EVENT_VALUE_CHANGED, this,
                     static_cast<WPARAM>(GetValue()));
      break;
    case CST_EVENT_RETURN_UP:
      SendValueEvent(FindAncestorOfClass(this, L"CCst_ValueEdit_UI"), CST_EVENT_COMMIT, this, 0);
      break;
    default:
      break;
  }
  VKD_CEditUI::DoEvent(event);
}
