/*
 * A combo box whose selection can change with or without an item-select notification, and which
 * steps through its items on the wheel when HoverRoll is true. The notifying and quiet calls both
 * end in Select, which differs only in its focus and notify arguments.
 */
#include "controls/CCst_ComboUI.h"

using namespace DuiLib;

LPCTSTR CCst_ComboUI::GetClass() const { return L"CCst_ComboUI"; }

LPVOID CCst_ComboUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"CCst_ComboUI") == 0) return static_cast<CCst_ComboUI*>(this);
  return CComboBoxUI::GetInterface(pstrName);
}

void CCst_ComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"HoverRoll") == 0) {
    if (CompareNoCase(pstrValue, L"true") == 0)
      m_bHoverRoll = 1;
    else if (CompareNoCase(pstrValue, L"false") == 0)
      m_bHoverRoll = 0;
  }
  CComboBoxUI::SetAttribute(pstrName, pstrValue);
}

bool CCst_ComboUI::Select(int iIndex, bool bTakeFocus, bool bNotify) {
  if (iIndex == m_iCurSel) return true;
  const int previous = m_iCurSel;
  // The old item is released before the new one is checked, so a failure further down leaves
  // nothing selected (-1) while m_sText still holds the old text.
  if (m_iCurSel >= 0) {
    CControlUI* current = GetItemAt(m_iCurSel);
    if (!current) return false;
    if (auto* item = static_cast<IListItemUI*>(current->GetInterface(DUI_CTR_LISTITEM))) item->Select(false);
    m_iCurSel = -1;
  }
  if (iIndex < 0 || GetCount() == 0) return false;
  // An index past the end picks the last item: with 5 items, 9 becomes 4.
  if (iIndex >= GetCount()) iIndex = GetCount() - 1;
  CControlUI* target = GetItemAt(iIndex);
  if (!target || !target->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(target->GetInterface(DUI_CTR_LISTITEM));
  if (!item) return false;
  m_iCurSel = iIndex;
  if (IsDropped() || bTakeFocus) target->SetFocus();
  item->Select(true);
  m_sText = target->GetText();
  if (bNotify && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, m_iCurSel, previous);
  Invalidate();
  return true;
}

bool CCst_ComboUI::SelectItem(int iIndex, bool bTakeFocus) { return Select(iIndex, bTakeFocus, true); }

bool CCst_ComboUI::SelectItemQuiet(int iIndex) {
  const bool selected = Select(iIndex, false, false);
  // Select does not clear the text when it fails or is given -1, so it is emptied here; otherwise
  // the box would go on showing the former item.
  if (m_iCurSel < 0) m_sText.Empty();
  Invalidate();
  return selected;
}

void CCst_ComboUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SCROLLWHEEL && m_bHoverRoll) {
    const bool down = event.wParam != 0;
    const int next = FindSelectable(m_iCurSel + (down ? 1 : -1), false);
    SelectItem(next, false);
    return;
  }
  CComboBoxUI::DoEvent(event);
}

void SelectComboItemQuiet(CComboUI* combo, int index) {
  if (!combo) return;
  if (auto* quiet = dynamic_cast<CCst_ComboUI*>(combo))
    quiet->SelectItemQuiet(index);
  else
    combo->SelectItem(index);
}
