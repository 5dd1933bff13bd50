/*
 * Column container that leaves both child placement and separator dragging to the box_layout
 * helpers, called here with kColumn. SetPos arranges the children inside the client rectangle and
 * passes the size they need to the scroll bars, while DoEvent offers each event to the separator
 * before the base container sees it. The drag state (m_uButtonState, ptLastMouse, m_rcNewPos) is
 * shared by event handling, the thumb rectangle and the overlay drawn in DoPostPaint.
 */
#include "duilib/vertical_layout.h"

#include <cwchar>

#include "box_layout.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"

namespace DuiLib {

CVerticalLayoutUI::CVerticalLayoutUI()
    : m_iSepHeight(0), m_uButtonState(0), ptLastMouse{0, 0}, m_rcNewPos{0, 0, 0, 0}, m_bImmMode(false) {}

CControlUI* CVerticalLayoutUI::CreateControl() { return new CVerticalLayoutUI(); }
LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_VERTICALLAYOUT) == 0) return static_cast<CVerticalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CVerticalLayoutUI::GetControlFlags() const {
  return (IsEnabled() && m_iSepHeight != 0) ? UIFLAG_SETCURSOR : 0;
}

void CVerticalLayoutUI::SetSepHeight(int iHeight) { m_iSepHeight = iHeight; }
// The stored height stays unscaled and is scaled on each read, so tests for zero elsewhere use the
// raw member.
int CVerticalLayoutUI::GetSepHeight() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_iSepHeight) : m_iSepHeight;
}
void CVerticalLayoutUI::SetSepImmMode(bool bImmediately) {
  if (m_bImmMode == bImmediately) return;
  // A deferred drag in progress is drawn by DoPostPaint, which stops drawing once immediate mode
  // is on, so its post-paint registration is dropped before the flag changes.
  if ((m_uButtonState & UISTATE_CAPTURED) && !m_bImmMode && m_pManager) m_pManager->RemovePostPaint(this);
  m_bImmMode = bImmediately;
}
bool CVerticalLayoutUI::IsSepImmMode() const { return m_bImmMode; }

void CVerticalLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"sepheight") == 0)
    SetSepHeight(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (CompareNoCase(pstrName, L"sepimm") == 0)
    SetSepImmMode(ParseBool(pstrValue));
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

RECT CVerticalLayoutUI::GetThumbRect(bool bUseNew) const {
  // m_rcNewPos counts only while the separator is captured; otherwise the thumb follows the
  // current item rectangle.
  RECT rc = (bUseNew && (m_uButtonState & UISTATE_CAPTURED)) ? m_rcNewPos : m_rcItem;
  return box_layout::ThumbRect(box_layout::kColumn, rc, GetSepHeight());
}

void CVerticalLayoutUI::DoEvent(TEventUI& event) {
  if (m_iSepHeight != 0) {
    const box_layout::Separator band{*this, m_pManager, m_rcItem, m_cxyFixed, m_uButtonState,
                                     ptLastMouse, m_rcNewPos, m_bImmMode, GetSepHeight()};
    if (box_layout::HandleSeparatorEvent(box_layout::kColumn, band, event)) return;
  }
  CContainerUI::DoEvent(event);
}

void CVerticalLayoutUI::DoPostPaint(HDC hDC, const RECT& rcPaint) {
  if ((m_uButtonState & UISTATE_CAPTURED) && !m_bImmMode) CRenderEngine::DrawColor(hDC, GetThumbRect(true), 0xAA000000);
  CContainerUI::DoPostPaint(hDC, rcPaint);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  rc = GetClientPos();
  if (m_items.IsEmpty()) {
    // With no children the needed size is 0 by 0, and the scroll bars still have to be told.
    ProcessScrollBar(rc, 0, 0);
    return;
  }
  SIZE needed = box_layout::Arrange<box_layout::kColumn>(m_items, rc, box_layout::VisibleBar(m_pVerticalScrollBar),
                                    box_layout::VisibleBar(m_pHorizontalScrollBar), m_iChildAlign, GetChildPadding(),
                                    [this](int i) { SetFloatPos(i); });
  ProcessScrollBar(rc, needed.cx, needed.cy);
}

}  // namespace DuiLib
