/*
 * Lets the number in an edit box be stepped with Up, Down or the wheel, the wheel only when
 * edit_tx_or_val is 1. DoEvent changes the text through StepValue first and then reports the step
 * through SendOwnEvent, so a handler reads the new number. Enter is reported on key up. Input
 * handled here does not reach CEditUI.
 */
#include "controls/VKD_CEditUI.h"

#include <cwchar>
#include <string>

#include "win32/input.h"

namespace DuiLib {

LPCTSTR VKD_CEditUI::GetClass() const { return L"VKD_CEditUI"; }

LPVOID VKD_CEditUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"VKD_CEditUI") == 0) return static_cast<VKD_CEditUI*>(this);
  return CEditUI::GetInterface(pstrName);
}

void VKD_CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"edit_tx_or_val") == 0) {
    m_bValueEdit = std::wcstol(pstrValue, nullptr, 10) == 1;
    return;
  }
  CEditUI::SetAttribute(pstrName, pstrValue);
}

SIZE VKD_CEditUI::EstimateSize(SIZE szAvailable) {
  // Without a fixed height the edit is as tall as its font plus 6: tmHeight 16 gives 22, and no
  // font gives 6.
  if (m_cxyFixed.cy == 0) {
    int height = 0;
    if (m_pManager) {
      const TFontInfo* font = m_pManager->GetFontInfo(GetFont());
      height = font ? font->tm.tmHeight : 0;
    }
    return SIZE{GetFixedWidth(), height + 6};
  }
  return CControlUI::EstimateSize(szAvailable);
}

// Only the leading number survives: "12 dB" stepped up becomes "13", and text without a number
// counts as 0. The caret goes to the end.
void VKD_CEditUI::StepValue(int delta) {
  const long value = std::wcstol(GetText().GetData(), nullptr, 10);
  SetText(std::to_wstring(value + delta).c_str());
  long end = static_cast<long>(GetText().GetLength());
  SetSel(end, end);
}

// Runs DoEvent again at once, so a type sent here must not be one whose case sends it again.
void VKD_CEditUI::SendOwnEvent(int type, WPARAM wParam, CControlUI* sender) {
  TEventUI event{};
  event.Type = type;
  event.pSender = sender;
  event.wParam = wParam;
  DoEvent(event);
}

void VKD_CEditUI::DoEvent(TEventUI& event) {
  const bool enabled = IsEnabled() && IsMouseEnabled();
  switch (event.Type) {
    case UIEVENT_KEYDOWN:
      // Up and Down step the number in every edit, whatever its flag.
      if (IsEnabled() && IsFocused() && (event.chKey == VK_UP || event.chKey == VK_DOWN)) {
        const bool up = event.chKey == VK_UP;
        StepValue(up ? 1 : -1);
        SendOwnEvent(CST_EVENT_KEY_STEP, up ? kStepUp : kStepDown, nullptr);
        return;
      }
      break;
    case UIEVENT_KEYUP:
      if (IsEnabled() && event.chKey == VK_RETURN) {
        SendOwnEvent(CST_EVENT_RETURN_UP, 0, this);
        return;
      }
      break;
    case UIEVENT_SCROLLWHEEL:
      if (!enabled) break;
      if (!m_bValueEdit) return;  // a text edit takes the wheel without effect
      {
        // The kit reports a downward turn with a non-zero wParam.
        const bool down = event.wParam != 0;
        StepValue(down ? -1 : 1);
        SendOwnEvent(CST_EVENT_WHEEL_STEP, down ? kStepDown : kStepUp, nullptr);
      }
      return;
    default:
      break;
  }
  CEditUI::DoEvent(event);
}

}  // namespace DuiLib
