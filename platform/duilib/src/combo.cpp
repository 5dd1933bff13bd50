/*
 * A combo box that owns its list items as children but shows only the text of the selected one;
 * position, movement and painting bypass the container, because the items appear in a separate
 * drop-down window. Activate opens that window and keeps it in m_pWindow, which doubles as the "is
 * open" flag until OnDropClosed resets it. The arrow, paging, Home and End keys look for a
 * selectable item and pass it to SelectItem, which updates m_iCurSel, copies the item's text and
 * notifies. The methods that add, move or remove items renumber them, since each list item stores
 * its own index.
 */
#include "duilib/combo.h"

#include <algorithm>
#include <cwchar>

#include "button_state.h"
#include "combo_drop.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "font_height.h"
#include "list_items.h"
#include "mouse_pass_on.h"
#include "state_image.h"
#include "text_colors.h"
#include "window_bridge.h"

namespace DuiLib {

CComboUI::CComboUI()
    : m_pWindow(nullptr),
      m_iCurSel(-1),
      m_iFont(-1),
      m_dwTextColor(0),
      m_dwDisabledTextColor(0),
      m_rcTextPadding{4, 0, 4, 0},
      m_szDropBox{0, 150},
      m_uButtonState(0) {
  m_ListInfo.dwBkColor = 0xFF333333;
}

// The drop-down works on this combo and its items, so it is closed before they are destroyed.
CComboUI::~CComboUI() { CloseComboDrop(this); }

CControlUI* CComboUI::CreateControl() { return new CComboUI(); }
LPCTSTR CComboUI::GetClass() const { return L"ComboUI"; }

LPVOID CComboUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_COMBO) == 0) return static_cast<CComboUI*>(this);
  // The cast matters: with several base classes the IListOwnerUI part can lie at another address
  // than the combo, and the untyped result cannot be adjusted later.
  if (CompareNoCase(pstrName, DUI_CTR_ILISTOWNER) == 0) return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CComboUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

void CComboUI::DoInit() {}

CDuiString CComboUI::GetText() const { return m_sText; }

void CComboUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  // Also forgets a press in progress and the hot look, so neither survives until the combo is
  // enabled again.
  if (!IsEnabled()) m_uButtonState = 0;
}

CDuiString CComboUI::GetDropBoxAttributeList() { return m_sDropBoxAttributes; }
void CComboUI::SetDropBoxAttributeList(LPCTSTR pstrList) { m_sDropBoxAttributes = pstrList; }
SIZE CComboUI::GetDropBoxSize() const { return m_szDropBox; }
void CComboUI::SetDropBoxSize(SIZE sz) { m_szDropBox = sz; }

int CComboUI::GetCurSel() const { return m_iCurSel; }

// Selecting the current index again succeeds without a notification. A false result from the
// checks after Unselect does not bring the earlier selection back.
bool CComboUI::SelectItem(int iIndex, bool bTakeFocus) {
  if (iIndex == m_iCurSel) return true;
  // Kept before anything changes, because the notification at the end reports the previous index
  // next to the new one.
  int old = m_iCurSel;
  if (!list_items::Unselect(*this, m_iCurSel)) return false;
  if (iIndex < 0 || GetCount() == 0) return false;
  // An index past the end means the last item: with 5 items, 9 becomes 4.
  if (iIndex >= GetCount()) iIndex = GetCount() - 1;
  CControlUI* c = GetItemAt(iIndex);
  if (!c || !c->IsEnabled()) return false;
  auto* item = list_items::ItemOf(c);
  if (!item) return false;
  // Set before the calls into the item, so that code they run already sees the new index.
  m_iCurSel = iIndex;
  // While the list is open the focus follows the selection; when it is closed the item gets the
  // focus only on request.
  if (m_pWindow || bTakeFocus) c->SetFocus();
  item->Select(true);
  // A copy, so a later change of the item's own text does not show in the combo by itself.
  m_sText = c->GetText();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, m_iCurSel, old);
  Invalidate();
  return true;
}

bool CComboUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int old = GetItemIndex(pControl);
  if (old < 0 || !CContainerUI::SetItemIndex(pControl, iIndex)) return false;
  // Renumbers from 0 because a move shifts everything between the two places: taking item 4 to 1
  // changes the indexes 1 to 4.
  list_items::Reindex(*this, 0);
  if (m_iCurSel == old) m_iCurSel = iIndex;
  return true;
}

bool CComboUI::Add(CControlUI* pControl) {
  if (!pControl) return false;
  auto* item = list_items::ItemOf(pControl);
  if (item) {
    item->SetOwner(this);
    // The item goes to the end, so the count before the insertion is its index: the fourth item
    // gets 3. Children that are not list items are added without an owner or index.
    item->SetIndex(GetCount());
  }
  return CContainerUI::Add(pControl);
}

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  auto* item = list_items::ItemOf(pControl);
  if (item) item->SetOwner(this);
  // Looked up after the insertion, so the renumbering starts from where the item really is.
  int at = GetItemIndex(pControl);
  list_items::Reindex(*this, at);
  // An insertion at or before the selected item pushes it back by one: with 2 selected, inserting
  // at 2 makes it 3, inserting at 3 leaves it. No selection (-1) stays -1, as the position is
  // never negative here.
  if (m_iCurSel >= at) ++m_iCurSel;
  return true;
}

bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = GetItemIndex(pControl);
  if (i < 0) return false;
  // Goes through RemoveAt so that the renumbering and the care of m_iCurSel stay in one place.
  return RemoveAt(i, bDoNotDestroy);
}

bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  // Everything behind the removed item has moved up by one, so renumbering starts at the gap. A
  // removal the container refuses never gets here.
  list_items::Reindex(*this, iIndex);
  list_items::FollowRemoval(iIndex, m_iCurSel);
  return true;
}

void CComboUI::RemoveAll() {
  // Reset first, so that the index does not point at items while they are being removed.
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}

bool CComboUI::Activate() {
  if (!CControlUI::Activate()) return false;
  // Sent before the window is created, which lets the receiver fill or change the list in time. It
  // also goes out when the list is already open.
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_PREDROPDOWN);
  if (m_pWindow) return true;
  m_pWindow = OpenComboDrop(this);
  // Announced only if a window was really created; the method returns true either way.
  if (m_pWindow && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
  Invalidate();
  return true;
}

bool CComboUI::IsDropped() const { return m_pWindow != nullptr; }

// Resetting m_pWindow lets Activate open the list again. The press bits are cleared here too, so
// the combo does not stay pushed if the release never reached it.
void CComboUI::OnDropClosed() {
  m_pWindow = nullptr;
  m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
  Invalidate();
}

RECT CComboUI::GetTextPadding() const { return m_rcTextPadding; }
void CComboUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
LPCTSTR CComboUI::GetNormalImage() const { return m_sNormalImage; }
void CComboUI::SetNormalImage(LPCTSTR s) {
  m_sNormalImage = s;
  Invalidate();
}
LPCTSTR CComboUI::GetHotImage() const { return m_sHotImage; }
void CComboUI::SetHotImage(LPCTSTR s) {
  m_sHotImage = s;
  Invalidate();
}
LPCTSTR CComboUI::GetPushedImage() const { return m_sPushedImage; }
void CComboUI::SetPushedImage(LPCTSTR s) {
  m_sPushedImage = s;
  Invalidate();
}
LPCTSTR CComboUI::GetFocusedImage() const { return m_sFocusedImage; }
void CComboUI::SetFocusedImage(LPCTSTR s) {
  m_sFocusedImage = s;
  Invalidate();
}
LPCTSTR CComboUI::GetDisabledImage() const { return m_sDisabledImage; }
void CComboUI::SetDisabledImage(LPCTSTR s) {
  m_sDisabledImage = s;
  Invalidate();
}
int CComboUI::GetFont() const { return m_iFont; }
void CComboUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
DWORD CComboUI::GetTextColor() const { return m_dwTextColor; }
void CComboUI::SetTextColor(DWORD c) {
  m_dwTextColor = c;
  Invalidate();
}

// Hands out the combo's own record, not a copy: the pointer is good only as long as the combo
// lives, and the setters below change what its holder sees.
TListInfoUI* CComboUI::GetListInfo() { return &m_ListInfo; }
void CComboUI::SetItemFont(int index) { m_ListInfo.nFont = index; }
void CComboUI::SetItemTextStyle(UINT uStyle) { m_ListInfo.uTextStyle = uStyle; }
void CComboUI::SetItemTextPadding(RECT rc) { m_ListInfo.rcTextPadding = rc; }
void CComboUI::SetItemTextColor(DWORD c) { m_ListInfo.dwTextColor = c; }
void CComboUI::SetItemBkColor(DWORD c) { m_ListInfo.dwBkColor = c; }
void CComboUI::SetItemSelectedTextColor(DWORD c) { m_ListInfo.dwSelectedTextColor = c; }
void CComboUI::SetItemSelectedBkColor(DWORD c) { m_ListInfo.dwSelectedBkColor = c; }
void CComboUI::SetItemHotTextColor(DWORD c) { m_ListInfo.dwHotTextColor = c; }
void CComboUI::SetItemHotBkColor(DWORD c) { m_ListInfo.dwHotBkColor = c; }
void CComboUI::SetItemLineColor(DWORD c) { m_ListInfo.dwLineColor = c; }
bool CComboUI::IsItemShowHtml() { return m_ListInfo.bShowHtml; }
void CComboUI::SetItemShowHtml(bool b) { m_ListInfo.bShowHtml = b; }

SIZE CComboUI::EstimateSize(SIZE szAvailable) {
  // Without a fixed height the font decides: a font height of 16 gives 28.
  if (m_cxyFixed.cy == 0) {
    int h = FontHeight(m_pManager, m_iFont);
    return SIZE{GetFixedWidth(), h + 12};
  }
  return CControlUI::EstimateSize(szAvailable);
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The items are laid out in the drop-down list, not in the combo.
  CControlUI::SetPos(rc, bNeedInvalidate);
}

// Like SetPos, this leaves the items where the drop-down list has put them.
void CComboUI::Move(SIZE szOffset, bool bNeedInvalidate) { CControlUI::Move(szOffset, bNeedInvalidate); }

void CComboUI::DoEvent(TEventUI& event) {
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CContainerUI::DoEvent(event); })) return;
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      m_bFocused = event.Type == UIEVENT_SETFOCUS;
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
      // A press on the combo while its list is open only closes the list.
      if (TakeClosedByPress(this)) return;
      if (IsEnabled()) {
        // Unlike a button, the combo acts on the press. The bits are set before Activate so that
        // the combo is already marked as pushed while the list opens.
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
        Activate();
      }
      return;
    case UIEVENT_BUTTONUP:
      // The release only ends the pushed look; the list stays open.
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_KEYDOWN:
      switch (event.chKey) {
        case VK_F4:
          Activate();
          return;
        case VK_UP: {
          // Past the first selectable item the selection stays.
          int i = FindSelectable(m_iCurSel - 1, false);
          if (i >= 0) SelectItem(i);
          return;
        }
        case VK_DOWN:
          if (event.wKeyState & 0x20) {  // Alt+Down opens the list
            Activate();
            return;
          }
          {
            // The block around this keeps i out of the scope of the later case labels, since C++
            // forbids jumping past an initialised variable.
            int i = FindSelectable(m_iCurSel + 1, true);
            if (i >= 0) SelectItem(i);
          }
          return;
        case VK_PRIOR:
        case VK_HOME: {
          // Page Up acts as Home: the search runs forward from the first item, so a disabled one
          // at the top can be passed over. A negative result means nothing can be selected.
          int i = FindSelectable(0, true);
          if (i >= 0) SelectItem(i);
          return;
        }
        case VK_NEXT:
        case VK_END: {
          // The mirror image for Page Down and End: the search runs backward from the last item,
          // and in an empty list it starts at -1.
          int i = FindSelectable(GetCount() - 1, false);
          if (i >= 0) SelectItem(i);
          return;
        }
        default:
          break;
      }
      break;
    case UIEVENT_SCROLLWHEEL:
      // The wheel scrolls the page the combo sits in.
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_CONTEXTMENU:
      return;
    case UIEVENT_MOUSEENTER:
      if (rect_ops::Contains(m_rcItem, event.ptMouse) && IsEnabled()) button_state::SetHot(*this, m_uButtonState, true);
      return;
    case UIEVENT_MOUSELEAVE:
      // Tests the bit instead of IsEnabled(), so a hot combo always cools down and one that was
      // not hot is spared a repaint.
      if (m_uButtonState & UISTATE_HOT) button_state::SetHot(*this, m_uButtonState, false);
      return;
    default:
      break;
  }
  // Skips CContainerUI on purpose of the same split as in SetPos: the children belong to the
  // drop-down list, not to this rectangle.
  CControlUI::DoEvent(event);
}

void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // Names match regardless of case. The font numbers go through wcstol, which yields 0 for text
  // that does not start with a number.
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"textpadding"))
    SetTextPadding(ParseRect(pstrValue));
  else if (is(L"normalimage"))
    SetNormalImage(pstrValue);
  else if (is(L"hotimage"))
    SetHotImage(pstrValue);
  else if (is(L"pushedimage"))
    SetPushedImage(pstrValue);
  else if (is(L"focusedimage"))
    SetFocusedImage(pstrValue);
  else if (is(L"disabledimage"))
    SetDisabledImage(pstrValue);
  else if (is(L"dropbox"))
    SetDropBoxAttributeList(pstrValue);
  else if (is(L"dropboxsize"))
    SetDropBoxSize(ParseSize(pstrValue));
  else if (is(L"font"))
    SetFont(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"textcolor"))
    SetTextColor(ParseColor(pstrValue));
  else if (is(L"disabledtextcolor"))
    m_dwDisabledTextColor = ParseColor(pstrValue);
  else if (is(L"itemfont"))
    SetItemFont(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"itemalign")) {
    // The old alignment must go first, or "center" followed by "right" would leave both flags set.
    // DT_LEFT is 0, so "left" and any unknown value end up left-aligned.
    m_ListInfo.uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (CompareNoCase(pstrValue, L"center") == 0) m_ListInfo.uTextStyle |= DT_CENTER;
    if (CompareNoCase(pstrValue, L"right") == 0) m_ListInfo.uTextStyle |= DT_RIGHT;
  } else if (is(L"itemtextpadding"))
    SetItemTextPadding(ParseRect(pstrValue));
  else if (is(L"itemtextcolor"))
    SetItemTextColor(ParseColor(pstrValue));
  else if (is(L"itembkcolor"))
    SetItemBkColor(ParseColor(pstrValue));
  else if (is(L"itemselectedtextcolor"))
    SetItemSelectedTextColor(ParseColor(pstrValue));
  else if (is(L"itemselectedbkcolor"))
    SetItemSelectedBkColor(ParseColor(pstrValue));
  else if (is(L"itemhottextcolor"))
    SetItemHotTextColor(ParseColor(pstrValue));
  else if (is(L"itemhotbkcolor"))
    SetItemHotBkColor(ParseColor(pstrValue));
  else if (is(L"itemlinecolor"))
    SetItemLineColor(ParseColor(pstrValue));
  else if (is(L"itemshowhtml"))
    SetItemShowHtml(ParseBool(pstrValue));
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

// Paints the combo as a plain control; the container's version would bring in the children, which
// are shown in the drop-down list.
bool CComboUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  return CControlUI::DoPaint(hDC, rcPaint, pStopControl);
}

void CComboUI::PaintStatusImage(HDC hDC) {
  // Enabled and focus are asked for directly here, so unlike the button the combo does not need
  // their bits in m_uButtonState.
  const bool drawn = state_image::Draw(*this, hDC,
                                       {{!IsEnabled(), &m_sDisabledImage},
                                        {(m_uButtonState & UISTATE_PUSHED) != 0, &m_sPushedImage},
                                        {(m_uButtonState & UISTATE_HOT) != 0, &m_sHotImage},
                                        {IsFocused(), &m_sFocusedImage}},
                                       m_sNormalImage);
  if (!drawn) {
    // Without images: a small arrow at the right end.
    int cx = m_rcItem.right - 12, cy = (m_rcItem.top + m_rcItem.bottom) / 2;
    DWORD color = IsEnabled() ? 0xFFAAAAAA : 0xFF797979;
    // Four rows, each one pixel high and two pixels narrower than the one above, form a triangle
    // pointing down. With cx = 88 the first row runs from 84 to 92 and the last from 87 to 89.
    for (int i = 0; i < 4; ++i) CRenderEngine::DrawColor(hDC, RECT{cx - 4 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i}, color);
  }
}

void CComboUI::PaintText(HDC hDC) {
  if (!m_pManager) return;
  TakeDefaultTextColors(*m_pManager, m_dwTextColor, m_dwDisabledTextColor);
  if (m_sText.IsEmpty()) return;
  // The default padding of 4 on the left and right keeps the text off the edges; text too long for
  // the rest ends in an ellipsis.
  RECT rc = rect_ops::Inset(m_rcItem, m_rcTextPadding);
  CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor, m_iFont,
                          DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
}

}  // namespace DuiLib
