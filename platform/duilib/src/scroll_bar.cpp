/*
 * Turns a scroll range and position into a thumb rectangle, and mouse input back into positions.
 * SetPos computes the button and thumb rectangles, so the setters for range, position and buttons
 * run it again on the current rectangle. DoEvent hit-tests those rectangles and sends new
 * positions through Scroll, which goes to the owning container when there is one and to
 * SetScrollPos otherwise. A drag keeps its starting pointer and position in members from button
 * down to button up. Painting reads the same rectangles and state bits, clipped to m_rcPaint,
 * which DoPaint has to fill first.
 */
#include "duilib/scroll_bar.h"

#include <algorithm>
#include <cwchar>

#include "duilib/container.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "mouse_pass_on.h"
#include "state_image.h"

namespace DuiLib {

namespace {
// Shortest thumb along the bar, so that a long range still leaves something to grab; a shorter
// track overrides it.
constexpr int kMinThumb = 16;
}

CScrollBarUI::CScrollBarUI()
    : m_bHorizontal(false),
      m_nRange(100),
      m_nScrollPos(0),
      m_nLineSize(8),
      m_pOwner(nullptr),
      m_ptLastMouse{0, 0},
      m_nLastScrollPos(0),
      m_nLastScrollOffset(0),
      m_nScrollRepeatDelay(0),
      m_bShowButton1(false),
      m_bShowButton2(false),
      m_rcButton1{0, 0, 0, 0},
      m_rcButton2{0, 0, 0, 0},
      m_rcThumb{0, 0, 0, 0},
      m_uButton1State(0),
      m_uButton2State(0),
      m_uThumbState(0),
      m_dwThumbColor(0xFF666666),
      m_dwThumbHotColor(0xFF888888),
      m_dwRailColor(0) {
  // Only the width is set, matching m_bHorizontal being false; SetHorizontal moves this thickness
  // to the height when the bar is turned and no height is set.
  m_cxyFixed.cx = DEFAULT_SCROLLBAR_SIZE;
  m_bVisible = false;
  m_dwBackColor = 0xFF2A2A2A;
}

CControlUI* CScrollBarUI::CreateControl() { return new CScrollBarUI(); }
LPCTSTR CScrollBarUI::GetClass() const { return L"ScrollBarUI"; }
LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_SCROLLBAR) == 0) return static_cast<CScrollBarUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

CContainerUI* CScrollBarUI::GetOwner() const { return m_pOwner; }
void CScrollBarUI::SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }

// Writes the flag itself instead of calling the base class, and drops m_bFocused so that a bar
// being shown or hidden does not go on counting as focused.
void CScrollBarUI::SetVisible(bool bVisible) {
  // The owner lays itself out again when its bars change; no parent update.
  m_bVisible = bVisible;
  if (m_bFocused) m_bFocused = false;
}

void CScrollBarUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!bEnable) {
    // Losing the captured bit ends a drag in progress: later mouse moves take the hover path in
    // DoEvent.
    m_uButton1State = m_uButton2State = m_uThumbState = 0;
  }
}

void CScrollBarUI::SetFocus() {
  if (m_pOwner)
    m_pOwner->SetFocus();
  else
    CControlUI::SetFocus();
}

bool CScrollBarUI::IsHorizontal() const { return m_bHorizontal; }
// Gives the bar its default thickness on the other side only if that side is still 0, so a
// thickness set earlier survives. A bar with height 0 becomes 0 wide and DEFAULT_SCROLLBAR_SIZE
// high, while one already 20 high keeps both values.
void CScrollBarUI::SetHorizontal(bool bHorizontal) {
  if (m_bHorizontal == bHorizontal) return;
  m_bHorizontal = bHorizontal;
  if (m_bHorizontal) {
    if (m_cxyFixed.cy == 0) {
      m_cxyFixed.cx = 0;
      m_cxyFixed.cy = DEFAULT_SCROLLBAR_SIZE;
    }
  } else if (m_cxyFixed.cx == 0) {
    m_cxyFixed.cx = DEFAULT_SCROLLBAR_SIZE;
    m_cxyFixed.cy = 0;
  }
  if (m_pOwner) m_pOwner->NeedUpdate();
}

int CScrollBarUI::GetScrollRange() const { return m_nRange; }
// A negative range counts as 0, which leaves no thumb. The position is pulled into the new range
// before SetPos runs, because the thumb would otherwise lie past the end of the track: position 80
// with a new range of 50 becomes 50.
void CScrollBarUI::SetScrollRange(int nRange) {
  if (nRange < 0) nRange = 0;
  m_nRange = nRange;
  if (m_nScrollPos > m_nRange) m_nScrollPos = m_nRange;
  SetPos(m_rcItem, true);
}
int CScrollBarUI::GetScrollPos() const { return m_nScrollPos; }
// Stops when the clamped position is unchanged, which spares a layout and repaint. The owner is
// not told; user input goes through Scroll for that.
void CScrollBarUI::SetScrollPos(int nPos) {
  nPos = std::clamp(nPos, 0, m_nRange);
  if (m_nScrollPos == nPos) return;
  m_nScrollPos = nPos;
  SetPos(m_rcItem, true);
}
int CScrollBarUI::GetLineSize() const { return m_nLineSize; }
// Zero or a negative size is ignored, since it would stop or reverse the buttons.
void CScrollBarUI::SetLineSize(int nSize) {
  if (nSize > 0) m_nLineSize = nSize;
}
bool CScrollBarUI::GetShowButton1() const { return m_bShowButton1; }
void CScrollBarUI::SetShowButton1(bool bShow) {
  m_bShowButton1 = bShow;
  SetPos(m_rcItem, true);
}
bool CScrollBarUI::GetShowButton2() const { return m_bShowButton2; }
void CScrollBarUI::SetShowButton2(bool bShow) {
  m_bShowButton2 = bShow;
  SetPos(m_rcItem, true);
}

void CScrollBarUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  // Continue from the rectangle the base class stored rather than from the argument.
  rc = m_rcItem;
  if (m_bHorizontal) {
    int cx = rc.right - rc.left;
    int cy = rc.bottom - rc.top;
    // A button is as long as the bar is thick; a hidden one has no length and takes nothing from
    // the track.
    int b1 = m_bShowButton1 ? cy : 0;
    int b2 = m_bShowButton2 ? cy : 0;
    m_rcButton1 = RECT{rc.left, rc.top, rc.left + b1, rc.bottom};
    m_rcButton2 = RECT{rc.right - b2, rc.top, rc.right, rc.bottom};
    int track = std::max(0, cx - b1 - b2);
    // With no range there is nothing to scroll, and both tests keep the divisions below away from
    // zero.
    if (m_nRange > 0 && track > 0) {
      // The thumb's share of the track is track / (track + range). A track of 200 with range 100
      // gives 40000 / 300 = 133; with range 3000 it gives 12, raised to 16.
      int thumb = std::max(kMinThumb, track * track / (track + m_nRange));
      // Comes after the minimum so that a track of 10 gets a thumb of 10, not 16.
      thumb = std::min(thumb, track);
      // The thumb travels over track - thumb, so position 0 touches one end and m_nRange the
      // other. With track 200, thumb 133, range 100 and position 50 the offset is 67 * 50 / 100 =
      // 33.
      int left = rc.left + b1 + (track - thumb) * m_nScrollPos / m_nRange;
      m_rcThumb = RECT{left, rc.top, left + thumb, rc.bottom};
    } else {
      m_rcThumb = RECT{0, 0, 0, 0};
    }
  } else {
    int cx = rc.right - rc.left;
    int cy = rc.bottom - rc.top;
    int b1 = m_bShowButton1 ? cx : 0;
    int b2 = m_bShowButton2 ? cx : 0;
    m_rcButton1 = RECT{rc.left, rc.top, rc.right, rc.top + b1};
    m_rcButton2 = RECT{rc.left, rc.bottom - b2, rc.right, rc.bottom};
    int track = std::max(0, cy - b1 - b2);
    // The same sums as for the horizontal bar, taken along the height; a change to one branch
    // belongs in the other too.
    if (m_nRange > 0 && track > 0) {
      int thumb = std::max(kMinThumb, track * track / (track + m_nRange));
      thumb = std::min(thumb, track);
      int top = rc.top + b1 + (track - thumb) * m_nScrollPos / m_nRange;
      m_rcThumb = RECT{rc.left, top, rc.right, top + thumb};
    } else {
      m_rcThumb = RECT{0, 0, 0, 0};
    }
  }
}

// With an owner, only the axis of this bar changes and the other keeps the owner's current value.
// m_nScrollPos is not written on that path, and the new position is handed over unclamped: a line
// step of 8 back from position 3 passes -5. Without an owner, SetScrollPos does the clamping.
void CScrollBarUI::Scroll(int nNewPos) {
  if (!m_pOwner) {
    SetScrollPos(nNewPos);
    return;
  }
  SIZE pos = m_pOwner->GetScrollPos();
  if (m_bHorizontal)
    pos.cx = nNewPos;
  else
    pos.cy = nNewPos;
  m_pOwner->SetScrollPos(pos);
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  if (PassMouseEventOn(*this, m_pOwner, event, [&] { CControlUI::DoEvent(event); })) return;
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
      // A disabled bar swallows the press, so it does not reach the owner either.
      if (!IsEnabled()) return;
      POINT pt = event.ptMouse;
      m_nLastScrollOffset = 0;
      if (rect_ops::Contains(m_rcButton1, pt)) {
        m_uButton1State |= UISTATE_PUSHED;
        Scroll(m_nScrollPos - m_nLineSize);
      } else if (rect_ops::Contains(m_rcButton2, pt)) {
        m_uButton2State |= UISTATE_PUSHED;
        Scroll(m_nScrollPos + m_nLineSize);
      } else if (rect_ops::Contains(m_rcThumb, pt)) {
        m_uThumbState |= UISTATE_CAPTURED | UISTATE_PUSHED;
        // The drag is measured from this pointer and position, not from the previous move.
        m_ptLastMouse = pt;
        m_nLastScrollPos = m_nScrollPos;
      } else {
        // A press on the rail moves one page towards the pointer.
        RECT client = m_pOwner ? m_pOwner->GetClientPos() : m_rcItem;
        int page = m_bHorizontal ? client.right - client.left : client.bottom - client.top;
        bool before = m_bHorizontal ? pt.x < m_rcThumb.left : pt.y < m_rcThumb.top;
        Scroll(m_nScrollPos + (before ? -page : page));
      }
      Invalidate();
      return;
    }
    case UIEVENT_BUTTONUP:
      m_nScrollRepeatDelay = 0;
      m_nLastScrollOffset = 0;
      // Cleared without asking where the pointer is, so a release outside the bar ends the drag as
      // well.
      m_uThumbState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
      m_uButton1State &= ~UISTATE_PUSHED;
      m_uButton2State &= ~UISTATE_PUSHED;
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uThumbState & UISTATE_CAPTURED) {
        int track, thumb, delta;
        if (m_bHorizontal) {
          track = m_rcItem.right - m_rcItem.left - (m_rcButton1.right - m_rcButton1.left) -
                  (m_rcButton2.right - m_rcButton2.left);
          thumb = m_rcThumb.right - m_rcThumb.left;
          delta = event.ptMouse.x - m_ptLastMouse.x;
        } else {
          track = m_rcItem.bottom - m_rcItem.top - (m_rcButton1.bottom - m_rcButton1.top) -
                  (m_rcButton2.bottom - m_rcButton2.top);
          thumb = m_rcThumb.bottom - m_rcThumb.top;
          delta = event.ptMouse.y - m_ptLastMouse.y;
        }
        int free = track - thumb;
        // Converts pointer travel to scroll units, the reverse of the offset in SetPos. With 67
        // free, range 100 and a drag of 10 from position 50, the result is 50 + 1000 / 67 = 64.
        // Starting from the press each time keeps rounding from adding up. A thumb that fills the
        // track cannot be dragged.
        if (free > 0) Scroll(m_nLastScrollPos + delta * m_nRange / free);
      } else {
        bool hot = rect_ops::Contains(m_rcThumb, event.ptMouse);
        UINT old = m_uThumbState;
        if (hot)
          m_uThumbState |= UISTATE_HOT;
        else
          m_uThumbState &= ~UISTATE_HOT;
        // Repaint only when the hover bit flips, not on every move.
        if (old != m_uThumbState) Invalidate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      return;
    case UIEVENT_MOUSELEAVE:
      // The captured bit stays, so a drag goes on when the pointer leaves the bar.
      m_uThumbState &= ~UISTATE_HOT;
      Invalidate();
      return;
    // Wheel and keys act on the container, which holds the scroll position for both axes.
    case UIEVENT_SCROLLWHEEL:
    case UIEVENT_KEYDOWN:
      if (m_pOwner)
        m_pOwner->DoEvent(event);
      else
        CControlUI::DoEvent(event);
      return;
    default:
      break;
  }
  if (m_pOwner)
    m_pOwner->DoEvent(event);
  else
    CControlUI::DoEvent(event);
}

// Attributes take effect in the order they arrive. A value is clamped to the range in force at
// that moment, so with the initial range of 100, value 500 followed by range 1000 leaves position
// 100; the range has to come first.
void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"button1normalimage"))
    m_sButton1NormalImage = pstrValue;
  else if (is(L"button1hotimage"))
    m_sButton1HotImage = pstrValue;
  else if (is(L"button1pushedimage"))
    m_sButton1PushedImage = pstrValue;
  else if (is(L"button2normalimage"))
    m_sButton2NormalImage = pstrValue;
  else if (is(L"button2hotimage"))
    m_sButton2HotImage = pstrValue;
  else if (is(L"button2pushedimage"))
    m_sButton2PushedImage = pstrValue;
  else if (is(L"thumbnormalimage"))
    m_sThumbNormalImage = pstrValue;
  else if (is(L"thumbhotimage"))
    m_sThumbHotImage = pstrValue;
  else if (is(L"thumbpushedimage"))
    m_sThumbPushedImage = pstrValue;
  else if (is(L"thumbcolor"))
    m_dwThumbColor = ParseColor(pstrValue);
  else if (is(L"thumbhotcolor"))
    m_dwThumbHotColor = ParseColor(pstrValue);
  else if (is(L"railnormalimage"))
    m_sRailNormalImage = pstrValue;
  else if (is(L"bknormalimage"))
    m_sBkNormalImage = pstrValue;
  else if (is(L"hor"))
    SetHorizontal(ParseBool(pstrValue));
  else if (is(L"linesize"))
    SetLineSize(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"range"))
    SetScrollRange(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"value"))
    SetScrollPos(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"showbutton1"))
    SetShowButton1(ParseBool(pstrValue));
  else if (is(L"showbutton2"))
    SetShowButton2(ParseBool(pstrValue));
  else
    CControlUI::SetAttribute(pstrName, pstrValue);
}

bool CScrollBarUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
  // m_rcPaint becomes the visible part of the bar, which the paint methods pass on as the clip;
  // without overlap there is nothing to draw.
  if (!rect_ops::Intersect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  PaintBk(hDC);
  PaintButtons(hDC);
  PaintThumb(hDC);
  PaintRail(hDC);
  return true;
}

void CScrollBarUI::PaintBk(HDC hDC) {
  PaintBkColor(hDC);
  if (!m_sBkNormalImage.IsEmpty()) DrawImage(hDC, m_sBkNormalImage);
}

void CScrollBarUI::PaintButtons(HDC hDC) {
  // The pushed image needs both the state and an image; otherwise the normal image is used, and
  // with neither the button is filled in the thumb colour.
  auto paintButton = [&](const RECT& rc, UINT state, const CDuiString& pushed, const CDuiString& normal) {
    const CDuiString& img = state_image::Pick({{(state & UISTATE_PUSHED) != 0, &pushed}}, normal);
    if (!img.IsEmpty())
      CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, img);
    else
      CRenderEngine::DrawColor(hDC, rc, m_dwThumbColor);
  };
  if (m_bShowButton1) paintButton(m_rcButton1, m_uButton1State, m_sButton1PushedImage, m_sButton1NormalImage);
  if (m_bShowButton2) paintButton(m_rcButton2, m_uButton2State, m_sButton2PushedImage, m_sButton2NormalImage);
}

void CScrollBarUI::PaintThumb(HDC hDC) {
  if (rect_ops::IsEmpty(m_rcThumb)) return;
  const CDuiString& img = state_image::Pick({{(m_uThumbState & UISTATE_PUSHED) != 0, &m_sThumbPushedImage},
                                             {(m_uThumbState & UISTATE_HOT) != 0, &m_sThumbHotImage}},
                                            m_sThumbNormalImage);
  if (!img.IsEmpty()) {
    CRenderEngine::DrawImageString(hDC, m_pManager, m_rcThumb, m_rcPaint, img);
    return;
  }
  // Without an image the thumb is drawn 2 units in from each long side and rounded by its
  // remaining thickness: a thumb 16 thick is painted 12 thick with a corner size of 12. The hit
  // area stays the full m_rcThumb.
  RECT r = m_rcThumb;
  if (m_bHorizontal) {
    r.top += 2;
    r.bottom -= 2;
  } else {
    r.left += 2;
    r.right -= 2;
  }
  DWORD color = (m_uThumbState & (UISTATE_HOT | UISTATE_PUSHED)) ? m_dwThumbHotColor : m_dwThumbColor;
  int radius = m_bHorizontal ? r.bottom - r.top : r.right - r.left;
  CRenderEngine::FillRoundRect(hDC, r, radius, radius, color);
}

// Painted last and into the thumb's rectangle, so this image lies on top of the thumb and moves
// with it; with no thumb it is not drawn.
void CScrollBarUI::PaintRail(HDC hDC) {
  if (m_sRailNormalImage.IsEmpty() || rect_ops::IsEmpty(m_rcThumb)) return;
  CRenderEngine::DrawImageString(hDC, m_pManager, m_rcThumb, m_rcPaint, m_sRailNormalImage);
}

}  // namespace DuiLib
