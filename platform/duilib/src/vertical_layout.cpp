#include "duilib/vertical_layout.h"

#include <algorithm>
#include <cwchar>

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "duilib/scroll_bar.h"
#include "window_bridge.h"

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
int CVerticalLayoutUI::GetSepHeight() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_iSepHeight) : m_iSepHeight;
}
void CVerticalLayoutUI::SetSepImmMode(bool bImmediately) {
  if (m_bImmMode == bImmediately) return;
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
  RECT rc = (bUseNew && (m_uButtonState & UISTATE_CAPTURED)) ? m_rcNewPos : m_rcItem;
  int sep = GetSepHeight();
  if (sep >= 0) return RECT{rc.left, std::max(rc.top, rc.bottom - sep), rc.right, rc.bottom};
  return RECT{rc.left, rc.top, rc.right, std::min(rc.top - sep, rc.bottom)};
}

void CVerticalLayoutUI::DoEvent(TEventUI& event) {
  if (m_iSepHeight != 0) {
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
        LONG cy = event.ptMouse.y - ptLastMouse.y;
        ptLastMouse = event.ptMouse;
        RECT rc = m_rcNewPos;
        int sep = GetSepHeight();
        if (sep >= 0) {
          if (cy > 0 && event.ptMouse.y < m_rcNewPos.bottom + sep) return;
          if (cy < 0 && event.ptMouse.y > m_rcNewPos.bottom) return;
          rc.bottom += cy;
          if (rc.bottom - rc.top <= GetMinHeight()) {
            if (m_rcNewPos.bottom - m_rcNewPos.top <= GetMinHeight()) return;
            rc.bottom = rc.top + GetMinHeight();
          }
          if (rc.bottom - rc.top >= GetMaxHeight()) {
            if (m_rcNewPos.bottom - m_rcNewPos.top >= GetMaxHeight()) return;
            rc.bottom = rc.top + GetMaxHeight();
          }
        } else {
          if (cy > 0 && event.ptMouse.y < m_rcNewPos.top) return;
          if (cy < 0 && event.ptMouse.y > m_rcNewPos.top - sep) return;
          rc.top += cy;
          if (rc.bottom - rc.top <= GetMinHeight()) {
            if (m_rcNewPos.bottom - m_rcNewPos.top <= GetMinHeight()) return;
            rc.top = rc.bottom - GetMinHeight();
          }
          if (rc.bottom - rc.top >= GetMaxHeight()) {
            if (m_rcNewPos.bottom - m_rcNewPos.top >= GetMaxHeight()) return;
            rc.top = rc.bottom - GetMaxHeight();
          }
        }
        CDuiRect invalid = GetThumbRect(true);
        m_rcNewPos = rc;
        m_cxyFixed.cy = m_pManager ? m_pManager->GetDPIObj()->ScaleBack(rc.bottom - rc.top) : rc.bottom - rc.top;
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
        bridge::ShowCursor(IDC_SIZENS);
        return;
      }
    }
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
    ProcessScrollBar(rc, 0, 0);
    return;
  }
  bool hbar = m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible();
  bool vbar = m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible();
  SIZE avail{rc.right - rc.left, rc.bottom - rc.top};
  if (hbar) avail.cx += m_pHorizontalScrollBar->GetScrollRange();
  int childPadding = GetChildPadding();

  auto limitOf = [](CControlUI* c) {
    return SIZE{c->GetFixedWidth() > 0 ? c->GetFixedWidth() : c->GetMaxWidth(),
                c->GetFixedHeight() > 0 ? c->GetFixedHeight() : c->GetMaxHeight()};
  };

  int cxNeeded = 0, nAdjustables = 0, cyFixed = 0, nEstimateNum = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    if (!c->IsVisible() || c->IsFloat()) continue;
    RECT pad = c->GetPadding();
    SIZE limit = limitOf(c);
    SIZE sz = c->EstimateSize(SIZE{std::min<LONG>(limit.cx, avail.cx - pad.left - pad.right),
                                   std::min<LONG>(limit.cy, avail.cy)});
    if (sz.cy == 0) {
      ++nAdjustables;
    } else {
      sz.cy = std::max<LONG>(sz.cy, c->GetMinHeight());
      sz.cy = std::min<LONG>(sz.cy, c->GetMaxHeight());
    }
    cyFixed += sz.cy + pad.top + pad.bottom;
    sz.cx = std::max<LONG>(sz.cx, 0);
    sz.cx = std::max<LONG>(sz.cx, c->GetMinWidth());
    sz.cx = std::min<LONG>(sz.cx, c->GetMaxWidth());
    cxNeeded = std::max<int>(cxNeeded, sz.cx + pad.left + pad.right);
    ++nEstimateNum;
  }
  if (nEstimateNum > 1) cyFixed += (nEstimateNum - 1) * childPadding;

  int cyExpand = 0, leftover = 0;
  if (nAdjustables > 0) {
    cyExpand = std::max(0, (avail.cy - cyFixed) / nAdjustables);
    leftover = avail.cy - cyExpand * nAdjustables - cyFixed;
  }

  int remaining = avail.cy;
  int iPosY = rc.top;
  if (vbar) iPosY -= m_pVerticalScrollBar->GetScrollPos();
  int hOffset = hbar ? m_pHorizontalScrollBar->GetScrollPos() : 0;
  int hRange = hbar ? m_pHorizontalScrollBar->GetScrollRange() : 0;
  int iEstimate = 0, iAdjustable = 0, cyFixedRemaining = cyFixed, cyNeeded = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    ++iEstimate;
    RECT pad = c->GetPadding();
    remaining -= pad.top;
    cyFixedRemaining -= pad.top + pad.bottom;
    if (iEstimate > 1) cyFixedRemaining -= childPadding;
    SIZE limit = limitOf(c);
    LONG availWidth = std::min<LONG>(limit.cx, avail.cx - pad.left - pad.right);
    SIZE sz = c->EstimateSize(SIZE{availWidth, std::min<LONG>(limit.cy, remaining)});
    if (sz.cy == 0) {
      ++iAdjustable;
      sz.cy = cyExpand;
      if (leftover > 0) {
        ++sz.cy;
        --leftover;
      }
      if (iAdjustable == nAdjustables) sz.cy = std::max(0, remaining - static_cast<int>(pad.bottom) - cyFixedRemaining);
      sz.cy = std::max<LONG>(sz.cy, c->GetMinHeight());
      sz.cy = std::min<LONG>(sz.cy, c->GetMaxHeight());
    } else {
      sz.cy = std::max<LONG>(sz.cy, c->GetMinHeight());
      sz.cy = std::min<LONG>(sz.cy, c->GetMaxHeight());
      cyFixedRemaining -= sz.cy;
    }

    LONG cx = c->GetMaxWidth();
    if (cx == 0) cx = avail.cx - pad.left - pad.right;
    cx = std::max<LONG>(cx, 0);
    cx = std::min<LONG>(cx, availWidth);
    cx = std::max<LONG>(cx, c->GetMinWidth());

    LONG left;
    if (m_iChildAlign == DT_CENTER)
      left = (rc.left + rc.right) / 2 - cx / 2 + (hbar ? hRange / 2 - hOffset : 0);
    else if (m_iChildAlign == DT_RIGHT)
      left = rc.right - pad.right - cx + (hbar ? hRange - hOffset : 0);
    else
      left = rc.left + pad.left - hOffset;
    RECT rcCtrl{left, iPosY + pad.top, left + cx, iPosY + pad.top + sz.cy};
    c->SetPos(rcCtrl, false);

    iPosY += sz.cy + childPadding + pad.top + pad.bottom;
    cyNeeded += sz.cy + pad.top + pad.bottom;
    remaining -= sz.cy + childPadding + pad.bottom;
  }
  if (iEstimate > 1) cyNeeded += (iEstimate - 1) * childPadding;
  ProcessScrollBar(rc, cxNeeded, cyNeeded);
}

}  // namespace DuiLib
