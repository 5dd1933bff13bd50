/*
 * Shows one page of a container at a time. m_iCurSel is the index of the selected page, or -1 for
 * none, and adding, inserting and removing adjust it so that it keeps naming the same control.
 * SelectItem switches visibility and asks for a new layout, in which SetPos places the selected
 * page and visible floating ones.
 */
#include "duilib/tab_layout.h"

#include <cwchar>

#include "duilib/paint_manager.h"

namespace DuiLib {

CTabLayoutUI::CTabLayoutUI() : m_iCurSel(-1) {}
CControlUI* CTabLayoutUI::CreateControl() { return new CTabLayoutUI(); }
LPCTSTR CTabLayoutUI::GetClass() const { return L"TabLayoutUI"; }

LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_TABLAYOUT) == 0) return static_cast<CTabLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

// The first visible control added becomes the selection, without a notification; others are
// hidden.
bool CTabLayoutUI::Add(CControlUI* pControl) {
  if (!CContainerUI::Add(pControl)) return false;
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = GetItemIndex(pControl);
  } else {
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  int at = GetItemIndex(pControl);
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = at;
  } else if (m_iCurSel != -1 && at <= m_iCurSel) {
    // The selected page has moved up by one: with page 1 selected, an insert at 0 makes it page 2.
    ++m_iCurSel;
    pControl->SetVisible(false);
  } else {
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int index = GetItemIndex(pControl);
  if (index < 0) return false;
  if (!CContainerUI::Remove(pControl, bDoNotDestroy)) return false;
  if (m_iCurSel == index) {
    // Reset first, or SelectItem would take the unchanged index for the current page and return
    // without showing it. The next page moves into the gap; removing the last of three selects
    // index 1.
    m_iCurSel = -1;
    if (GetCount() > 0) SelectItem(index < GetCount() ? index : GetCount() - 1, false);
  } else if (m_iCurSel > index) {
    --m_iCurSel;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  // Cleared before the items go, so the index does not outlive them.
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
  NeedParentUpdate();
}

int CTabLayoutUI::GetCurSel() const { return m_iCurSel; }

// An index out of range changes nothing and returns false; the current one returns true without a
// notification.
bool CTabLayoutUI::SelectItem(int iIndex, bool bTriggerEvent) {
  if (iIndex < 0 || iIndex >= m_items.GetSize()) return false;
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  m_iCurSel = iIndex;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    c->SetVisible(i == iIndex);
  }
  NeedParentUpdate();
  if (bTriggerEvent && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, m_iCurSel, old);
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl, bool bTriggerEvent) {
  int i = GetItemIndex(pControl);
  return i >= 0 && SelectItem(i, bTriggerEvent);
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"selectedid") == 0)
    SelectItem(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)), false);
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Skips the container's own layout, since the pages share one area and are placed below.
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT client = GetClientPos();
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    if (i != m_iCurSel) continue;
    c->SetPos(rect_ops::Inset(client, c->GetPadding()), false);
  }
}

}  // namespace DuiLib
