/*
 * Holds child controls and gives them layout, painting, hit testing and scrolling. Children live
 * in m_items, whose order is their drawing order, with m_itemSet as a quick test of membership;
 * the two scroll bars are kept apart from both. SetPos places the children and ends in
 * ProcessScrollBar, which shows or hides the bars and may run the layout again. Keys and wheel go
 * through DoEvent to the line and page methods and end in SetScrollPos, which moves the children
 * by what the bar really moved.
 */
#include "duilib/container.h"

#include <algorithm>
#include <cwchar>

#include "duilib/list.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "duilib/scroll_bar.h"
#include "mouse_pass_on.h"
#include "window_bridge.h"

namespace DuiLib {

namespace {
constexpr int kDefaultScrollStep = 20;
constexpr int kDefaultScrollBarWidth = 12;

// The scroll keys move the scroll position along one axis (cx or cy) by a
// line or a page, or to its start or end; the other axis keeps its place.
void ScrollAxisBy(CContainerUI& c, LONG SIZE::*axis, LONG delta) {
  // A hidden bar reads as 0 and ignores what is written, so sending both axes back leaves the
  // other one alone.
  SIZE s = c.GetScrollPos();
  s.*axis += delta;
  c.SetScrollPos(s);
}

void ScrollAxisTo(CContainerUI& c, LONG SIZE::*axis, LONG to) {
  SIZE s = c.GetScrollPos();
  s.*axis = to;
  c.SetScrollPos(s);
}

// A page: the client extent between `lead` and `trail` less one line, at
// least one line.
LONG PageStep(const CContainerUI& c, LONG RECT::*lead, LONG RECT::*trail) {
  RECT rc = c.GetClientPos();
  // With a step of 20, a client 200 high pages by 180, so one line stays in view; a client 30 high
  // would give 10 and pages by 20 instead.
  return std::max<LONG>(c.GetScrollStepSize(), rc.*trail - rc.*lead - c.GetScrollStepSize());
}
}  // namespace

CContainerUI::CContainerUI()
    : m_rcInset{0, 0, 0, 0},
      m_iChildPadding(0),
      m_iChildAlign(DT_LEFT),
      m_iChildVAlign(DT_TOP),
      m_bAutoDestroy(true),
      m_bDelayedDestroy(true),
      m_bMouseChildEnabled(true),
      m_nScrollStepSize(0),
      m_pVerticalScrollBar(nullptr),
      m_pHorizontalScrollBar(nullptr) {}

CContainerUI::~CContainerUI() {
  // Makes RemoveAll delete the children on the spot instead of queueing them with the manager, so
  // they are gone before their parent is. The bars are not in m_items and need their own delete.
  m_bDelayedDestroy = false;
  RemoveAll();
  delete m_pVerticalScrollBar;
  delete m_pHorizontalScrollBar;
}

CControlUI* CContainerUI::CreateControl() { return new CContainerUI(); }
LPCTSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
  // The result travels as a void pointer, so a caller must cast it back to exactly the type that
  // belongs to the name it asked for.
  if (CompareNoCase(pstrName, DUI_CTR_ICONTAINER) == 0) return static_cast<IContainerUI*>(this);
  if (CompareNoCase(pstrName, DUI_CTR_CONTAINER) == 0) return static_cast<CContainerUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const { return static_cast<CControlUI*>(m_items.GetAt(iIndex)); }

int CContainerUI::GetItemIndex(CControlUI* pControl) const { return m_items.Find(pControl); }

bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int from = m_items.Find(pControl);
  if (from < 0 || iIndex < 0 || iIndex >= m_items.GetSize()) return false;
  // The index counts after the removal: in A B C D, moving A to 2 gives B C A D. m_itemSet stays
  // as it is, since the same controls remain.
  m_items.Remove(from);
  m_items.InsertAt(iIndex, pControl);
  NeedUpdate();
  return true;
}

int CContainerUI::GetCount() const { return m_items.GetSize(); }

bool CContainerUI::Add(CControlUI* pControl) {
  // The insert both tests for a duplicate and records the control, so null or a control already
  // held here is refused before anything about it changes.
  if (!pControl || !m_itemSet.insert(pControl).second) return false;
  AdoptItem(pControl);
  return m_items.Add(pControl);
}

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl || !m_itemSet.insert(pControl).second) return false;
  // An index out of range means the end: with three items, both -1 and 7 become 3.
  if (iIndex < 0 || iIndex > m_items.GetSize()) iIndex = m_items.GetSize();
  AdoptItem(pControl);
  return m_items.InsertAt(iIndex, pControl);
}

void CContainerUI::AdoptItem(CControlUI* pControl) {
  // Either way this container becomes the parent; with a manager the control is also set up
  // through it.
  if (m_pManager)
    m_pManager->InitControls(pControl, this);
  else
    pControl->SetManager(nullptr, this, false);
  // A hidden container needs no layout for the new child, but must hide it here, because
  // SetVisible only tells the children when the flag changes.
  if (IsVisible())
    NeedUpdate();
  else
    pControl->SetInternVisible(false);
}

bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  // The set answers for strangers without a search through the list.
  if (!m_itemSet.count(pControl)) return false;
  int i = m_items.Find(pControl);
  if (i < 0) return false;
  return RemoveItem(i, bDoNotDestroy);
}

bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) { return RemoveItem(iIndex, bDoNotDestroy); }

// Unlinks the control from list and set before any destruction. When bDoNotDestroy is set or
// m_bAutoDestroy is off, the control lives on and the caller must see to it.
bool CContainerUI::RemoveItem(int iIndex, bool bDoNotDestroy) {
  CControlUI* pControl = ItemAt(iIndex);
  if (!pControl) return false;
  m_items.Remove(iIndex);
  m_itemSet.erase(pControl);
  NeedUpdate();
  if (!bDoNotDestroy && m_bAutoDestroy) {
    // A child can be removed from within its own event handler, where an immediate delete would
    // free it under the running code. Without a manager there is nowhere to queue it.
    if (m_bDelayedDestroy && m_pManager)
      m_pManager->AddDelayedCleanup(pControl);
    else
      delete pControl;
  }
  return true;
}

void CContainerUI::RemoveAll() {
  // Take the children out first, so that a child's destructor never sees a
  // half-emptied list.
  CStdPtrArray items = m_items;
  m_items.Empty();
  m_itemSet.clear();
  // With auto destroy off the children are only let go, not freed; a combo's drop list depends on
  // this to give its items back.
  if (m_bAutoDestroy) {
    for (int i = 0; i < items.GetSize(); ++i) {
      auto* c = static_cast<CControlUI*>(items.GetAt(i));
      if (m_bDelayedDestroy && m_pManager)
        m_pManager->AddDelayedCleanup(c);
      else
        delete c;
    }
  }
  NeedUpdate();
}

void CContainerUI::DoEvent(TEventUI& event) {
  // The mouse events that are passed on to the parent end here; the callback gives the control's
  // own handling where that is wanted.
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CControlUI::DoEvent(event); })) return;
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    return;
  }
  // The vertical bar comes first: the horizontal one gets the keys and the wheel only when no
  // vertical bar is visible and enabled. Keys that don't scroll fall through to CControlUI at the
  // end.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() && m_pVerticalScrollBar->IsEnabled()) {
    if (event.Type == UIEVENT_KEYDOWN) {
      switch (event.chKey) {
        case VK_DOWN:
          LineDown();
          return;
        case VK_UP:
          LineUp();
          return;
        case VK_NEXT:
          PageDown();
          return;
        case VK_PRIOR:
          PageUp();
          return;
        case VK_HOME:
          HomeUp();
          return;
        case VK_END:
          EndDown();
          return;
        default:
          break;
      }
    } else if (event.Type == UIEVENT_SCROLLWHEEL) {
      if (LOWORD(event.wParam) == 0 /* SB_LINEUP */)
        LineUp();
      else
        LineDown();
      return;
    }
  } else if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible() && m_pHorizontalScrollBar->IsEnabled()) {
    if (event.Type == UIEVENT_KEYDOWN) {
      switch (event.chKey) {
        case VK_RIGHT:
          LineRight();
          return;
        case VK_LEFT:
          LineLeft();
          return;
        case VK_NEXT:
          PageRight();
          return;
        case VK_PRIOR:
          PageLeft();
          return;
        case VK_HOME:
          HomeLeft();
          return;
        case VK_END:
          EndRight();
          return;
        default:
          break;
      }
    } else if (event.Type == UIEVENT_SCROLLWHEEL) {
      if (LOWORD(event.wParam) == 0)
        LineLeft();
      else
        LineRight();
      return;
    }
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  // The children get IsVisible() and not bVisible, so a container shown again under a hidden
  // parent does not show them too early.
  for (int i = 0; i < m_items.GetSize(); ++i) ItemAt(i)->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  // Hands the state down level by level; an inner container does the same for its own children.
  for (int i = 0; i < m_items.GetSize(); ++i) ItemAt(i)->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool bEnable) {
  // The children keep their own flags; while this container is disabled no
  // mouse input, focus or Tab stop reaches any of them.
  CControlUI::SetEnabled(bEnable);
  if (!bEnable && m_pManager) {
    CControlUI* focus = m_pManager->GetFocus();
    // Walks up from the focused control; if the walk meets this container, the focus is on it or
    // somewhere below it and has to be dropped.
    for (CControlUI* p = focus; p; p = p->GetParent())
      if (p == this) {
        m_pManager->SetFocus(nullptr, false);
        break;
      }
  }
}

void CContainerUI::SetMouseEnabled(bool bEnable) {
  // The bars are no items and have to be told on their own; the children's flags are not touched.
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetMouseEnabled(bEnable);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetMouseEnabled(bEnable);
  CControlUI::SetMouseEnabled(bEnable);
}

RECT CContainerUI::GetInset() const {
  // The inset is stored unscaled and scaled on each read: 10 becomes 15 at 150 percent. SetInset
  // expects the unscaled value, so feeding it the result of this method would scale twice.
  RECT rc = m_rcInset;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&rc);
  return rc;
}
void CContainerUI::SetInset(RECT rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const {
  // Scaled on reading, like the inset, while m_iChildPadding keeps the value as set.
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_iChildPadding) : m_iChildPadding;
}
void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}
UINT CContainerUI::GetChildAlign() const { return m_iChildAlign; }
void CContainerUI::SetChildAlign(UINT iAlign) {
  m_iChildAlign = iAlign;
  NeedUpdate();
}
UINT CContainerUI::GetChildVAlign() const { return m_iChildVAlign; }
void CContainerUI::SetChildVAlign(UINT iVAlign) {
  m_iChildVAlign = iVAlign;
  NeedUpdate();
}
bool CContainerUI::IsAutoDestroy() const { return m_bAutoDestroy; }
void CContainerUI::SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }
bool CContainerUI::IsDelayedDestroy() const { return m_bDelayedDestroy; }
void CContainerUI::SetDelayedDestroy(bool bDelayed) { m_bDelayedDestroy = bDelayed; }
bool CContainerUI::IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
void CContainerUI::SetMouseChildEnabled(bool bEnable) { m_bMouseChildEnabled = bEnable; }

// Finds the nearest visible and enabled list item, starting with iIndex itself, which is first
// pulled into range. Forward stops at the end; backward turns round and tries the items after
// iIndex as well. Of five items with only the last selectable, backward from 3 gives 4; with only
// item 1 selectable, forward from 3 gives -1.
int CContainerUI::FindSelectable(int iIndex, bool bForward) const {
  int count = GetCount();
  if (count == 0) return -1;
  iIndex = std::clamp(iIndex, 0, count - 1);
  auto selectable = [&](int i) {
    CControlUI* c = GetItemAt(i);
    return c && c->GetInterface(DUI_CTR_LISTITEM) && c->IsVisible() && c->IsEnabled();
  };
  if (bForward) {
    for (int i = iIndex; i < count; ++i)
      if (selectable(i)) return i;
    return -1;
  }
  for (int i = iIndex; i >= 0; --i)
    if (selectable(i)) return i;
  for (int i = iIndex + 1; i < count; ++i)
    if (selectable(i)) return i;
  return -1;
}

// Takes the inset and the visible bars off the container's rectangle. A container from 0 to 100
// with an inset of 1 and a vertical bar of 12 has a client from 1 to 87.
RECT CContainerUI::GetClientPos() const {
  RECT rc = m_rcItem;
  RECT inset = GetInset();
  rc.left += inset.left;
  rc.top += inset.top;
  rc.right -= inset.right;
  rc.bottom -= inset.bottom;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) rc.right -= m_pVerticalScrollBar->GetFixedWidth();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    rc.bottom -= m_pHorizontalScrollBar->GetFixedHeight();
  // Inset and bars can be larger than the container; the area then shrinks to nothing instead of
  // turning inside out.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

// Puts each visible child that doesn't float at the top left of the client area, so they lie over
// one another. As no content size is worked out, bars are given 0 as the need, which hides them.
void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_items.IsEmpty()) {
    ProcessScrollBar(GetClientPos(), 0, 0);
    return;
  }
  RECT client = GetClientPos();
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    SIZE avail{client.right - client.left, client.bottom - client.top};
    SIZE sz = c->EstimateSize(avail);
    // An estimate of 0 means fill: in a client of 200 by 100, an estimate of 50 by 0 becomes 50 by
    // 100.
    if (sz.cx == 0) sz.cx = avail.cx;
    if (sz.cy == 0) sz.cy = avail.cy;
    // std::clamp needs its lower bound not to exceed the upper one, so the maximum is raised to
    // the minimum if needed: a minimum of 80 with a maximum of 50 gives 80.
    sz.cx = std::clamp<LONG>(sz.cx, c->GetMinWidth(), std::max(c->GetMinWidth(), c->GetMaxWidth()));
    sz.cy = std::clamp<LONG>(sz.cy, c->GetMinHeight(), std::max(c->GetMinHeight(), c->GetMaxHeight()));
    c->SetPos(RECT{client.left, client.top, client.left + sz.cx, client.top + sz.cy}, false);
  }
  ProcessScrollBar(client, 0, 0);
}

bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  RECT rcTemp;
  // Nothing to draw is no reason to stop, so this returns true; false comes only from a child or a
  // bar and ends the painting at once, border included.
  if (!rect_ops::Intersect(&rcTemp, rcPaint, m_rcItem)) return true;
  m_rcPaint = rcTemp;
  bool round = m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0;
  {
    // The inner block limits the life of the clip, so that the border below is drawn after it has
    // ended.
    CRenderClip clip;
    if (round)
      CRenderClip::GenerateRoundClip(hDC, rcTemp, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, clip);
    else
      CRenderClip::GenerateClip(hDC, rcTemp, clip);
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);

    if (!m_items.IsEmpty()) {
      RECT rc = GetClientPos();
      RECT rcChildren;
      if (rect_ops::Intersect(&rcChildren, rcPaint, rc)) {
        CRenderClip childClip;
        CRenderClip::GenerateClip(hDC, rcChildren, childClip);
        for (int i = 0; i < m_items.GetSize(); ++i) {
          CControlUI* c = ItemAt(i);
          if (!c->IsVisible() || c->IsFloat()) continue;
          RECT r;
          // The child must touch both the area to repaint and the client area; r only serves these
          // tests, and the child clips itself against rcPaint.
          if (!rect_ops::Intersect(&r, rcPaint, c->GetPos())) continue;
          if (!rect_ops::Intersect(&r, rc, c->GetPos())) continue;
          if (!c->Paint(hDC, rcPaint, pStopControl)) return false;
        }
      }
      // Floating children are drawn over the others, clipped to this
      // container only.
      for (int i = 0; i < m_items.GetSize(); ++i) {
        CControlUI* c = ItemAt(i);
        if (!c->IsVisible() || !c->IsFloat()) continue;
        RECT r;
        if (!rect_ops::Intersect(&r, rcPaint, c->GetPos())) continue;
        if (!rect_ops::Intersect(&r, m_rcItem, c->GetPos())) continue;
        if (!c->Paint(hDC, rcPaint, pStopControl)) return false;
      }
    }
    // Painted after the children, so the bars lie on top, and outside the child clip, which would
    // cut them off.
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
      if (!m_pVerticalScrollBar->Paint(hDC, rcPaint, pStopControl)) return false;
    }
    if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
      if (!m_pHorizontalScrollBar->Paint(hDC, rcPaint, pStopControl)) return false;
    }
  }
  PaintBorder(hDC);
  return true;
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"inset")) {
    SetInset(ParseRect(pstrValue));
  } else if (is(L"mousechild")) {
    SetMouseChildEnabled(ParseBool(pstrValue));
  } else if (is(L"vscrollbar")) {
    // EnableScrollBar sets both bars at once, so the present state of the other one is passed
    // along to keep it.
    EnableScrollBar(ParseBool(pstrValue), GetHorizontalScrollBar() != nullptr);
  } else if (is(L"vscrollbarstyle")) {
    // Kept as well as applied, so the style may come before or after the attribute that creates
    // the bar: EnableScrollBar applies the kept text to a new bar.
    m_sVerticalScrollBarStyle = pstrValue;
    if (m_pVerticalScrollBar) m_pVerticalScrollBar->ApplyAttributeList(pstrValue);
  } else if (is(L"hscrollbar")) {
    EnableScrollBar(GetVerticalScrollBar() != nullptr, ParseBool(pstrValue));
  } else if (is(L"hscrollbarstyle")) {
    m_sHorizontalScrollBarStyle = pstrValue;
    if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->ApplyAttributeList(pstrValue);
  } else if (is(L"childpadding")) {
    SetChildPadding(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"childalign")) {
    // A word that matches none of these leaves the alignment unchanged.
    if (CompareNoCase(pstrValue, L"left") == 0)
      SetChildAlign(DT_LEFT);
    else if (CompareNoCase(pstrValue, L"center") == 0)
      SetChildAlign(DT_CENTER);
    else if (CompareNoCase(pstrValue, L"right") == 0)
      SetChildAlign(DT_RIGHT);
  } else if (is(L"childvalign")) {
    if (CompareNoCase(pstrValue, L"top") == 0)
      SetChildVAlign(DT_TOP);
    else if (CompareNoCase(pstrValue, L"vcenter") == 0 || CompareNoCase(pstrValue, L"center") == 0)
      SetChildVAlign(DT_VCENTER);
    else if (CompareNoCase(pstrValue, L"bottom") == 0)
      SetChildVAlign(DT_BOTTOM);
  } else if (is(L"scrollstepsize")) {
    SetScrollStepSize(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // The children get this container as their parent, not pParent, which is for the container
  // itself.
  for (int i = 0; i < m_items.GetSize(); ++i) ItemAt(i)->SetManager(pManager, this, bInit);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(pManager, this, bInit);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

// Returns the first match in the order bars, children, then the container itself, or the container
// first with UIFIND_ME_FIRST. With UIFIND_HITTEST, pData must point to a POINT, and a point
// outside the container ends the search at once.
CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  bool hit = (uFlags & UIFIND_HITTEST) != 0;
  const POINT* pt = hit ? static_cast<const POINT*>(pData) : nullptr;
  if (hit && !rect_ops::Contains(m_rcItem, *pt)) return nullptr;
  // With mouse input to the children switched off, a hit can only be a scroll bar or the container
  // itself.
  if (hit && !m_bMouseChildEnabled) {
    CControlUI* r = nullptr;
    if (m_pVerticalScrollBar) r = m_pVerticalScrollBar->FindControl(Proc, pData, uFlags);
    if (!r && m_pHorizontalScrollBar) r = m_pHorizontalScrollBar->FindControl(Proc, pData, uFlags);
    if (!r) r = CControlUI::FindControl(Proc, pData, uFlags);
    return r;
  }
  if (uFlags & UIFIND_UPDATETEST) {
    // Below a container that was not marked, nothing asked for an update
    // since the last search.
    if (!m_bUpdateNeeded && !m_bSubtreeUpdateNeeded) return nullptr;
    // Cleared before the children are searched, so a request made from here on sets it again and
    // isn't lost.
    m_bSubtreeUpdateNeeded = false;
  }
  if (uFlags & UIFIND_ME_FIRST) {
    CControlUI* r = CControlUI::FindControl(Proc, pData, uFlags);
    if (r) return r;
  }
  if (m_pVerticalScrollBar) {
    CControlUI* r = m_pVerticalScrollBar->FindControl(Proc, pData, uFlags);
    if (r) return r;
  }
  if (m_pHorizontalScrollBar) {
    CControlUI* r = m_pHorizontalScrollBar->FindControl(Proc, pData, uFlags);
    if (r) return r;
  }
  int n = m_items.GetSize();
  bool topFirst = (uFlags & UIFIND_TOP_FIRST) != 0;
  if (hit) {
    RECT client = GetClientPos();
    // Floating children lie over the others: they are hit first.
    for (int k = 0; k < n; ++k) {
      // Later items are drawn over earlier ones, so top first means backwards: with three items, k
      // = 0, 1, 2 visits 2, 1, 0.
      int i = topFirst ? n - 1 - k : k;
      CControlUI* c = ItemAt(i);
      if (!c->IsFloat()) continue;
      CControlUI* r = c->FindControl(Proc, pData, uFlags);
      if (r) return r;
    }
    // Matches the clipping in DoPaint: an ordinary child that reaches under the inset or a bar
    // can't be hit there, while a floating one can be hit anywhere in the container.
    if (rect_ops::Contains(client, *pt)) {
      for (int k = 0; k < n; ++k) {
        int i = topFirst ? n - 1 - k : k;
        CControlUI* c = ItemAt(i);
        if (c->IsFloat()) continue;
        CControlUI* r = c->FindControl(Proc, pData, uFlags);
        if (r) return r;
      }
    }
  } else {
    for (int k = 0; k < n; ++k) {
      int i = topFirst ? n - 1 - k : k;
      CControlUI* r = ItemAt(i)->FindControl(Proc, pData, uFlags);
      if (r) return r;
    }
  }
  if (!(uFlags & UIFIND_ME_FIRST)) return CControlUI::FindControl(Proc, pData, uFlags);
  return nullptr;
}

SIZE CContainerUI::GetScrollPos() const {
  SIZE s{0, 0};
  // A hidden bar counts as position 0, whatever it holds.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) s.cy = m_pVerticalScrollBar->GetScrollPos();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) s.cx = m_pHorizontalScrollBar->GetScrollPos();
  return s;
}

SIZE CContainerUI::GetScrollRange() const {
  SIZE s{0, 0};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) s.cy = m_pVerticalScrollBar->GetScrollRange();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    s.cx = m_pHorizontalScrollBar->GetScrollRange();
  return s;
}

void CContainerUI::SetScrollPos(SIZE szPos, bool bMsg) {
  int cx = 0, cy = 0;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    int old = m_pVerticalScrollBar->GetScrollPos();
    m_pVerticalScrollBar->SetScrollPos(szPos.cy);
    // Reads back what the bar accepted, since it may differ from the request. If the bar goes from
    // 40 to 60 when asked for 100, cy is 20 and the children move up by 20.
    cy = m_pVerticalScrollBar->GetScrollPos() - old;
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    int old = m_pHorizontalScrollBar->GetScrollPos();
    m_pHorizontalScrollBar->SetScrollPos(szPos.cx);
    cx = m_pHorizontalScrollBar->GetScrollPos() - old;
  }
  // At the end of the range nothing moves, so there is no repaint and no scroll message either.
  if (cx == 0 && cy == 0) return;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* c = ItemAt(i);
    // Floating children keep their place while the others scroll.
    if (!c->IsVisible() || c->IsFloat()) continue;
    c->Move(SIZE{-cx, -cy}, false);
  }
  Invalidate();
  if (bMsg && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, 0, 0);
}

void CContainerUI::SetScrollStepSize(int nSize) {
  // Zero or less is ignored and keeps the former step; until one is set, the default applies.
  if (nSize > 0) m_nScrollStepSize = nSize;
}
int CContainerUI::GetScrollStepSize() const { return m_nScrollStepSize > 0 ? m_nScrollStepSize : kDefaultScrollStep; }

void CContainerUI::LineUp() { ScrollAxisBy(*this, &SIZE::cy, -GetScrollStepSize()); }
void CContainerUI::LineDown() { ScrollAxisBy(*this, &SIZE::cy, GetScrollStepSize()); }
void CContainerUI::PageUp() { ScrollAxisBy(*this, &SIZE::cy, -PageStep(*this, &RECT::top, &RECT::bottom)); }
void CContainerUI::PageDown() { ScrollAxisBy(*this, &SIZE::cy, PageStep(*this, &RECT::top, &RECT::bottom)); }
void CContainerUI::HomeUp() { ScrollAxisTo(*this, &SIZE::cy, 0); }
// The range is the content size less the visible extent, so it is also the position that shows the
// end.
void CContainerUI::EndDown() { ScrollAxisTo(*this, &SIZE::cy, GetScrollRange().cy); }
void CContainerUI::LineLeft() { ScrollAxisBy(*this, &SIZE::cx, -GetScrollStepSize()); }
void CContainerUI::LineRight() { ScrollAxisBy(*this, &SIZE::cx, GetScrollStepSize()); }
void CContainerUI::PageLeft() { ScrollAxisBy(*this, &SIZE::cx, -PageStep(*this, &RECT::left, &RECT::right)); }
void CContainerUI::PageRight() { ScrollAxisBy(*this, &SIZE::cx, PageStep(*this, &RECT::left, &RECT::right)); }
void CContainerUI::HomeLeft() { ScrollAxisTo(*this, &SIZE::cx, 0); }
void CContainerUI::EndRight() { ScrollAxisTo(*this, &SIZE::cx, GetScrollRange().cx); }

// Brings both bars to the wanted state; a bar that already is in it stays untouched. Switching one
// off deletes it, so pointers got earlier from GetVerticalScrollBar or GetHorizontalScrollBar are
// then stale.
void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  if (bEnableVertical && !m_pVerticalScrollBar) {
    m_pVerticalScrollBar = new CScrollBarUI();
    m_pVerticalScrollBar->SetOwner(this);
    m_pVerticalScrollBar->SetManager(m_pManager, this, false);
    // The later setting wins: first the built-in width, then the manager's default attributes,
    // then this container's own style.
    m_pVerticalScrollBar->SetFixedWidth(kDefaultScrollBarWidth);
    if (m_pManager) {
      LPCTSTR def = m_pManager->GetDefaultAttributeList(L"VScrollBar");
      if (def) m_pVerticalScrollBar->ApplyAttributeList(def);
    }
    if (!m_sVerticalScrollBarStyle.IsEmpty()) m_pVerticalScrollBar->ApplyAttributeList(m_sVerticalScrollBarStyle);
  } else if (!bEnableVertical && m_pVerticalScrollBar) {
    delete m_pVerticalScrollBar;
    m_pVerticalScrollBar = nullptr;
  }
  if (bEnableHorizontal && !m_pHorizontalScrollBar) {
    m_pHorizontalScrollBar = new CScrollBarUI();
    m_pHorizontalScrollBar->SetHorizontal(true);
    m_pHorizontalScrollBar->SetOwner(this);
    m_pHorizontalScrollBar->SetManager(m_pManager, this, false);
    // For a horizontal bar the thickness is its height; the order of settings is the same as
    // above.
    m_pHorizontalScrollBar->SetFixedHeight(kDefaultScrollBarWidth);
    if (m_pManager) {
      LPCTSTR def = m_pManager->GetDefaultAttributeList(L"HScrollBar");
      if (def) m_pHorizontalScrollBar->ApplyAttributeList(def);
    }
    if (!m_sHorizontalScrollBarStyle.IsEmpty())
      m_pHorizontalScrollBar->ApplyAttributeList(m_sHorizontalScrollBarStyle);
  } else if (!bEnableHorizontal && m_pHorizontalScrollBar) {
    delete m_pHorizontalScrollBar;
    m_pHorizontalScrollBar = nullptr;
  }
  NeedUpdate();
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const { return m_pHorizontalScrollBar; }

// Places a floating child against the container's full rectangle, so neither inset, bars nor
// scroll position shift it.
void CContainerUI::SetFloatPos(int iIndex) {
  CControlUI* c = ItemAt(iIndex);
  if (!c || !c->IsVisible() || !c->IsFloat()) return;
  SIZE xy = c->GetFixedXY();
  SIZE sz{c->GetFixedWidth(), c->GetFixedHeight()};
  // The estimate only fills in a side that has no fixed size; a fixed width stays even if the
  // height is estimated.
  if (sz.cx == 0 || sz.cy == 0) {
    SIZE est = c->EstimateSize(SIZE{m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top});
    if (sz.cx == 0) sz.cx = est.cx;
    if (sz.cy == 0) sz.cy = est.cy;
  }
  sz.cx = std::clamp<LONG>(sz.cx, c->GetMinWidth(), std::max(c->GetMinWidth(), c->GetMaxWidth()));
  sz.cy = std::clamp<LONG>(sz.cy, c->GetMinHeight(), std::max(c->GetMinHeight(), c->GetMaxHeight()));
  RECT rc;
  // The sign picks the edge to measure from. In a container from 0 to 300, a child 50 wide lies at
  // 10 to 60 for x = 10 and at 240 to 290 for x = -10. The vertical axis works the same way with
  // top and bottom.
  if (xy.cx >= 0) {
    rc.left = m_rcItem.left + xy.cx;
    rc.right = rc.left + sz.cx;
  } else {
    rc.right = m_rcItem.right + xy.cx;
    rc.left = rc.right - sz.cx;
  }
  if (xy.cy >= 0) {
    rc.top = m_rcItem.top + xy.cy;
    rc.bottom = rc.top + sz.cy;
  } else {
    rc.bottom = m_rcItem.bottom + xy.cy;
    rc.top = rc.bottom - sz.cy;
  }
  c->SetPos(rc, false);
}

void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
  // rc is the client area left by the bars visible during this layout. A
  // bar that appears or disappears changes that area, so the layout runs
  // once more; a second change in the same pass is not acted on, which
  // keeps a content size on the edge from flipping forever.
  static thread_local int depth = 0;
  bool relayout = false;
  // Shows the bar below (horizontal) or right of rc with the range the
  // content needs beyond rc, or hides it back at 0 when the content fits.
  auto fit = [&](CScrollBarUI* bar, bool horizontal, int required) {
    const int extent = horizontal ? rc.right - rc.left : rc.bottom - rc.top;
    // Content of 500 in an extent of 300 gives a range of 200. A disabled bar is never shown,
    // however large the content.
    if (required > extent && bar->IsEnabled()) {
      bar->SetPos(horizontal ? RECT{rc.left, rc.bottom, rc.right, rc.bottom + bar->GetFixedHeight()}
                             : RECT{rc.right, rc.top, rc.right + bar->GetFixedWidth(), rc.bottom},
                  false);
      bar->SetScrollRange(required - extent);
      if (!bar->IsVisible()) {
        bar->SetVisible(true);
        relayout = true;
      }
    } else if (bar->IsVisible()) {
      // Position and range are reset before hiding, so the bar starts from 0 when it comes back.
      bar->SetScrollRange(0);
      bar->SetScrollPos(0);
      bar->SetVisible(false);
      relayout = true;
    }
  };
  // Both bars are measured against the same rc. If one of them changes, its effect on the room for
  // the other is seen only in the relayout, through GetClientPos.
  if (m_pHorizontalScrollBar) fit(m_pHorizontalScrollBar, true, cxRequired);
  if (m_pVerticalScrollBar) fit(m_pVerticalScrollBar, false, cyRequired);
  if (relayout && depth < 2) {
    ++depth;
    // Runs the whole layout again with the same rectangle, and that comes back into this method;
    // depth is raised around the call to bound the recursion.
    SetPos(m_rcItem, false);
    --depth;
  }
}

}  // namespace DuiLib
