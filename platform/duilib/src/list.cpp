/*
 * Builds a list control from a header stacked over a scrolling body, together with the header's
 * columns and the row elements. The list holds the selection index and one block of item settings;
 * rows keep their own index and selected flag and read that block while measuring and painting.
 * Events that the body and rows do not use end up at the list, which handles arrow keys, paging
 * and the wheel. Layout copies the column positions from the header into the settings block, and
 * multi-column rows place their cells by them. Rows have to be added and removed through the list,
 * because it renumbers them and shifts the selection.
 */
#include "duilib/list.h"

#include <algorithm>
#include <cwchar>

#include "button_state.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "duilib/scroll_bar.h"
#include "font_height.h"
#include "list_items.h"
#include "mouse_pass_on.h"
#include "state_image.h"
#include "window_bridge.h"

namespace DuiLib {

// ---- CListUI ----

CListUI::CListUI() : m_bScrollSelect(false), m_iCurSel(-1), m_iExpandedItem(-1) {
  m_pList = new CListBodyUI(this);
  m_pHeader = new CListHeaderUI();
  // Both children go in through the base class. CListUI::Add would return early for the header, as
  // it is already m_pHeader, and would try to put the body into itself. The header is added first
  // so that it is laid out above the body.
  CVerticalLayoutUI::Add(m_pHeader);
  CVerticalLayoutUI::Add(m_pList);
}

CControlUI* CListUI::CreateControl() { return new CListUI(); }
LPCTSTR CListUI::GetClass() const { return L"ListUI"; }
UINT CListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

// Callers cast the returned void pointer straight back to the interface they asked for, as
// SetOwner in the row classes does. Each branch therefore converts to exactly that type first;
// with several base classes a plain this could be the wrong address.
LPVOID CListUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_LIST) == 0) return static_cast<CListUI*>(this);
  if (CompareNoCase(pstrName, DUI_CTR_ILIST) == 0) return static_cast<IListUI*>(this);
  if (CompareNoCase(pstrName, DUI_CTR_ILISTOWNER) == 0) return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

bool CListUI::GetScrollSelect() const { return m_bScrollSelect; }
void CListUI::SetScrollSelect(bool b) { m_bScrollSelect = b; }
int CListUI::GetCurSel() const { return m_iCurSel; }
CListHeaderUI* CListUI::GetHeader() const { return m_pHeader; }
CContainerUI* CListUI::GetList() const { return m_pList; }
// Hands out the list's own settings block, not a copy, so rows that read it while painting see a
// changed colour or column at the next paint.
TListInfoUI* CListUI::GetListInfo() { return &m_ListInfo; }

CControlUI* CListUI::GetItemAt(int iIndex) const { return m_pList->GetItemAt(iIndex); }
// A header is looked up among the list's direct children, everything else among the rows of the
// body, so the two kinds of index do not share one numbering.
int CListUI::GetItemIndex(CControlUI* pControl) const {
  if (pControl && pControl->GetInterface(DUI_CTR_LISTHEADER)) return CVerticalLayoutUI::GetItemIndex(pControl);
  return m_pList->GetItemIndex(pControl);
}

namespace {
// Draws one text of a list item into `cell` less the list's text padding, in
// the list's font and text style (as HTML when the list shows HTML).
void DrawCellText(HDC hDC, CPaintManagerUI* pm, const TListInfoUI& info, const RECT& cell, const CDuiString& text,
                  DWORD color) {
  RECT rc = rect_ops::Inset(cell, info.rcTextPadding);
  if (info.bShowHtml) {
    // No link arrays are passed, so the HTML path reports no link areas back to the row. It is not
    // given info.nFont either; the list's item font reaches the plain text path only.
    int links = 0;
    CRenderEngine::DrawHtmlText(hDC, pm, rc, text, color, nullptr, nullptr, links, info.uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, pm, rc, text, color, info.nFont, info.uTextStyle);
  }
}
}  // namespace

bool CListUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int old = m_pList->GetItemIndex(pControl);
  if (old < 0 || !m_pList->SetItemIndex(pControl, iIndex)) return false;
  // Rows between the old and the new place have shifted, so renumbering starts at the lower of the
  // two. Moving row 5 to place 2 rewrites the indexes from 2 onwards.
  list_items::Reindex(*m_pList, std::min(old, iIndex));
  if (m_iCurSel == old) m_iCurSel = iIndex;
  return true;
}

int CListUI::GetCount() const { return m_pList->GetCount(); }

// Sorts a control by its interface: a header replaces the present one, a header item becomes a
// column of the header, and anything else is appended to the body as a row.
bool CListUI::Add(CControlUI* pControl) {
  if (!pControl) return false;
  if (pControl->GetInterface(DUI_CTR_LISTHEADER)) {
    // Adding the present header again must stop here, or the code below would take it out of the
    // layout before putting it back.
    if (m_pHeader == pControl) return true;
    CVerticalLayoutUI::Remove(m_pHeader);
    m_pHeader = static_cast<CListHeaderUI*>(pControl);
    // Position 0 keeps the new header above the body, which is already a child of the list.
    return CVerticalLayoutUI::AddAt(m_pHeader, 0);
  }
  if (pControl->GetInterface(DUI_CTR_LISTHEADERITEM)) return m_pHeader->Add(pControl);
  auto* item = list_items::ItemOf(pControl);
  if (item) {
    item->SetOwner(this);
    // The row is about to be appended, so the count before the insertion is its index: with three
    // rows present, the new one gets 3.
    item->SetIndex(GetCount());
  }
  return m_pList->Add(pControl);
}

// Inserts a row and brings the other rows and the selection into line. Headers and header items go
// through Add, which ignores the wanted index.
bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl) return false;
  if (pControl->GetInterface(DUI_CTR_LISTHEADER) || pControl->GetInterface(DUI_CTR_LISTHEADERITEM))
    return Add(pControl);
  if (!m_pList->AddAt(pControl, iIndex)) return false;
  auto* item = list_items::ItemOf(pControl);
  if (item) item->SetOwner(this);
  // The place is read back from the body instead of relying on iIndex, so renumbering starts from
  // where the row really is.
  int at = m_pList->GetItemIndex(pControl);
  list_items::Reindex(*m_pList, at);
  // An insertion at or before the selected row pushes that row down by one. With row 2 selected,
  // inserting at 1 or at 2 makes the selection 3, while inserting at 3 leaves it at 2.
  if (m_iCurSel >= at) ++m_iCurSel;
  return true;
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  if (pControl && pControl->GetInterface(DUI_CTR_LISTHEADER)) return CVerticalLayoutUI::Remove(pControl, bDoNotDestroy);
  int i = m_pList->GetItemIndex(pControl);
  if (i < 0) return false;
  return RemoveAt(i, bDoNotDestroy);
}

bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!m_pList->RemoveAt(iIndex, bDoNotDestroy)) return false;
  // The rows behind the removed one have moved up, so they are renumbered from its place. The
  // selection follows: with row 3 selected, removing row 1 makes it 2, and removing row 3 itself
  // makes it -1.
  list_items::Reindex(*m_pList, iIndex);
  list_items::FollowRemoval(iIndex, m_iCurSel);
  return true;
}

// Empties the body alone, so the header and its columns stay. Both indexes are reset first, so
// they do not point at rows that are being taken away.
void CListUI::RemoveAll() {
  m_iCurSel = -1;
  m_iExpandedItem = -1;
  m_pList->RemoveAll();
}

// Moves the selection in a fixed order: release the old row, check the new one, record its index,
// mark it, scroll to it, then notify. It also gets called back from CListElementUI::Select, and
// the test for an unchanged index ends that round trip.
bool CListUI::SelectItem(int iIndex, bool bTakeFocus) {
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  // The old row is released before the new index is checked, so a false result from the checks
  // below leaves the list with no selection. SelectItem(-1) relies on this: it clears the
  // selection, returns false and sends no ITEMSELECT.
  if (!list_items::Unselect(*m_pList, m_iCurSel)) return false;
  if (iIndex < 0 || GetCount() == 0) return false;
  // An index past the end means the last row: with five rows, 9 becomes 4.
  if (iIndex >= GetCount()) iIndex = GetCount() - 1;
  CControlUI* c = GetItemAt(iIndex);
  if (!c || !c->IsVisible() || !c->IsEnabled()) return false;
  auto* item = list_items::ItemOf(c);
  if (!item) return false;
  // The index must be stored before the row is marked. Select(true) on an unmarked row calls
  // SelectItem with this same index, and that call returns at once because it already matches
  // m_iCurSel.
  m_iCurSel = iIndex;
  if (!item->Select(true)) {
    // The row refused to be selected, so the index is taken back to match its flag.
    m_iCurSel = -1;
    return false;
  }
  EnsureVisible(m_iCurSel);
  if (bTakeFocus) c->SetFocus();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, m_iCurSel, old);
  return true;
}

// Scrolls by the smallest distance that brings the row into the body's client area, and does
// nothing while no row is selected. With a client area from 100 to 300, a row from 290 to 320
// gives 20, and a row from 80 to 110 gives -20.
void CListUI::EnsureVisible(int iIndex) {
  if (m_iCurSel < 0) return;
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return;
  RECT item = c->GetPos();
  RECT list = m_pList->GetClientPos();
  int dy = 0;
  if (item.top < list.top) dy = item.top - list.top;
  // Tested last, so for a row that sticks out at both ends the bottom edge decides the distance.
  if (item.bottom > list.bottom) dy = item.bottom - list.bottom;
  if (dy) Scroll(0, dy);
}

void CListUI::Scroll(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // The offsets are relative to the body's present scroll position; negative values scroll back
  // towards the start.
  SIZE pos = m_pList->GetScrollPos();
  m_pList->SetScrollPos(SIZE{pos.cx + dx, pos.cy + dy});
}

// Spacing applies between rows, so it is forwarded to the body. The list's direct children are the
// header and the body.
int CListUI::GetChildPadding() const { return m_pList->GetChildPadding(); }
void CListUI::SetChildPadding(int iPadding) { m_pList->SetChildPadding(iPadding); }

// Font, text style, padding and HTML mode ask for a new layout, since they can change the room a
// row needs. The colour and line setters further down just repaint.
void CListUI::SetItemFont(int index) {
  m_ListInfo.nFont = index;
  NeedUpdate();
}
void CListUI::SetItemTextStyle(UINT uStyle) {
  m_ListInfo.uTextStyle = uStyle;
  NeedUpdate();
}
void CListUI::SetItemTextPadding(RECT rc) {
  m_ListInfo.rcTextPadding = rc;
  NeedUpdate();
}
void CListUI::SetItemTextColor(DWORD c) {
  m_ListInfo.dwTextColor = c;
  Invalidate();
}
void CListUI::SetItemBkColor(DWORD c) {
  m_ListInfo.dwBkColor = c;
  Invalidate();
}
void CListUI::SetItemSelectedTextColor(DWORD c) {
  m_ListInfo.dwSelectedTextColor = c;
  Invalidate();
}
void CListUI::SetItemSelectedBkColor(DWORD c) {
  m_ListInfo.dwSelectedBkColor = c;
  Invalidate();
}
void CListUI::SetItemHotTextColor(DWORD c) {
  m_ListInfo.dwHotTextColor = c;
  Invalidate();
}
void CListUI::SetItemHotBkColor(DWORD c) {
  m_ListInfo.dwHotBkColor = c;
  Invalidate();
}
void CListUI::SetItemDisabledTextColor(DWORD c) {
  m_ListInfo.dwDisabledTextColor = c;
  Invalidate();
}
void CListUI::SetItemLineColor(DWORD c) {
  m_ListInfo.dwLineColor = c;
  Invalidate();
}
void CListUI::SetItemShowRowLine(bool b) {
  m_ListInfo.bShowRowLine = b;
  Invalidate();
}
void CListUI::SetItemShowColumnLine(bool b) {
  m_ListInfo.bShowColumnLine = b;
  Invalidate();
}
bool CListUI::IsItemShowHtml() { return m_ListInfo.bShowHtml; }
void CListUI::SetItemShowHtml(bool b) {
  m_ListInfo.bShowHtml = b;
  NeedUpdate();
}
void CListUI::SetMultiExpanding(bool b) { m_ListInfo.bMultiExpandable = b; }
int CListUI::GetExpandedItem() const { return m_iExpandedItem; }
// The row decides whether it can expand. CListElementUI::Expand returns false, so for rows that do
// not override it this fails and the stored index stays as it was.
bool CListUI::ExpandItem(int iIndex, bool bExpand) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return false;
  auto* item = list_items::ItemOf(c);
  if (!item || !item->Expand(bExpand)) return false;
  m_iExpandedItem = bExpand ? iIndex : -1;
  NeedUpdate();
  return true;
}

// Lays out header and body, then copies the horizontal place of the columns for the rows to draw
// by. The copy has to come after the base layout, which is what gives a visible header its
// columns' final positions.
void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
  if (m_pHeader && !m_pHeader->IsVisible() && m_pHeader->GetCount() > 0) {
    // A hidden header still defines the columns.
    RECT client = rc;
    SIZE est = m_pHeader->EstimateSize(SIZE{rc.right - rc.left, rc.bottom - rc.top});
    // The header counts as visible just while it is given a strip at the top of the list, which
    // positions its columns. It is switched back before the base layout runs, so the hidden header
    // is laid out as hidden.
    m_pHeader->SetInternVisible(true);
    m_pHeader->SetPos(RECT{client.left, client.top, client.right, client.top + est.cy}, false);
    m_pHeader->SetInternVisible(false);
  }
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
  if (!m_pHeader) return;
  // The number of columns is capped at UILIST_MAX_COLUMNS, the same limit
  // CListTextElementUI::SetText puts on its text index. Further header items get no cells in the
  // rows.
  m_ListInfo.nColumns = std::min(m_pHeader->GetCount(), UILIST_MAX_COLUMNS);
  for (int i = 0; i < m_ListInfo.nColumns; ++i) {
    CControlUI* h = m_pHeader->GetItemAt(i);
    // A hidden column keeps its slot with an empty rectangle, so the texts of later columns do not
    // shift. Rows skip cells without width when drawing.
    m_ListInfo.rcColumn[i] = h->IsVisible() ? h->GetPos() : RECT{0, 0, 0, 0};
  }
}

// Central handler for keyboard and wheel: the body forwards its events here, and rows forward
// those they do not use. What is left over goes to the base layout.
void CListUI::DoEvent(TEventUI& event) {
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CVerticalLayoutUI::DoEvent(event); })) return;
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      return;
    case UIEVENT_KEYDOWN:
      switch (event.chKey) {
        case VK_UP:
        case VK_DOWN: {
          // Past the first or last selectable item the selection stays.
          bool down = event.chKey == VK_DOWN;
          // The search starts next to the selection and runs on in the direction of the key. With
          // row 3 selected, Down starts at 4 and Up at 2; with no selection (-1), Down starts at
          // row 0.
          int i = m_pList->FindSelectable(m_iCurSel + (down ? 1 : -1), down);
          if (i >= 0) SelectItem(i, true);
          return;
        }
        case VK_PRIOR:
          PageUp();
          return;
        case VK_NEXT:
          PageDown();
          return;
        case VK_HOME: {
          int i = m_pList->FindSelectable(0, true);
          if (i >= 0) SelectItem(i, true);
          return;
        }
        case VK_END: {
          int i = m_pList->FindSelectable(GetCount() - 1, false);
          if (i >= 0) SelectItem(i, true);
          return;
        }
        case VK_RETURN:
          // Reached when the list receives Return. An enabled row that gets the key handles it in
          // its own DoEvent and does not forward it, so the row is activated once.
          if (m_iCurSel >= 0) GetItemAt(m_iCurSel)->Activate();
          return;
        default:
          break;
      }
      break;
    case UIEVENT_SCROLLWHEEL:
      // With scroll select on, the wheel moves the selection like the arrow keys and the view
      // follows through EnsureVisible. Otherwise it scrolls the body by a line. A low word of 0
      // means up.
      if (m_bScrollSelect) {
        bool down = LOWORD(event.wParam) != 0;
        int i = m_pList->FindSelectable(m_iCurSel + (down ? 1 : -1), down);
        if (i >= 0) SelectItem(i, true);
      } else if (LOWORD(event.wParam) == 0) {
        LineUp();
      } else {
        LineDown();
      }
      return;
    default:
      break;
  }
  CVerticalLayoutUI::DoEvent(event);
}

// Handles the list's own attributes and passes unknown names to the base class. Names starting
// with "item" change the shared settings block and so affect the rows together, not a single row.
void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  // Only the value "hidden" hides the header; another value shows it.
  if (is(L"header"))
    m_pHeader->SetVisible(CompareNoCase(pstrValue, L"hidden") != 0);
  else if (is(L"headerbkimage"))
    m_pHeader->SetBkImage(pstrValue);
  else if (is(L"scrollselect"))
    SetScrollSelect(ParseBool(pstrValue));
  else if (is(L"multiexpanding"))
    SetMultiExpanding(ParseBool(pstrValue));
  else if (is(L"itemfont"))
    SetItemFont(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"itemalign")) {
    // The alignment bits are cleared before one is set, or center and right could be set together.
    // DT_LEFT is 0, so left alignment needs no branch: a value other than center or right ends up
    // left-aligned.
    m_ListInfo.uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (CompareNoCase(pstrValue, L"center") == 0) m_ListInfo.uTextStyle |= DT_CENTER;
    if (CompareNoCase(pstrValue, L"right") == 0) m_ListInfo.uTextStyle |= DT_RIGHT;
  } else if (is(L"itemendellipsis")) {
    if (ParseBool(pstrValue))
      m_ListInfo.uTextStyle |= DT_END_ELLIPSIS;
    else
      m_ListInfo.uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (is(L"itemtextpadding"))
    SetItemTextPadding(ParseRect(pstrValue));
  else if (is(L"itemtextcolor"))
    SetItemTextColor(ParseColor(pstrValue));
  else if (is(L"itembkcolor"))
    SetItemBkColor(ParseColor(pstrValue));
  else if (is(L"itembkimage"))
    m_ListInfo.sBkImage = pstrValue;
  else if (is(L"itemaltbk"))
    m_ListInfo.bAlternateBk = ParseBool(pstrValue);
  else if (is(L"itemselectedtextcolor"))
    SetItemSelectedTextColor(ParseColor(pstrValue));
  else if (is(L"itemselectedbkcolor"))
    SetItemSelectedBkColor(ParseColor(pstrValue));
  else if (is(L"itemselectedimage"))
    m_ListInfo.sSelectedImage = pstrValue;
  else if (is(L"itemhottextcolor"))
    SetItemHotTextColor(ParseColor(pstrValue));
  else if (is(L"itemhotbkcolor"))
    SetItemHotBkColor(ParseColor(pstrValue));
  else if (is(L"itemhotimage"))
    m_ListInfo.sHotImage = pstrValue;
  else if (is(L"itemdisabledtextcolor"))
    SetItemDisabledTextColor(ParseColor(pstrValue));
  else if (is(L"itemdisabledbkcolor"))
    m_ListInfo.dwDisabledBkColor = ParseColor(pstrValue);
  else if (is(L"itemlinecolor"))
    SetItemLineColor(ParseColor(pstrValue));
  else if (is(L"itemshowrowline"))
    SetItemShowRowLine(ParseBool(pstrValue));
  else if (is(L"itemshowcolumnline"))
    SetItemShowColumnLine(ParseBool(pstrValue));
  else if (is(L"itemshowhtml"))
    SetItemShowHtml(ParseBool(pstrValue));
  else
    CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

// Scrolling belongs to the body, so these calls are forwarded to it. The header is a sibling of
// the body and stays in place while the rows move.
SIZE CListUI::GetScrollPos() const { return m_pList->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return m_pList->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE szPos, bool bMsg) { m_pList->SetScrollPos(szPos, bMsg); }
void CListUI::LineUp() { m_pList->LineUp(); }
void CListUI::LineDown() { m_pList->LineDown(); }
void CListUI::PageUp() { m_pList->PageUp(); }
void CListUI::PageDown() { m_pList->PageDown(); }
void CListUI::HomeUp() { m_pList->HomeUp(); }
void CListUI::EndDown() { m_pList->EndDown(); }
void CListUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  m_pList->EnableScrollBar(bEnableVertical, bEnableHorizontal);
}
CScrollBarUI* CListUI::GetVerticalScrollBar() const { return m_pList->GetVerticalScrollBar(); }
CScrollBarUI* CListUI::GetHorizontalScrollBar() const { return m_pList->GetHorizontalScrollBar(); }

// ---- CListBodyUI ----

CListBodyUI::CListBodyUI(CListUI* pOwner) : m_pOwner(pOwner) {}

void CListBodyUI::SetScrollPos(SIZE szPos, bool bMsg) { CVerticalLayoutUI::SetScrollPos(szPos, bMsg); }

void CListBodyUI::SetPos(RECT rc, bool bNeedInvalidate) { CVerticalLayoutUI::SetPos(rc, bNeedInvalidate); }

// Sends events to the list first, so that keys and the wheel are handled in one place whether the
// body or a row received them.
void CListBodyUI::DoEvent(TEventUI& event) {
  if (m_pOwner)
    m_pOwner->DoEvent(event);
  else
    CVerticalLayoutUI::DoEvent(event);
}

// ---- CListHeaderUI ----

CListHeaderUI::CListHeaderUI() = default;
CControlUI* CListHeaderUI::CreateControl() { return new CListHeaderUI(); }
LPCTSTR CListHeaderUI::GetClass() const { return L"ListHeaderUI"; }

LPVOID CListHeaderUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_LISTHEADER) == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

// With no height of its own, the header is as tall as its tallest column: columns estimating 24
// and 30 give 30. Without columns the height stays 0.
SIZE CListHeaderUI::EstimateSize(SIZE szAvailable) {
  SIZE s = CControlUI::EstimateSize(szAvailable);
  if (s.cy == 0) {
    for (int i = 0; i < GetCount(); ++i) s.cy = std::max(s.cy, GetItemAt(i)->EstimateSize(szAvailable).cy);
    if (GetCount() == 0) s.cy = 0;
  }
  return s;
}

// ---- CListHeaderItemUI ----

CListHeaderItemUI::CListHeaderItemUI()
    : ptLastMouse{0, 0},
      m_bDragable(true),
      m_uButtonState(0),
      m_iSepWidth(4),
      m_dwTextColor(0),
      m_iFont(-1),
      m_uTextStyle(DT_VCENTER | DT_CENTER | DT_SINGLELINE),
      m_bShowHtml(false),
      m_rcTextPadding{2, 0, 2, 0} {
  // Lower limit for dragging: the width computed on a mouse move is not allowed below the minimum
  // width.
  SetMinWidth(16);
}

CControlUI* CListHeaderItemUI::CreateControl() { return new CListHeaderItemUI(); }
LPCTSTR CListHeaderItemUI::GetClass() const { return L"ListHeaderItemUI"; }

LPVOID CListHeaderItemUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_LISTHEADERITEM) == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

// The cursor event is requested only when there is a separator strip to show a resize cursor over.
UINT CListHeaderItemUI::GetControlFlags() const { return (IsEnabled() && m_iSepWidth != 0) ? UIFLAG_SETCURSOR : 0; }

void CListHeaderItemUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // A disabled item ignores mouse enter and leave, so a hot flag left set here would not be
  // cleared by the pointer moving away. Clearing the whole state also ends a press or drag in
  // progress.
  if (!IsEnabled()) m_uButtonState = 0;
}
bool CListHeaderItemUI::IsDragable() const { return m_bDragable; }
void CListHeaderItemUI::SetDragable(bool b) {
  m_bDragable = b;
  // Ends a drag in progress; without the captured flag, further mouse moves no longer change the
  // width.
  if (!b) m_uButtonState &= ~UISTATE_CAPTURED;
}
DWORD CListHeaderItemUI::GetSepWidth() const { return static_cast<DWORD>(m_iSepWidth); }
void CListHeaderItemUI::SetSepWidth(int iWidth) { m_iSepWidth = iWidth; }
DWORD CListHeaderItemUI::GetTextStyle() const { return m_uTextStyle; }
void CListHeaderItemUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
DWORD CListHeaderItemUI::GetTextColor() const { return m_dwTextColor; }
void CListHeaderItemUI::SetTextColor(DWORD c) { m_dwTextColor = c; }
void CListHeaderItemUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
RECT CListHeaderItemUI::GetTextPadding() const { return m_rcTextPadding; }
void CListHeaderItemUI::SetFont(int index) { m_iFont = index; }
bool CListHeaderItemUI::IsShowHtml() { return m_bShowHtml; }
void CListHeaderItemUI::SetShowHtml(bool b) {
  m_bShowHtml = b;
  Invalidate();
}

void CListHeaderItemUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"dragable"))
    SetDragable(ParseBool(pstrValue));
  else if (is(L"sepwidth"))
    SetSepWidth(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"align")) {
    m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (CompareNoCase(pstrValue, L"center") == 0) m_uTextStyle |= DT_CENTER;
    if (CompareNoCase(pstrValue, L"right") == 0) m_uTextStyle |= DT_RIGHT;
  } else if (is(L"endellipsis")) {
    if (ParseBool(pstrValue))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (is(L"font"))
    SetFont(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"textcolor"))
    SetTextColor(ParseColor(pstrValue));
  else if (is(L"textpadding"))
    SetTextPadding(ParseRect(pstrValue));
  else if (is(L"showhtml"))
    SetShowHtml(ParseBool(pstrValue));
  else if (is(L"normalimage"))
    m_sNormalImage = pstrValue;
  else if (is(L"hotimage"))
    m_sHotImage = pstrValue;
  else if (is(L"pushedimage"))
    m_sPushedImage = pstrValue;
  else if (is(L"focusedimage"))
    m_sFocusedImage = pstrValue;
  else if (is(L"sepimage"))
    m_sSepImage = pstrValue;
  else
    CControlUI::SetAttribute(pstrName, pstrValue);
}

// The sign of the separator width picks the side of the grab strip. For an item from 100 to 180, a
// width of 4 gives 176 to 180, and -4 gives 100 to 104. Hit testing and the separator image share
// this rectangle, so the picture covers the area that can be grabbed.
RECT CListHeaderItemUI::GetThumbRect() const {
  if (m_iSepWidth >= 0) return RECT{m_rcItem.right - m_iSepWidth, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
  return RECT{m_rcItem.left, m_rcItem.top, m_rcItem.left - m_iSepWidth, m_rcItem.bottom};
}

// A press becomes one of two things: captured, which resizes the column, or pushed, which can
// become a header click. The state bit set on the press decides what later moves and the release
// do.
void CListHeaderItemUI::DoEvent(TEventUI& event) {
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CControlUI::DoEvent(event); })) return;
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (!IsEnabled()) return;
      if (m_bDragable && m_iSepWidth != 0 && rect_ops::Contains(GetThumbRect(), event.ptMouse)) {
        m_uButtonState |= UISTATE_CAPTURED;
        // Start point of the drag; each move then measures its distance from the previous mouse
        // position.
        ptLastMouse = event.ptMouse;
      } else {
        m_uButtonState |= UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      // The drag is tested first, so releasing the separator does not send a header click.
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        NeedParentUpdate();
      } else if (m_uButtonState & UISTATE_PUSHED) {
        m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
        // A press counts as a click only if the button is released over the same item; dragging
        // off it cancels the click.
        if (rect_ops::Contains(m_rcItem, event.ptMouse) && m_pManager)
          m_pManager->SendNotify(this, DUI_MSGTYPE_HEADERCLICK);
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        int dx = event.ptMouse.x - ptLastMouse.x;
        ptLastMouse = event.ptMouse;
        // On a right-hand strip, moving right widens the column; on a left-hand strip it narrows
        // it. From a width of 80, a move of 10 gives 90 with a positive separator width and 70
        // with a negative one.
        int width = std::max(GetMinWidth(), GetWidth() + (m_iSepWidth >= 0 ? dx : -dx));
        // The width on screen is converted back through the DPI object before it is kept as the
        // fixed width. Without a manager it is stored unchanged.
        m_cxyFixed.cx = m_pManager ? m_pManager->GetDPIObj()->ScaleBack(width) : width;
        NeedParentUpdate();
      }
      return;
    case UIEVENT_SETCURSOR:
      if (IsEnabled() && m_bDragable && rect_ops::Contains(GetThumbRect(), event.ptMouse)) {
        bridge::ShowCursor(IDC_SIZEWE);
        return;
      }
      break;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) button_state::SetHot(*this, m_uButtonState, event.Type == UIEVENT_MOUSEENTER);
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

SIZE CListHeaderItemUI::EstimateSize(SIZE szAvailable) {
  // Without a fixed height the item takes its font's height plus 14, so a font 16 high gives 30.
  // The header uses the largest of these estimates as its own height.
  if (m_cxyFixed.cy == 0) {
    int h = FontHeight(m_pManager, m_iFont);
    return SIZE{GetFixedWidth(), h + 14};
  }
  return CControlUI::EstimateSize(szAvailable);
}

void CListHeaderItemUI::PaintStatusImage(HDC hDC) {
  const CDuiString& img = state_image::Pick({{(m_uButtonState & UISTATE_PUSHED) != 0, &m_sPushedImage},
                                             {(m_uButtonState & UISTATE_HOT) != 0, &m_sHotImage},
                                             {IsFocused(), &m_sFocusedImage}},
                                            m_sNormalImage);
  if (!img.IsEmpty()) DrawImage(hDC, img);
  // Drawn after the state image, so the separator stays visible on top of it.
  if (!m_sSepImage.IsEmpty())
    CRenderEngine::DrawImageString(hDC, m_pManager, GetThumbRect(), m_rcPaint, m_sSepImage);
}

void CListHeaderItemUI::PaintText(HDC hDC) {
  if (!m_pManager || m_sText.IsEmpty()) return;
  // 0 stands for a colour that was not set. The first paint with text replaces it by the manager's
  // default and keeps it, so GetTextColor returns that colour from then on.
  if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
  RECT rc = rect_ops::Inset(m_rcItem, m_rcTextPadding);
  if (m_bShowHtml) {
    int links = 0;
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText, m_dwTextColor, nullptr, nullptr, links, m_uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, m_dwTextColor, m_iFont, m_uTextStyle);
  }
}

// ---- CListElementUI ----

CListElementUI::CListElementUI() : m_iIndex(-1), m_bSelected(false), m_uButtonState(0), m_pOwner(nullptr) {}

LPCTSTR CListElementUI::GetClass() const { return L"ListElementUI"; }
UINT CListElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

LPVOID CListElementUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_LISTITEM) == 0) return static_cast<IListItemUI*>(this);
  if (CompareNoCase(pstrName, DUI_CTR_LISTELEMENT) == 0) return static_cast<CListElementUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

void CListElementUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}

int CListElementUI::GetIndex() const { return m_iIndex; }
void CListElementUI::SetIndex(int iIndex) { m_iIndex = iIndex; }
IListOwnerUI* CListElementUI::GetOwner() { return m_pOwner; }
void CListElementUI::SetOwner(CControlUI* pOwner) {
  // The owner is asked for its interface, so a row can belong to any control that offers it, not
  // just to CListUI. A null owner detaches the row; the row's other methods test m_pOwner before
  // using it.
  m_pOwner = pOwner ? static_cast<IListOwnerUI*>(pOwner->GetInterface(DUI_CTR_ILISTOWNER)) : nullptr;
}

void CListElementUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  if (!IsVisible() && m_bSelected) {
    // A hidden row cannot stay selected. The flag is dropped before the owner is told, so the
    // Select(false) that comes back from the owner finds nothing left to do.
    m_bSelected = false;
    if (m_pOwner) m_pOwner->SelectItem(-1);
  }
}

bool CListElementUI::IsSelected() const { return m_bSelected; }

// Can be entered from the row, by a click or attribute, or from the list. It returns false for a
// disabled row and true when the state already matches, which is what ends the mutual calls with
// the owner.
bool CListElementUI::Select(bool bSelect) {
  if (!IsEnabled()) return false;
  if (bSelect == m_bSelected) return true;
  // The flag must change before the owner is called. On a click the list's SelectItem releases the
  // old row, stores the new index and calls Select(true) here again; seeing the flag set, that
  // call returns true and the list goes on to scroll and notify.
  m_bSelected = bSelect;
  if (bSelect && m_pOwner) m_pOwner->SelectItem(m_iIndex);
  Invalidate();
  return true;
}

bool CListElementUI::IsExpanded() const { return false; }
bool CListElementUI::Expand(bool) { return false; }

void CListElementUI::Invalidate() {
  if (!IsVisible()) return;
  CControlUI::Invalidate();
}

bool CListElementUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE);
  return true;
}

// Uses double click and Return to activate the row and hands the rest to the owner, so arrow keys
// and the wheel work while a row has the focus. A double click on a disabled row is swallowed.
void CListElementUI::DoEvent(TEventUI& event) {
  if (PassMouseEventOn(*this, m_pOwner, event, [&] { CControlUI::DoEvent(event); })) return;
  if (event.Type == UIEVENT_DBLCLICK) {
    if (IsEnabled()) {
      Activate();
      Invalidate();
    }
    return;
  }
  if (event.Type == UIEVENT_KEYDOWN && IsEnabled() && event.chKey == VK_RETURN) {
    Activate();
    Invalidate();
    return;
  }
  if (m_pOwner)
    m_pOwner->DoEvent(event);
  else
    CControlUI::DoEvent(event);
}

void CListElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"selected") == 0)
    Select(ParseBool(pstrValue));
  else
    CControlUI::SetAttribute(pstrName, pstrValue);
}

// The first matching state wins: disabled, then selected, then hot. DrawItemBk tests in the same
// order, so text and background colours belong to the same state.
DWORD CListElementUI::ItemTextColor(const TListInfoUI& info) const {
  if (!IsEnabled()) return info.dwDisabledTextColor;
  if (IsSelected()) return info.dwSelectedTextColor;
  if (m_uButtonState & UISTATE_HOT) return info.dwHotTextColor;
  return info.dwTextColor;
}

void CListElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  if (!m_pOwner) return;
  TListInfoUI* info = m_pOwner->GetListInfo();
  // 0 means no fill. Below the three states, the row's own back colour comes before the striping,
  // and the striping before the list's colour. Striping affects odd indexes and flips one bit in
  // each colour byte, leaving alpha alone: 0xFFFFFFFF becomes 0xFFEFEFEF. An unset list colour
  // stays 0 instead of turning into a stripe.
  DWORD color = 0;
  if (!IsEnabled())
    color = info->dwDisabledBkColor;
  else if (IsSelected())
    color = info->dwSelectedBkColor;
  else if (m_uButtonState & UISTATE_HOT)
    color = info->dwHotBkColor;
  else if (m_dwBackColor)
    color = m_dwBackColor;
  else if (info->bAlternateBk && m_iIndex % 2 == 1)
    color = info->dwBkColor ? (info->dwBkColor ^ 0x00101010) : 0;
  else
    color = info->dwBkColor;
  if (color) CRenderEngine::DrawColor(hDC, m_rcPaint, color);
  // A state without an image falls through to the next choice, so a selected row under the pointer
  // can show the hot image, and the list's normal row image comes last.
  const CDuiString& img = IsSelected() && !info->sSelectedImage.IsEmpty() ? info->sSelectedImage
                          : (m_uButtonState & UISTATE_HOT) && !info->sHotImage.IsEmpty()
                              ? info->sHotImage
                              : info->sBkImage;
  if (!img.IsEmpty()) DrawImage(hDC, img);
  if (info->bShowRowLine && info->dwLineColor)
    CRenderEngine::DrawLine(hDC, RECT{rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom - 1}, 1,
                            info->dwLineColor);
}

// ---- CListLabelElementUI ----

CListLabelElementUI::CListLabelElementUI() = default;
CControlUI* CListLabelElementUI::CreateControl() { return new CListLabelElementUI(); }
LPCTSTR CListLabelElementUI::GetClass() const { return L"ListLabelElementUI"; }

LPVOID CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_LISTLABELELEMENT) == 0) return static_cast<CListLabelElementUI*>(this);
  return CListElementUI::GetInterface(pstrName);
}

// Adds click selection and hover to the row. Mouse moves and button releases end here and do not
// reach the list.
void CListLabelElementUI::DoEvent(TEventUI& event) {
  // With the mouse disabled for this row, mouse events skip the handling below and go to the base
  // class, which offers them to the owner through PassMouseEventOn.
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    CListElementUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (IsEnabled()) {
        // The click message goes out before the selection changes, so its handler still sees the
        // previous selection. Clicking a row that is already selected sends this message but no
        // ITEMSELECT.
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
        Select();
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_BUTTONUP:
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) button_state::SetHot(*this, m_uButtonState, true);
      return;
    case UIEVENT_MOUSELEAVE:
      // Unlike the enter case this does not ask whether the row is enabled; it tests the hot flag
      // itself and clears it if set.
      if (m_uButtonState & UISTATE_HOT) button_state::SetHot(*this, m_uButtonState, false);
      return;
    default:
      break;
  }
  CListElementUI::DoEvent(event);
}

// A fixed height wins. Otherwise the height is the list's font height plus 8 plus the vertical
// text padding: a font 16 high with padding of 2 above and below gives 28. A row without an owner
// has no settings to measure by and reports 0 by 0.
SIZE CListLabelElementUI::EstimateSize(SIZE szAvailable) {
  if (!m_pOwner) return SIZE{0, 0};
  if (m_cxyFixed.cy != 0) return CControlUI::EstimateSize(szAvailable);
  TListInfoUI* info = m_pOwner->GetListInfo();
  int h = FontHeight(m_pManager, info->nFont);
  return SIZE{GetFixedWidth(), h + 8 + info->rcTextPadding.top + info->rcTextPadding.bottom};
}

bool CListLabelElementUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
  // Stores the part of the row to be repainted in m_rcPaint, which DrawItemBk fills. This must run
  // before the drawing below, which goes from background over text to border so that later layers
  // stay on top.
  if (!rect_ops::Intersect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  DrawItemBk(hDC, m_rcItem);
  DrawItemText(hDC, m_rcItem);
  PaintBorder(hDC);
  return true;
}

void CListLabelElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  if (m_sText.IsEmpty() || !m_pOwner || !m_pManager) return;
  const TListInfoUI& info = *m_pOwner->GetListInfo();
  DrawCellText(hDC, m_pManager, info, rcItem, m_sText, ItemTextColor(info));
}

// ---- CListTextElementUI ----

CListTextElementUI::CListTextElementUI() : m_pOwnerList(nullptr) {}
CControlUI* CListTextElementUI::CreateControl() { return new CListTextElementUI(); }
LPCTSTR CListTextElementUI::GetClass() const { return L"ListTextElementUI"; }

LPVOID CListTextElementUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_LISTTEXTELEMENT) == 0) return static_cast<CListTextElementUI*>(this);
  return CListLabelElementUI::GetInterface(pstrName);
}

UINT CListTextElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN | (IsEnabled() ? UIFLAG_SETCURSOR : 0); }

// An index outside the stored texts gives an empty string, so a row may have fewer texts than the
// list has columns.
CDuiString CListTextElementUI::GetText(int iIndex) const {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_aTexts.size())) return CDuiString();
  return m_aTexts[static_cast<size_t>(iIndex)];
}

void CListTextElementUI::SetText(int iIndex, LPCTSTR pstrText) {
  if (iIndex < 0 || iIndex >= UILIST_MAX_COLUMNS) return;
  // Grows the row up to the wanted column and leaves the ones between empty: setting text 2 on a
  // new row creates three entries, of which 0 and 1 are empty.
  if (static_cast<int>(m_aTexts.size()) <= iIndex) m_aTexts.resize(static_cast<size_t>(iIndex) + 1);
  m_aTexts[static_cast<size_t>(iIndex)] = pstrText;
  // The text of column 0 is also kept as the control's own text, so the two stay the same after a
  // call for that column.
  if (iIndex == 0) m_sText = pstrText;
  Invalidate();
}

void CListTextElementUI::SetOwner(CControlUI* pOwner) {
  CListElementUI::SetOwner(pOwner);
  m_pOwnerList = pOwner ? static_cast<IListUI*>(pOwner->GetInterface(DUI_CTR_ILIST)) : nullptr;
}

SIZE CListTextElementUI::EstimateSize(SIZE szAvailable) { return CListLabelElementUI::EstimateSize(szAvailable); }

void CListTextElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  if (!m_pOwner || !m_pManager) return;
  const TListInfoUI& info = *m_pOwner->GetListInfo();
  const DWORD color = ItemTextColor(info);
  int columns = info.nColumns;
  // Without columns the row acts like a plain label and draws its first text across its full
  // width.
  if (columns == 0) {
    DrawCellText(hDC, m_pManager, info, rcItem, GetText(0), color);
    return;
  }
  for (int i = 0; i < columns; ++i) {
    // Left and right come from the header's column, top and bottom from the row, so cells line up
    // with the header however far the body is scrolled vertically.
    RECT cell{info.rcColumn[i].left, rcItem.top, info.rcColumn[i].right, rcItem.bottom};
    if (cell.right <= cell.left) continue;
    DrawCellText(hDC, m_pManager, info, cell, GetText(i), color);
    // The line sits on the last pixel column inside the cell and is left out after the final
    // column: three columns give lines behind columns 0 and 1.
    if (info.bShowColumnLine && info.dwLineColor && i < columns - 1)
      CRenderEngine::DrawLine(hDC, RECT{cell.right - 1, cell.top, cell.right - 1, cell.bottom}, 1, info.dwLineColor);
  }
}

}  // namespace DuiLib
