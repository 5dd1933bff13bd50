/*
 * A container that lays its children out in a row and can have a draggable separator that resizes
 * it. The row and separator logic is shared code in box_layout, called here with kRow; this class
 * supplies the members it works on. SetPos arranges the children and passes the size they need to
 * the scroll bars, while DoEvent offers events to the separator before the container.
 */
#include "duilib/horizontal_layout.h"

#include <cwchar>

#include "box_layout.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"

namespace DuiLib {

CHorizontalLayoutUI::CHorizontalLayoutUI()
    : m_iSepWidth(0), m_uButtonState(0), ptLastMouse{0, 0}, m_rcNewPos{0, 0, 0, 0}, m_bImmMode(false) {}

CControlUI* CHorizontalLayoutUI::CreateControl() { return new CHorizontalLayoutUI(); }
LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_HORIZONTALLAYOUT) == 0) return static_cast<CHorizontalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CHorizontalLayoutUI::GetControlFlags() const {
  return (IsEnabled() && m_iSepWidth != 0) ? UIFLAG_SETCURSOR : 0;
}

void CHorizontalLayoutUI::SetSepWidth(int iWidth) { m_iSepWidth = iWidth; }
// m_iSepWidth is kept unscaled; hit-testing and painting use this DPI-scaled value.
int CHorizontalLayoutUI::GetSepWidth() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_iSepWidth) : m_iSepWidth;
}
void CHorizontalLayoutUI::SetSepImmMode(bool bImmediately) {
  if (m_bImmMode == bImmediately) return;
  // Outside immediate mode a drag shows its band through post paint, so switching to immediate
  // mode in mid-drag has to withdraw that request.
  if ((m_uButtonState & UISTATE_CAPTURED) && !m_bImmMode && m_pManager) m_pManager->RemovePostPaint(this);
  m_bImmMode = bImmediately;
}
bool CHorizontalLayoutUI::IsSepImmMode() const { return m_bImmMode; }

void CHorizontalLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"sepwidth") == 0)
    SetSepWidth(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (CompareNoCase(pstrName, L"sepimm") == 0)
    SetSepImmMode(ParseBool(pstrValue));
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

RECT CHorizontalLayoutUI::GetThumbRect(bool bUseNew) const {
  // During a drag the caller can ask for the band at the pending position; otherwise it sits on
  // the current rectangle.
  RECT rc = (bUseNew && (m_uButtonState & UISTATE_CAPTURED)) ? m_rcNewPos : m_rcItem;
  return box_layout::ThumbRect(box_layout::kRow, rc, GetSepWidth());
}

void CHorizontalLayoutUI::DoEvent(TEventUI& event) {
  if (m_iSepWidth != 0) {
    const box_layout::Separator band{*this, m_pManager, m_rcItem, m_cxyFixed, m_uButtonState,
                                     ptLastMouse, m_rcNewPos, m_bImmMode, GetSepWidth()};
    // An event the separator has used up does not reach the container.
    if (box_layout::HandleSeparatorEvent(box_layout::kRow, band, event)) return;
  }
  CContainerUI::DoEvent(event);
}

void CHorizontalLayoutUI::DoPostPaint(HDC hDC, const RECT& rcPaint) {
  if ((m_uButtonState & UISTATE_CAPTURED) && !m_bImmMode) CRenderEngine::DrawColor(hDC, GetThumbRect(true), 0xAA000000);
  CContainerUI::DoPostPaint(hDC, rcPaint);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  // From here on rc is the client area, not the whole rectangle passed in.
  rc = GetClientPos();
  // Even without children the scroll bars must hear that nothing needs scrolling.
  if (m_items.IsEmpty()) {
    ProcessScrollBar(rc, 0, 0);
    return;
  }
  // Floating children are placed through the callback, by index.
  SIZE needed = box_layout::Arrange<box_layout::kRow>(m_items, rc, box_layout::VisibleBar(m_pHorizontalScrollBar),
                                    box_layout::VisibleBar(m_pVerticalScrollBar), m_iChildVAlign, GetChildPadding(),
                                    [this](int i) { SetFloatPos(i); });
  ProcessScrollBar(rc, needed.cx, needed.cy);
}

}  // namespace DuiLib
