/*
 * Implements a button that stays selected: on its own each activation flips the state, while in a
 * named group an activation selects it and deselects the other members. The group lists live in
 * the paint manager, and SetManager, SetGroup and the destructor keep this control's entry in step
 * with its manager and group name. Selected carries out the changes of state, and the paint
 * methods read the result to choose the selected colours and images, falling back to the button's
 * own.
 */
#include "duilib/option.h"

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"

namespace DuiLib {

COptionUI::COptionUI() : m_bSelected(false), m_dwSelectedBkColor(0), m_dwSelectedTextColor(0) {}

COptionUI::~COptionUI() {
  if (!m_sGroupName.IsEmpty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

CControlUI* COptionUI::CreateControl() { return new COptionUI(); }
LPCTSTR COptionUI::GetClass() const { return L"OptionUI"; }

LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_OPTION) == 0) return static_cast<COptionUI*>(this);
  return CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // The old manager's list has to be left before the base class call replaces m_pManager;
  // afterwards that list would still hold this control and nothing here could reach it.
  if (m_pManager && m_pManager != pManager && !m_sGroupName.IsEmpty())
    m_pManager->RemoveOptionGroup(m_sGroupName, this);
  CButtonUI::SetManager(pManager, pParent, bInit);
  if (bInit && m_pManager && !m_sGroupName.IsEmpty()) m_pManager->AddOptionGroup(m_sGroupName, this);
}

LPCTSTR COptionUI::GetGroup() const { return m_sGroupName; }

void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
  CDuiString name = pStrGroupName ? pStrGroupName : L"";
  if (m_sGroupName == name) return;
  if (!m_sGroupName.IsEmpty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = name;
  if (!m_sGroupName.IsEmpty() && m_pManager) m_pManager->AddOptionGroup(m_sGroupName, this);
  Selected(m_bSelected, false);
}

bool COptionUI::IsSelected() const { return m_bSelected; }

// Does nothing when the state is unchanged, which also ends the calls between group members. In a
// group only the member that becomes selected notifies; those it deselects stay silent even with
// bTriggerEvent set.
void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;
  if (m_pManager) {
    if (!m_sGroupName.IsEmpty()) {
      if (m_bSelected) {
        CStdPtrArray* group = m_pManager->GetOptionGroup(m_sGroupName);
        if (group) {
          CStdPtrArray members = *group;  // a member's handler may change the group
          for (int i = 0; i < members.GetSize(); ++i) {
            auto* other = static_cast<COptionUI*>(members.GetAt(i));
            if (other != this) other->Selected(false, bTriggerEvent);
          }
        }
        if (bTriggerEvent) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
      }
    } else if (bTriggerEvent) {
      m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
    }
  }
  Invalidate();
}

bool COptionUI::Activate() {
  // "click" first, then the change of state.
  if (!CButtonUI::Activate()) return false;
  if (!m_sGroupName.IsEmpty())
    Selected(true);
  else
    Selected(!m_bSelected);
  // True means the base class accepted the activation, even when a group member was already
  // selected and nothing changed.
  return true;
}

void COptionUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Asks IsEnabled rather than trusting bEnable. Disabling drops hot, pushed and similar bits and
  // keeps the selection alone.
  if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}

LPCTSTR COptionUI::GetSelectedImage() { return m_sSelectedImage; }
void COptionUI::SetSelectedImage(LPCTSTR s) {
  m_sSelectedImage = s;
  Invalidate();
}
LPCTSTR COptionUI::GetSelectedHotImage() { return m_sSelectedHotImage; }
void COptionUI::SetSelectedHotImage(LPCTSTR s) {
  m_sSelectedHotImage = s;
  Invalidate();
}
void COptionUI::SetSelectedTextColor(DWORD c) { m_dwSelectedTextColor = c; }
// A colour of 0 counts as not set, so the normal text colour is returned.
DWORD COptionUI::GetSelectedTextColor() { return m_dwSelectedTextColor ? m_dwSelectedTextColor : m_dwTextColor; }
void COptionUI::SetSelectedBkColor(DWORD c) { m_dwSelectedBkColor = c; }
DWORD COptionUI::GetSelectBkColor() { return m_dwSelectedBkColor; }
LPCTSTR COptionUI::GetForeImage() { return m_sOptionForeImage; }
void COptionUI::SetForeImage(LPCTSTR s) {
  m_sOptionForeImage = s;
  Invalidate();
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"group"))
    SetGroup(pstrValue);
  else if (is(L"selected"))
    Selected(ParseBool(pstrValue), false);
  else if (is(L"selectedimage"))
    SetSelectedImage(pstrValue);
  else if (is(L"selectedhotimage"))
    SetSelectedHotImage(pstrValue);
  else if (is(L"foreimage"))
    SetForeImage(pstrValue);
  else if (is(L"selectedbkcolor"))
    SetSelectedBkColor(ParseColor(pstrValue));
  else if (is(L"selectedtextcolor"))
    SetSelectedTextColor(ParseColor(pstrValue));
  else
    CButtonUI::SetAttribute(pstrName, pstrValue);
}

void COptionUI::PaintBkColor(HDC hDC) {
  if (m_bSelected && m_dwSelectedBkColor) {
    CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwSelectedBkColor);
    return;
  }
  CButtonUI::PaintBkColor(hDC);
}

void COptionUI::PaintStatusImage(HDC hDC) {
  if (m_bSelected) {
    // The drawing happens inside the conditions: an image that is missing or fails to draw lets
    // the next choice run, from selected-hot to selected to the plain button image.
    if ((m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.IsEmpty() && DrawImage(hDC, m_sSelectedHotImage)) {
    } else if (!m_sSelectedImage.IsEmpty() && DrawImage(hDC, m_sSelectedImage)) {
    } else {
      CButtonUI::PaintStatusImage(hDC);
    }
  } else {
    CButtonUI::PaintStatusImage(hDC);
  }
  if (!m_sOptionForeImage.IsEmpty()) DrawImage(hDC, m_sOptionForeImage);
}

void COptionUI::PaintText(HDC hDC) {
  if (m_bSelected && m_dwSelectedTextColor) {
    // The base class paints with m_dwTextColor, so the selected colour is swapped in for the call
    // and the normal one put back.
    DWORD old = m_dwTextColor;
    m_dwTextColor = m_dwSelectedTextColor;
    CButtonUI::PaintText(hDC);
    m_dwTextColor = old;
    return;
  }
  CButtonUI::PaintText(hDC);
}

}  // namespace DuiLib
