#include "duilib/horizontal_layout.h"

#include <algorithm>
#include <cwchar>

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "duilib/scroll_bar.h"
#include "window_bridge.h"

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
int CHorizontalLayoutUI::GetSepWidth() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_iSepWidth) : m_iSepWidth;
}
void CHorizontalLayoutUI::SetSepImmMode(bool bImmediately) {
  if (m_bImmMode == bImmediately) return;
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
  RECT rc = (bUseNew && (m_uButtonState & UISTATE_CAPTURED)) ? m_rcNewPos : m_rcItem;
  int sep = GetSepWidth();
  if (sep >= 0) return RECT{std::max(rc.left, rc.right - sep), rc.top, rc.right, rc.bottom};
  return RECT{rc.left, rc.top, std::min(rc.left - sep, rc.right), rc.bottom};
}

void CHorizontalLayoutUI::DoEvent(TEventUI& event) {
  if (m_iSepWidth != 0) {
    if (event.Type == UIEVENT_BUTTONDOWN && IsEnabled()) {
      if (rect_ops::Contains(GetThumbRect(false), event.ptMouse)) {
        m_uButtonState |= UISTATE_CAPTURED;
        ptLastMouse = event.ptMouse;
        m_rcNewPos = m_rcItem;
        if (!m_bImmMode && m_pManager) m_pManager->AddPostPaint(this);
        return;
      }
    }
    if (event.Type == UIEVENT_BUTTONUP) {
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        m_rcItem = m_rcNewPos;
        if (!m_bImmMode && m_pManager) m_pManager->RemovePostPaint(this);
        NeedParentUpdate();
        return;
      }
    }
    if (event.Type == UIEVENT_MOUSEMOVE) {
      if (m_uButtonState & UISTATE_CAPTURED) {
        LONG cx = event.ptMouse.x - ptLastMouse.x;
        ptLastMouse = event.ptMouse;
        RECT rc = m_rcNewPos;
        int sep = GetSepWidth();
        if (sep >= 0) {
          if (cx > 0 && event.ptMouse.x < m_rcNewPos.right - sep) return;
          if (cx < 0 && event.ptMouse.x > m_rcNewPos.right) return;
          rc.right += cx;
          if (rc.right - rc.left <= GetMinWidth()) {
            if (m_rcNewPos.right - m_rcNewPos.left <= GetMinWidth()) return;
            rc.right = rc.left + GetMinWidth();
          }
          if (rc.right - rc.left >= GetMaxWidth()) {
            if (m_rcNewPos.right - m_rcNewPos.left >= GetMaxWidth()) return;
            rc.right = rc.left + GetMaxWidth();
          }
        } else {
          if (cx > 0 && event.ptMouse.x < m_rcNewPos.left) return;
          if (cx < 0 && event.ptMouse.x > m_rcNewPos.left - sep) return;
          rc.left += cx;
          if (rc.right - rc.left <= GetMinWidth()) {
            if (m_rcNewPos.right - m_rcNewPos.left <= GetMinWidth()) return;
            rc.left = rc.right - GetMinWidth();
          }
          if (rc.right - rc.left >= GetMaxWidth()) {
            if (m_rcNewPos.right - m_rcNewPos.left >= GetMaxWidth()) return;
            rc.left = rc.right - GetMaxWidth();
          }
        }
        CDuiRect invalid = GetThumbRect(true);
        m_rcNewPos = rc;
        m_cxyFixed.cx = m_pManager ? m_pManager->GetDPIObj()->ScaleBack(rc.right - rc.left) : rc.right - rc.left;
        if (m_bImmMode) {
          m_rcItem = m_rcNewPos;
          NeedParentUpdate();
        } else {
          invalid.Join(GetThumbRect(true));
          invalid.Join(GetThumbRect(false));
          if (m_pManager) m_pManager->Invalidate(invalid);
        }
        return;
      }
    }
    if (event.Type == UIEVENT_SETCURSOR) {
      if (IsEnabled() && rect_ops::Contains(GetThumbRect(false), event.ptMouse)) {
        bridge::ShowCursor(IDC_SIZEWE);
        return;
      }
    }
  }
  CContainerUI::DoEvent(event);
}

void CHorizontalLayoutUI::DoPostPaint(HDC hDC, const RECT& rcPaint) {
  if ((m_uButtonState & UISTATE_CAPTURED) && !m_bImmMode) CRenderEngine::DrawColor(hDC, GetThumbRect(true), 0xAA000000);
  CContainerUI::DoPostPaint(hDC, rcPaint);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  rc = GetClientPos();
  if (m_items.IsEmpty()) {
    ProcessScrollBar(rc, 0, 0);
    return;
  }
  bool hbar = m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible();
  bool vbar = m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible();
  SIZE avail{rc.right - rc.left, rc.bottom - rc.top};
  if (vbar) avail.cy += m_pVerticalScrollBar->GetScrollRange();
  int childPadding = GetChildPadding();

  auto limitOf = [](CControlUI* c) {
    return SIZE{c->GetFixedWidth() > 0 ? c->GetFixedWidth() : c->GetMaxWidth(),
                c->GetFixedHeight() > 0 ? c->GetFixedHeight() : c->GetMaxHeight()};
  };

  int cyNeeded = 0, nAdjustables = 0, cxFixed = 0, nEstimateNum = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    if (!c->IsVisible() || c->IsFloat()) continue;
    RECT pad = c->GetPadding();
    SIZE limit = limitOf(c);
    SIZE sz = c->EstimateSize(SIZE{std::min<LONG>(limit.cx, avail.cx),
                                   std::min<LONG>(limit.cy, avail.cy - pad.top - pad.bottom)});
    if (sz.cx == 0) {
      ++nAdjustables;
    } else {
      sz.cx = std::max<LONG>(sz.cx, c->GetMinWidth());
      sz.cx = std::min<LONG>(sz.cx, c->GetMaxWidth());
    }
    cxFixed += sz.cx + pad.left + pad.right;
    sz.cy = std::max<LONG>(sz.cy, 0);
    sz.cy = std::max<LONG>(sz.cy, c->GetMinHeight());
    sz.cy = std::min<LONG>(sz.cy, c->GetMaxHeight());
    cyNeeded = std::max<int>(cyNeeded, sz.cy + pad.top + pad.bottom);
    ++nEstimateNum;
  }
  if (nEstimateNum > 1) cxFixed += (nEstimateNum - 1) * childPadding;

  int cxExpand = 0, leftover = 0;
  if (nAdjustables > 0) {
    cxExpand = std::max(0, (avail.cx - cxFixed) / nAdjustables);
    leftover = avail.cx - cxExpand * nAdjustables - cxFixed;
  }

  int remaining = avail.cx;
  int iPosX = rc.left;
  if (hbar) iPosX -= m_pHorizontalScrollBar->GetScrollPos();
  int vOffset = vbar ? m_pVerticalScrollBar->GetScrollPos() : 0;
  int vRange = vbar ? m_pVerticalScrollBar->GetScrollRange() : 0;
  int iEstimate = 0, iAdjustable = 0, cxFixedRemaining = cxFixed, cxNeeded = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    ++iEstimate;
    RECT pad = c->GetPadding();
    remaining -= pad.left;
    cxFixedRemaining -= pad.left + pad.right;
    if (iEstimate > 1) cxFixedRemaining -= childPadding;
    SIZE limit = limitOf(c);
    LONG availHeight = std::min<LONG>(limit.cy, avail.cy - pad.top - pad.bottom);
    SIZE sz = c->EstimateSize(SIZE{std::min<LONG>(limit.cx, remaining), availHeight});
    if (sz.cx == 0) {
      ++iAdjustable;
      sz.cx = cxExpand;
      if (leftover > 0) {
        ++sz.cx;
        --leftover;
      }
      if (iAdjustable == nAdjustables) sz.cx = std::max(0, remaining - static_cast<int>(pad.right) - cxFixedRemaining);
      sz.cx = std::max<LONG>(sz.cx, c->GetMinWidth());
      sz.cx = std::min<LONG>(sz.cx, c->GetMaxWidth());
    } else {
      sz.cx = std::max<LONG>(sz.cx, c->GetMinWidth());
      sz.cx = std::min<LONG>(sz.cx, c->GetMaxWidth());
      cxFixedRemaining -= sz.cx;
    }

    LONG cy = c->GetMaxHeight();
    if (cy == 0) cy = avail.cy - pad.top - pad.bottom;
    cy = std::max<LONG>(cy, 0);
    cy = std::min<LONG>(cy, availHeight);
    cy = std::max<LONG>(cy, c->GetMinHeight());

    LONG top;
    if (m_iChildVAlign == DT_VCENTER)
      top = (rc.top + rc.bottom) / 2 - cy / 2 + (vbar ? vRange / 2 - vOffset : 0);
    else if (m_iChildVAlign == DT_BOTTOM)
      top = rc.bottom - pad.bottom - cy + (vbar ? vRange - vOffset : 0);
    else
      top = rc.top + pad.top - vOffset;
    RECT rcCtrl{iPosX + pad.left, top, iPosX + pad.left + sz.cx, top + cy};
    c->SetPos(rcCtrl, false);

    iPosX += sz.cx + childPadding + pad.left + pad.right;
    cxNeeded += sz.cx + pad.left + pad.right;
    remaining -= sz.cx + childPadding + pad.right;
  }
  if (iEstimate > 1) cxNeeded += (iEstimate - 1) * childPadding;
  ProcessScrollBar(rc, cxNeeded, cyNeeded);
}

}  // namespace DuiLib
