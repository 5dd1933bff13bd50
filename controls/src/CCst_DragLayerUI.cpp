/*
 * A floating panel that the mouse drags about inside its parent. DoEvent offers each event to
 * HandleDrag first; only a cursor change made there ends the event, so presses and moves also
 * reach the adjustable layout below. A press records the start in m_rcDrag, moves shift that
 * rectangle and derive the layer's position from it, and a release ends the drag.
 */
#include "controls/CCst_DragLayerUI.h"

#include <algorithm>

#include "win32/cursor.h"

using namespace DuiLib;

namespace {

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The leading coordinate of a span [lead, lead + size) dragged over a parent
// span [lo, hi): at least `margin` of it stays inside the parent.
LONG KeepInside(LONG lead, LONG size, LONG lo, LONG hi, int margin) {
  // With a parent span of 0 to 500, a size of 220 and a margin of 20, a lead of -210 would leave
  // 10 inside and becomes -200, while a lead of 490 becomes 480.
  if (lead + size <= lo + margin) return lo + margin - size;
  if (hi <= lead + margin) return hi - margin;
  return lead;
}

}  // namespace

LPVOID CCst_DragLayerUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_DragLayer") == 0) return static_cast<CCst_DragLayerUI*>(this);
  return CCst_V_H_AdjLayoutUI::GetInterface(pstrName);
}

void CCst_DragLayerUI::InitLayer() {
  SetMinWidth(10);
  SetMinHeight(10);
  SetAttribute(L"bordercolor", L"#FF4499FF");
  SetAttribute(L"bordersize", L"0");
  SetAttribute(L"bkcolor", L"#20BCBCBC");
  SetAttribute(L"float", L"true");
  SetAttribute(L"pos", L"0,0,220,220");
  SetAttribute(L"sepimm", L"true");
  SetAttribute(L"sepheight", L"10");
  SetAttribute(L"sepwidth", L"10");
}

RECT CCst_DragLayerUI::GetDragRect() const {
  RECT rc = m_rcItem;
  // The strips along the right and bottom edges, as wide as the separators, do not start a drag: a
  // layer 220 wide with a sepwidth of 10 can be dragged by its first 210 pixels. The outer max
  // keeps the rectangle from turning inside out on a very small layer.
  rc.right = std::max(rc.left, rc.right - std::max(0, GetSepWidth()));
  rc.bottom = std::max(rc.top, rc.bottom - std::max(0, GetSepHeight()));
  return rc;
}

bool CCst_DragLayerUI::HandleDrag(TEventUI& event) {
  const POINT pt = event.ptMouse;
  const bool inDragArea = IsEnabled() && Inside(GetDragRect(), pt);
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (inDragArea) {
        m_bDragging = 1;
        m_ptDragStart = m_ptDragLast = pt;
        m_rcDrag = m_rcItem;
      }
      return false;
    case UIEVENT_MOUSEMOVE: {
      if (!m_bDragging) return false;
      const LONG dx = pt.x - m_ptDragLast.x, dy = pt.y - m_ptDragLast.y;
      // m_rcDrag follows the mouse unclamped; only the position derived from it is limited. After
      // the pointer overshoots an edge, the layer therefore waits until the pointer has come back
      // the same distance.
      m_rcDrag.left += dx;
      m_rcDrag.right += dx;
      m_rcDrag.top += dy;
      m_rcDrag.bottom += dy;
      m_ptDragLast = pt;
      const RECT parent = m_pParent ? m_pParent->GetPos() : RECT{0, 0, 0, 0};
      const LONG w = m_rcDrag.right - m_rcDrag.left, h = m_rcDrag.bottom - m_rcDrag.top;
      const LONG left = KeepInside(m_rcDrag.left, w, parent.left, parent.right, m_nDragMargin);
      const LONG top = KeepInside(m_rcDrag.top, h, parent.top, parent.bottom, m_nDragMargin);
      // A negative fixed position would anchor the layer at the parent's far
      // edge (the kit's float rule) and make it jump: past the leading edges
      // it stops at them instead.
      SetFixedXY(SIZE{std::max<LONG>(0, left - parent.left), std::max<LONG>(0, top - parent.top)});
      NeedParentUpdate();
      return false;
    }
    case UIEVENT_BUTTONUP:
      if (inDragArea) {
        m_ptDragLast = pt;
        m_rcDrag = m_rcItem;
      }
      m_bDragging = 0;
      return false;
    case UIEVENT_SETCURSOR:
      if (!inDragArea) return false;
      ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
      return true;
    default:
      return false;
  }
}

void CCst_DragLayerUI::DoEvent(TEventUI& event) {
  if (HandleDrag(event)) return;
  CCst_V_H_AdjLayoutUI::DoEvent(event);
}
