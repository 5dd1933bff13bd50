/*
 * Lets the user resize a vertical layout by dragging a band along a horizontal edge, a vertical
 * edge or the corner where both meet. A button press in a band starts the capture and copies the
 * item's rectangle to m_rcNewPos, moves change that copy, and the release makes it the item's
 * position. In immediate mode the layout follows during the drag; otherwise only the band is
 * repainted until the release.
 */
#include "controls/CCst_V_H_AdjLayoutUI.h"

#include <algorithm>
#include <cstdlib>

#include "win32/cursor.h"

using namespace DuiLib;

namespace {

// The right and bottom edges are outside, so adjoining rectangles do not share a point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT Union(RECT a, const RECT& b) {
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
  return a;
}

// Moves one edge by `delta` and keeps the extent between `lo` and `hi`: the
// edge stops at the limit it would pass.
void MoveEdge(LONG& edge, LONG other, bool trailing, LONG delta, int lo, int hi) {
  edge += delta;
  LONG extent = trailing ? edge - other : other - edge;
  // With top 100, bottom 300, a delta of 50 and a maximum of 220, the extent of 250 is cut to 220
  // and the bottom edge lands at 320. The inner max is there because std::clamp requires a lower
  // limit no greater than the upper one.
  extent = std::clamp<LONG>(extent, lo, std::max(lo, hi));
  edge = trailing ? other + extent : other - extent;
}

}  // namespace

void CCst_V_H_AdjLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"sepwidth") == 0) m_iSepWidth = static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
  CCst_VerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

int CCst_V_H_AdjLayoutUI::GetSepWidth() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_iSepWidth) : m_iSepWidth;
}

RECT CCst_V_H_AdjLayoutUI::GetSizeBand(bool vertical, bool pending) const {
  RECT rc = pending ? m_rcNewPos : m_rcItem;
  if (vertical) {
    // The sign picks the edge. For a rectangle from 100 to 300, a height of 8 gives the band 292
    // to 300 at the bottom, and -8 gives 100 to 108 at the top.
    const int h = GetSepHeight();
    if (h >= 0)
      rc.top = std::max<LONG>(rc.top, rc.bottom - h);
    else
      rc.bottom = std::min<LONG>(rc.top - h, rc.bottom);
  } else {
    const int w = GetSepWidth();
    if (w >= 0)
      rc.left = rc.right - w;
    else
      rc.right = rc.left - w;
  }
  return rc;
}

void CCst_V_H_AdjLayoutUI::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  // A separator size of 0 switches that direction off.
  const bool inVertical = GetSepHeight() != 0 && Inside(GetSizeBand(true), pt);
  const bool inHorizontal = GetSepWidth() != 0 && Inside(GetSizeBand(false), pt);
  const bool captured = (m_uButtonState & UISTATE_CAPTURED) != 0;

  if (event.Type == UIEVENT_BUTTONDOWN && IsEnabled() && (inVertical || inHorizontal)) {
    m_nDragMode = inVertical && inHorizontal ? kBothEdges : inVertical ? kVerticalEdge : kHorizontalEdge;
    m_uButtonState |= UISTATE_CAPTURED;
    ptLastMouse = pt;
    m_rcNewPos = m_rcItem;
    if (!m_bImmMode && m_pManager) m_pManager->AddPostPaint(this);
    return;
  }
  if (event.Type == UIEVENT_MOUSEMOVE && captured) {
    const LONG dx = pt.x - ptLastMouse.x, dy = pt.y - ptLastMouse.y;
    // Updated before the early returns below, so movement that is ignored is dropped and does not
    // add up into a later jump.
    ptLastMouse = pt;
    // The edges move on a copy: a return below leaves m_rcNewPos untouched, and in a corner drag
    // that holds back both directions.
    RECT rc = m_rcNewPos;
    if (m_nDragMode == kVerticalEdge || m_nDragMode == kBothEdges) {
      const int h = GetSepHeight();
      if (h >= 0) {
        // The pointer must have come out past the edge's band before the
        // edge follows it down, and above the edge before it follows it up.
        if ((dy > 0 && pt.y < m_rcNewPos.bottom + h) || (dy < 0 && pt.y > m_rcNewPos.bottom)) return;
        MoveEdge(rc.bottom, rc.top, true, dy, GetMinHeight(), GetMaxHeight());
      } else {
        if ((dy > 0 && pt.y < m_rcNewPos.top) || (dy < 0 && pt.y > m_rcNewPos.top - h)) return;
        MoveEdge(rc.top, rc.bottom, false, dy, GetMinHeight(), GetMaxHeight());
      }
    }
    if (m_nDragMode == kHorizontalEdge || m_nDragMode == kBothEdges) {
      const int w = GetSepWidth();
      if (w >= 0) {
        if ((dx > 0 && pt.x < m_rcNewPos.right - w) || (dx < 0 && pt.x > m_rcNewPos.right)) return;
        MoveEdge(rc.right, rc.left, true, dx, GetMinWidth(), GetMaxWidth());
      } else {
        if ((dx > 0 && pt.x < m_rcNewPos.left) || (dx < 0 && pt.x > m_rcNewPos.left - w)) return;
        MoveEdge(rc.left, rc.right, false, dx, GetMinWidth(), GetMaxWidth());
      }
    }
    // Taken before m_rcNewPos changes, because the old band has to be repainted too or its image
    // would stay on screen.
    const RECT bandBefore = GetSizeBand(true, true);
    m_rcNewPos = rc;
    const CDPI* dpi = m_pManager ? m_pManager->GetDPIObj() : nullptr;
    // The drag works in screen pixels while the fixed size is kept unscaled, hence ScaleBack. Both
    // dimensions become fixed, even when one edge is dragged.
    m_cxyFixed.cy = dpi ? dpi->ScaleBack(rc.bottom - rc.top) : rc.bottom - rc.top;
    m_cxyFixed.cx = dpi ? dpi->ScaleBack(rc.right - rc.left) : rc.right - rc.left;
    if (m_bImmMode) {
      m_rcItem = m_rcNewPos;
      NeedParentUpdate();
    } else if (m_pManager) {
      RECT invalid = Union(Union(bandBefore, GetSizeBand(true, true)), GetSizeBand(true));
      m_pManager->Invalidate(invalid);
    }
    return;
  }
  if (event.Type == UIEVENT_BUTTONUP && captured) {
    m_nDragMode = kNoDrag;
    m_uButtonState &= ~UISTATE_CAPTURED;
    m_rcItem = m_rcNewPos;
    // Pairs with AddPostPaint at the start of the drag, under the same condition.
    if (!m_bImmMode && m_pManager) m_pManager->RemovePostPaint(this);
    NeedParentUpdate();
    return;
  }
  if (event.Type == UIEVENT_SETCURSOR && IsEnabled() && (inVertical || inHorizontal)) {
    ::SetCursor(::LoadCursor(nullptr, inVertical && inHorizontal ? IDC_SIZENWSE
                                      : inVertical              ? IDC_SIZENS
                                                                : IDC_SIZEWE));
    return;
  }
  // Everything else is the container's, not the vertical layout's own
  // separator handling.
  CContainerUI::DoEvent(event);
}
