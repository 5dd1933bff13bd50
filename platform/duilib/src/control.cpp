/*
 * Holds the position, look, state and events of one element in a tree of controls and ties it to a
 * paint manager. Setters of the look end in Invalidate, setters of size or padding in
 * NeedParentUpdate; the layout that follows stores its result through SetPos, which clears the
 * update mark. Paint clips the dirty area to that rectangle and draws the layers from background
 * to border. Events pass the OnEvent delegates before DoEvent, which hands what it does not handle
 * to the parent. Without a manager the setters still store values, but nothing is scaled or
 * repainted.
 */
#include "duilib/control.h"

#include <algorithm>
#include <cwchar>

#include "attribute_list.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "window_bridge.h"

namespace DuiLib {

// A new control starts with m_bUpdateNeeded set, so it counts as not yet laid out until the first
// SetPos. The maximum size starts at a very large value, which leaves the control practically
// unbounded until a limit is set.
CControlUI::CControlUI()
    : m_pManager(nullptr),
      m_pParent(nullptr),
      m_bUpdateNeeded(true),
      m_bMenuUsed(false),
      m_rcItem{0, 0, 0, 0},
      m_rcPadding{0, 0, 0, 0},
      m_cXY{0, 0},
      m_cxyFixed{0, 0},
      m_cxyMin{0, 0},
      m_cxyMax{9999999, 9999999},
      m_bVisible(true),
      m_bInternVisible(true),
      m_bEnabled(true),
      m_bMouseEnabled(true),
      m_bKeyboardEnabled(true),
      m_bFocused(false),
      m_bFloat(false),
      m_bSetPos(false),
      m_bInited(false),
      m_chShortcut(0),
      m_pTag(0),
      m_nTooltipWidth(300),
      m_dwBackColor(0),
      m_dwBackColor2(0),
      m_dwBackColor3(0),
      m_dwBorderColor(0),
      m_dwFocusBorderColor(0),
      m_nBorderSize(0),
      m_nBorderStyle(PS_SOLID),
      m_cxyBorderRound{0, 0},
      m_rcBorderSize{0, 0, 0, 0},
      m_rcPaint{0, 0, 0, 0} {}

// OnDestroy runs first, while the members are still intact and the manager is still known. The
// parts of a derived class are already gone by then, so a handler may use only what CControlUI
// itself provides. ReapObjects then gets the pointer so that the manager can let go of it.
CControlUI::~CControlUI() {
  if (OnDestroy) OnDestroy(this);
  if (m_pManager) m_pManager->ReapObjects(this);
}

CControlUI* CControlUI::CreateControl() { return new CControlUI(); }

CDuiString CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(LPCTSTR pstrName) { m_sName = pstrName; }
LPCTSTR CControlUI::GetClass() const { return L"ControlUI"; }

// Returns null for an unknown interface name, which callers use as a type test. The result travels
// as an untyped pointer and is cast straight to the requested interface, as CDialogBuilder does
// with IContainerUI, so an override must convert this to exactly that type before returning it.
LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_CONTROL) == 0) return this;
  return nullptr;
}

UINT CControlUI::GetControlFlags() const { return 0; }

// Only reports whether activation is possible; the base control takes no action of its own.
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

// Attaches the control to its manager and parent. With bInit false the caller can still set
// attributes before Init raises OnInit.
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  m_pManager = pManager;
  m_pParent = pParent;
  // A style named before there was a manager could not be looked up, so SetAttribute kept its
  // name. It is applied now, and its values override attributes that were set in the meantime.
  if (m_pManager && !m_sPendingStyle.IsEmpty()) {
    // The name is copied before the member is emptied, because the call below still needs it.
    CDuiString style = m_sPendingStyle;
    m_sPendingStyle.Empty();
    SetAttribute(L"style", style);
  }
  if (bInit && m_pManager) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

CDuiString CControlUI::GetText() const { return m_sText; }

void CControlUI::SetText(LPCTSTR pstrText) {
  // Setting the same text again costs no repaint.
  if (m_sText == pstrText) return;
  m_sText = pstrText;
  Invalidate();
}

DWORD CControlUI::GetBkColor() const { return m_dwBackColor; }
void CControlUI::SetBkColor(DWORD c) {
  if (m_dwBackColor == c) return;
  m_dwBackColor = c;
  Invalidate();
}
DWORD CControlUI::GetBkColor2() const { return m_dwBackColor2; }
void CControlUI::SetBkColor2(DWORD c) {
  m_dwBackColor2 = c;
  Invalidate();
}
DWORD CControlUI::GetBkColor3() const { return m_dwBackColor3; }
void CControlUI::SetBkColor3(DWORD c) {
  m_dwBackColor3 = c;
  Invalidate();
}
LPCTSTR CControlUI::GetBkImage() const { return m_sBkImage; }
void CControlUI::SetBkImage(LPCTSTR s) {
  if (m_sBkImage == s) return;
  m_sBkImage = s;
  Invalidate();
}
LPCTSTR CControlUI::GetForeImage() const { return m_sForeImage; }
void CControlUI::SetForeImage(LPCTSTR s) {
  m_sForeImage = s;
  Invalidate();
}
DWORD CControlUI::GetBorderColor() const { return m_dwBorderColor; }
void CControlUI::SetBorderColor(DWORD c) {
  if (m_dwBorderColor == c) return;
  m_dwBorderColor = c;
  Invalidate();
}
DWORD CControlUI::GetFocusBorderColor() const { return m_dwFocusBorderColor; }
void CControlUI::SetFocusBorderColor(DWORD c) {
  m_dwFocusBorderColor = c;
  Invalidate();
}
int CControlUI::GetBorderSize() const { return m_nBorderSize; }
void CControlUI::SetBorderSize(int nSize) {
  // A negative size counts as zero. The uniform size and the four side sizes exclude each other
  // here: each overload resets the other's value.
  m_nBorderSize = std::max(0, nSize);
  m_rcBorderSize = RECT{0, 0, 0, 0};
  Invalidate();
}
void CControlUI::SetBorderSize(RECT rc) {
  m_rcBorderSize = rc;
  m_nBorderSize = 0;
  Invalidate();
}
RECT CControlUI::GetBorderRectSize() const { return m_rcBorderSize; }
SIZE CControlUI::GetBorderRound() const { return m_cxyBorderRound; }
void CControlUI::SetBorderRound(SIZE cxyRound) {
  m_cxyBorderRound = cxyRound;
  Invalidate();
}
int CControlUI::GetBorderStyle() const { return m_nBorderStyle; }
void CControlUI::SetBorderStyle(int nStyle) {
  m_nBorderStyle = nStyle;
  Invalidate();
}

// Relies on m_rcPaint, which DoPaint sets, so it is meant to be called from within a paint pass.
bool CControlUI::DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify) {
  return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage, pStrModify);
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }

// Gives the rectangle in the parent's coordinates, since m_rcItem is held in those of the window.
// With the item's left at 120 and the parent's at 100, the result starts at 20. Without a parent
// it is m_rcItem unchanged.
RECT CControlUI::GetRelativePos() const {
  RECT rc = m_rcItem;
  if (m_pParent) rect_ops::Offset(&rc, -m_pParent->GetPos().left, -m_pParent->GetPos().top);
  return rc;
}

RECT CControlUI::GetClientPos() const { return m_rcItem; }

// Stores the rectangle found by the layout. An inverted one collapses to zero size at its left or
// top edge: left 50 and right 30 become 50 and 50.
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  RECT old = m_rcItem;
  m_rcItem = rc;
  // Cleared before OnSize runs, so that a handler which asks for a new layout does not have its
  // mark wiped afterwards.
  m_bUpdateNeeded = false;
  if (!m_pManager) return;
  // A handler may call SetPos again. The flag lets that inner call move the control but keeps it
  // from raising OnSize once more, which could otherwise recurse without end.
  if (!m_bSetPos) {
    m_bSetPos = true;
    if (OnSize) OnSize(this);
    m_bSetPos = false;
  }
  // The old rectangle is repainted together with the new one, or the control would leave its
  // former image behind. m_rcItem is read again here because an OnSize handler may have changed
  // it.
  if (bNeedInvalidate && IsVisible()) {
    RECT both;
    rect_ops::Union(&both, old, m_rcItem);
    m_pManager->Invalidate(both);
  }
}

// The control is placed at its rectangle shifted by the offset; a container
// lays its children and scroll bars out there with its own scroll position,
// so every level of a tree moves exactly once.
void CControlUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  RECT rc = m_rcItem;
  rect_ops::Offset(&rc, szOffset.cx, szOffset.cy);
  SetPos(rc, bNeedInvalidate);
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }

// The member keeps the unscaled value and the getter returns it scaled for the current DPI. The
// same holds for the fixed, minimum and maximum sizes below: at 150 percent a width of 100 reads
// as 150 while 100 stays stored. Feeding a getter's result back into its setter would therefore
// scale it twice.
RECT CControlUI::GetPadding() const {
  RECT rc = m_rcPadding;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&rc);
  return rc;
}
void CControlUI::SetPadding(RECT rcPadding) {
  m_rcPadding = rcPadding;
  NeedParentUpdate();
}

SIZE CControlUI::GetFixedXY() const {
  SIZE s = m_cXY;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&s);
  return s;
}
void CControlUI::SetFixedXY(SIZE szXY) {
  m_cXY = szXY;
  NeedParentUpdate();
}

namespace {
// Without a manager there is no DPI to scale by, so the value comes back as it was stored.
int ScaleBy(CPaintManagerUI* pm, int v) { return pm ? pm->GetDPIObj()->Scale(v) : v; }
}  // namespace

int CControlUI::GetFixedWidth() const { return ScaleBy(m_pManager, m_cxyFixed.cx); }
void CControlUI::SetFixedWidth(int cx) {
  // A negative width is ignored and the previous one stays in force; the other size setters treat
  // negative values the same way.
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetFixedHeight() const { return ScaleBy(m_pManager, m_cxyFixed.cy); }
void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMinWidth() const { return ScaleBy(m_pManager, m_cxyMin.cx); }
void CControlUI::SetMinWidth(int cx) {
  if (m_cxyMin.cx == cx || cx < 0) return;
  m_cxyMin.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const { return ScaleBy(m_pManager, m_cxyMax.cx); }
void CControlUI::SetMaxWidth(int cx) {
  if (m_cxyMax.cx == cx || cx < 0) return;
  m_cxyMax.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return ScaleBy(m_pManager, m_cxyMin.cy); }
void CControlUI::SetMinHeight(int cy) {
  if (m_cxyMin.cy == cy || cy < 0) return;
  m_cxyMin.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return ScaleBy(m_pManager, m_cxyMax.cy); }
void CControlUI::SetMaxHeight(int cy) {
  if (m_cxyMax.cy == cy || cy < 0) return;
  m_cxyMax.cy = cy;
  NeedParentUpdate();
}

CDuiString CControlUI::GetToolTip() const { return m_sToolTip; }
void CControlUI::SetToolTip(LPCTSTR pstrText) { m_sToolTip = pstrText; }
void CControlUI::SetToolTipWidth(int nWidth) { m_nTooltipWidth = nWidth; }
int CControlUI::GetToolTipWidth() const { return m_nTooltipWidth; }
TCHAR CControlUI::GetShortcut() const { return m_chShortcut; }
void CControlUI::SetShortcut(TCHAR ch) { m_chShortcut = ch; }
bool CControlUI::IsContextMenuUsed() const { return m_bMenuUsed; }
void CControlUI::SetContextMenuUsed(bool b) { m_bMenuUsed = b; }
const CDuiString& CControlUI::GetUserData() { return m_sUserData; }
void CControlUI::SetUserData(LPCTSTR pstrText) { m_sUserData = pstrText; }
UINT_PTR CControlUI::GetTag() const { return m_pTag; }
void CControlUI::SetTag(UINT_PTR pTag) { m_pTag = pTag; }

// Two independent switches must both be on: m_bVisible, set through SetVisible, and
// m_bInternVisible, set through SetInternVisible. Showing a control through one does not undo
// hiding it through the other.
bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }

void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  // The effective state is taken before the change. If m_bInternVisible is false, the control is
  // hidden both before and after, and no layout is requested.
  bool wasVisible = IsVisible();
  m_bVisible = bVisible;
  // A hidden control must not keep the keyboard focus, or key input would go to something the user
  // cannot see.
  if (m_bFocused && !bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
  // The parent is asked, not this control, because NeedUpdate returns early on a control that has
  // just been hidden, while its siblings may have to fill the gap.
  if (IsVisible() != wasVisible) NeedParentUpdate();
}

// Drops the focus like SetVisible but requests neither a layout nor a repaint, so a caller that
// needs one has to ask for it.
void CControlUI::SetInternVisible(bool bVisible) {
  m_bInternVisible = bVisible;
  if (!bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

bool CControlUI::IsEnabled() const { return m_bEnabled; }
void CControlUI::SetEnabled(bool bEnable) {
  if (m_bEnabled == bEnable) return;
  m_bEnabled = bEnable;
  Invalidate();
}
bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool bEnable) { m_bMouseEnabled = bEnable; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool bEnable) { m_bKeyboardEnabled = bEnable; }
bool CControlUI::IsFocused() const { return m_bFocused; }
// Only passes the wish to the manager. m_bFocused changes when UIEVENT_SETFOCUS or
// UIEVENT_KILLFOCUS arrives in DoEvent.
void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}
bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool bFloat) {
  if (m_bFloat == bFloat) return;
  m_bFloat = bFloat;
  NeedParentUpdate();
}

// A name that is already present gets the new value. A null or empty name and a null value are
// ignored.
void CControlUI::AddCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr) {
  if (!pstrName || !*pstrName || !pstrAttr) return;
  m_mCustomAttrHash[pstrName] = pstrAttr;
}
// Returns null for a name that was not added. The pointer refers to the stored string, so it must
// not be used after that attribute is changed or removed.
LPCTSTR CControlUI::GetCustomAttribute(LPCTSTR pstrName) const {
  if (!pstrName) return nullptr;
  auto it = m_mCustomAttrHash.find(pstrName);
  return it == m_mCustomAttrHash.end() ? nullptr : it->second.c_str();
}
bool CControlUI::RemoveCustomAttribute(LPCTSTR pstrName) { return pstrName && m_mCustomAttrHash.erase(pstrName) > 0; }
void CControlUI::RemoveAllCustomAttribute() { m_mCustomAttrHash.clear(); }

// Each flag in uFlags adds a condition that must hold before Proc is asked; Proc then decides the
// result. With UIFIND_HITTEST, pData must point to a POINT, and a control with the mouse disabled
// is never hit.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) &&
      (!m_bMouseEnabled || !rect_ops::Contains(m_rcItem, *static_cast<const POINT*>(pData))))
    return nullptr;
  if ((uFlags & UIFIND_UPDATETEST) && !m_bUpdateNeeded) return nullptr;
  return Proc(this, pData);
}

// Asks for a repaint of only the part that can be seen, by cutting the rectangle down to each
// ancestor in turn. An item of {10, 10, 110, 60} in a parent of {0, 0, 50, 50} leaves {10, 10, 50,
// 50}. Once nothing is left, for instance when the item is scrolled out of view, no repaint is
// requested.
void CControlUI::Invalidate() {
  if (!IsVisible() || !m_pManager) return;
  RECT rc = m_rcItem;
  for (CControlUI* p = m_pParent; p; p = p->GetParent()) {
    RECT clipped;
    if (!rect_ops::Intersect(&clipped, rc, p->GetPos())) return;
    rc = clipped;
  }
  m_pManager->Invalidate(rc);
}

bool CControlUI::IsUpdateNeeded() const { return m_bUpdateNeeded; }

void CControlUI::NeedUpdate() {
  // A hidden control is not marked and leaves its ancestors unmarked too.
  if (!IsVisible()) return;
  m_bUpdateNeeded = true;
  // Up to the root: the search clears the marks of the subtrees it enters,
  // so a mark set further up says nothing about those below it.
  for (CControlUI* p = m_pParent; p; p = p->m_pParent) p->m_bSubtreeUpdateNeeded = true;
  Invalidate();
  if (m_pManager) m_pManager->NeedUpdate();
}

// Used when a change affects the space this control takes, since its parent has to place it and
// its siblings anew. A control without a parent marks itself instead.
void CControlUI::NeedParentUpdate() {
  if (m_pParent) {
    m_pParent->NeedUpdate();
    m_pParent->Invalidate();
  } else {
    NeedUpdate();
  }
  // Repeated here because NeedUpdate returns before reaching the manager when the control it is
  // called on is hidden.
  if (m_pManager) m_pManager->NeedUpdate();
}

DWORD CControlUI::GetAdjustColor(DWORD dwColor) { return dwColor; }

void CControlUI::Init() {
  // Makes repeated calls harmless, so DoInit and OnInit run at most once. The flag is set first,
  // which also covers a handler that calls Init again.
  if (m_bInited) return;
  m_bInited = true;
  DoInit();
  if (OnInit) OnInit(this);
}

void CControlUI::DoInit() {}

void CControlUI::Event(TEventUI& event) {
  // The delegates come first, and one that returns false stops both the delegates after it and the
  // built-in handling. With no delegates attached the call yields true and DoEvent runs.
  if (OnEvent(&event)) DoEvent(event);
}

// Cases that return consume the event; those that break hand it to the parent, and so on up to the
// root.
void CControlUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      bridge::ShowCursor(IDC_ARROW);
      return;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      return;
    case UIEVENT_TIMER:
      // Passed on as a notification and consumed even without a manager, so a timer event does not
      // climb to the parent.
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
      return;
    case UIEVENT_CONTEXTMENU:
      // Without its own menu the control lets the event climb, so an ancestor that uses one can
      // answer for it.
      if (IsContextMenuUsed()) {
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
      }
      break;
    default:
      break;
  }
  // Calls the parent's DoEvent and not its Event, so the parent's OnEvent delegates do not see
  // events that come up from a child.
  if (m_pParent) m_pParent->DoEvent(event);
}

// Maps an attribute from a skin, a style or a default list to its setter. Names compare without
// regard to case, and a null name or value is ignored. Numbers are stored unscaled, as the setters
// expect.
void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (!pstrName || !pstrValue) return;
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"pos")) {
    RECT rc = ParseRect(pstrValue);
    // The rectangle {10, 20, 110, 70} gives position 10, 20 and size 100 by 50. A negative left or
    // top is replaced by the right or bottom edge: with left -100 and right 0 the x position is 0
    // and the width still 100. If right is less than left, SetFixedWidth refuses the negative
    // width and the old one stays.
    SIZE szXY{rc.left >= 0 ? rc.left : rc.right, rc.top >= 0 ? rc.top : rc.bottom};
    SetFixedXY(szXY);
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (is(L"padding")) {
    SetPadding(ParseRect(pstrValue));
  } else if (is(L"bkcolor") || is(L"bkcolor1")) {
    SetBkColor(ParseColor(pstrValue));
  } else if (is(L"bkcolor2")) {
    SetBkColor2(ParseColor(pstrValue));
  } else if (is(L"bkcolor3")) {
    SetBkColor3(ParseColor(pstrValue));
  } else if (is(L"bordercolor")) {
    SetBorderColor(ParseColor(pstrValue));
  } else if (is(L"focusbordercolor")) {
    SetFocusBorderColor(ParseColor(pstrValue));
  } else if (is(L"bordersize")) {
    // A comma selects the form with one size per side; a single number sets the uniform border.
    if (std::wcschr(pstrValue, L','))
      SetBorderSize(ParseRect(pstrValue));
    else
      SetBorderSize(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"leftbordersize")) {
    // Writes one side directly, so the other sides and m_nBorderSize keep their values. The order
    // of attributes matters: a later bordersize with a single number clears this side again.
    m_rcBorderSize.left = std::wcstol(pstrValue, nullptr, 10);
    Invalidate();
  } else if (is(L"topbordersize")) {
    m_rcBorderSize.top = std::wcstol(pstrValue, nullptr, 10);
    Invalidate();
  } else if (is(L"rightbordersize")) {
    m_rcBorderSize.right = std::wcstol(pstrValue, nullptr, 10);
    Invalidate();
  } else if (is(L"bottombordersize")) {
    m_rcBorderSize.bottom = std::wcstol(pstrValue, nullptr, 10);
    Invalidate();
  } else if (is(L"borderstyle")) {
    SetBorderStyle(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"borderround")) {
    SetBorderRound(ParseSize(pstrValue));
  } else if (is(L"bkimage")) {
    SetBkImage(pstrValue);
  } else if (is(L"foreimage")) {
    SetForeImage(pstrValue);
  } else if (is(L"width")) {
    SetFixedWidth(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"height")) {
    SetFixedHeight(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"minwidth")) {
    SetMinWidth(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"minheight")) {
    SetMinHeight(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"maxwidth")) {
    SetMaxWidth(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"maxheight")) {
    SetMaxHeight(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"name")) {
    SetName(pstrValue);
  } else if (is(L"text")) {
    SetText(pstrValue);
  } else if (is(L"tooltip")) {
    SetToolTip(pstrValue);
  } else if (is(L"tooltipwidth")) {
    SetToolTipWidth(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"userdata")) {
    SetUserData(pstrValue);
  } else if (is(L"enabled")) {
    SetEnabled(ParseBool(pstrValue));
  } else if (is(L"mouse")) {
    SetMouseEnabled(ParseBool(pstrValue));
  } else if (is(L"keyboard")) {
    SetKeyboardEnabled(ParseBool(pstrValue));
  } else if (is(L"visible")) {
    SetVisible(ParseBool(pstrValue));
  } else if (is(L"float")) {
    SetFloat(ParseBool(pstrValue));
  } else if (is(L"shortcut")) {
    // Only the first character counts; an empty value yields the terminating zero and so clears
    // the shortcut.
    SetShortcut(pstrValue[0]);
  } else if (is(L"menu")) {
    SetContextMenuUsed(ParseBool(pstrValue));
  } else if (is(L"style")) {
    // Styles live in the manager, so the name waits here until SetManager supplies one. A second
    // style set in the meantime replaces the first.
    if (!m_pManager) {
      m_sPendingStyle = pstrValue;
      return;
    }
    // An unknown style is logged and leaves the control's attributes as they are.
    LPCTSTR style = m_pManager->GetStyle(pstrValue);
    if (style)
      ApplyAttributeList(style);
    else
      CPaintManagerUI::Log(std::wstring(L"unknown style '") + pstrValue + L"' on control '" + m_sName.str() + L"'");
  }
  // Attributes the kit does not know are ignored.
}

CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
  // The entries are applied in list order, so a later entry for the same attribute wins.
  for (const auto& [name, value] : detail::SplitAttributeList(pstrList)) SetAttribute(name.c_str(), value.c_str());
  return this;
}

// The base control ignores the space on offer and reports its scaled fixed size, which is zero in
// a direction where none was set.
SIZE CControlUI::EstimateSize(SIZE) {
  SIZE s = m_cxyFixed;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&s);
  return s;
}

// A false result tells the caller to stop painting; it arises when pStopControl is reached or
// DoPaint returns false. OnPaint is raised after the control's own drawing, so a handler sees that
// finished.
bool CControlUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (pStopControl == this) return false;
  if (!DoPaint(hDC, rcPaint, pStopControl)) return false;
  if (OnPaint) OnPaint(this);
  return true;
}

bool CControlUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
  // Lying outside the dirty area is no reason to stop, hence true: the caller goes on with other
  // controls. On overlap m_rcPaint holds the part to draw, which the paint steps and DrawImage
  // then use.
  if (!rect_ops::Intersect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    {
      // The inner block limits the lifetime of roundClip to the four layers that must stay inside
      // the rounded corners. The clip object is destroyed before PaintBorder runs, so the border
      // is drawn outside its scope.
      CRenderClip roundClip;
      CRenderClip::GenerateRoundClip(hDC, m_rcPaint, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
                                     roundClip);
      PaintBkColor(hDC);
      PaintBkImage(hDC);
      PaintStatusImage(hDC);
      PaintText(hDC);
    }
    PaintBorder(hDC);
  } else {
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
  }
  return true;
}

// The first colour is the switch: if it is zero nothing is drawn, even when the others are set.
// The third colour takes effect only together with the second.
void CControlUI::PaintBkColor(HDC hDC) {
  if (m_dwBackColor == 0) return;
  if (m_dwBackColor2 != 0) {
    if (m_dwBackColor3 != 0) {
      RECT rc = m_rcItem;
      // Three colours make two gradients that meet in the middle, where both use the second
      // colour. From top 0 to bottom 41 the first covers 0 to 20 and the second 20 to 41, so the
      // odd pixel goes to the lower half and no gap appears.
      rc.bottom = (rc.bottom + rc.top) / 2;
      CRenderEngine::DrawGradient(hDC, rc, m_dwBackColor, m_dwBackColor2, true, 8);
      rc.top = rc.bottom;
      rc.bottom = m_rcItem.bottom;
      CRenderEngine::DrawGradient(hDC, rc, m_dwBackColor2, m_dwBackColor3, true, 8);
    } else {
      // Gradients span the whole item and not just m_rcPaint, or the colours would shift with the
      // size of the dirty area. A flat colour has no such problem and fills only m_rcPaint.
      CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true, 16);
    }
  } else {
    CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwBackColor);
  }
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (m_sBkImage.IsEmpty()) return;
  DrawImage(hDC, m_sBkImage);
}

void CControlUI::PaintStatusImage(HDC) {}
void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
  // The focus colour applies only if it is set; otherwise a focused control keeps its normal
  // border colour. A resulting colour of zero means no border.
  DWORD color = (m_bFocused && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
  if (color == 0) return;
  const RECT& b = m_rcBorderSize;
  // One positive side size is enough to override the uniform border. The sides are drawn as filled
  // bars within the item, so border style and rounding have no effect on them. For a right edge at
  // 200 and a size of 3 the bar runs from 197 to 200.
  if (b.left > 0 || b.top > 0 || b.right > 0 || b.bottom > 0) {
    const RECT& r = m_rcItem;
    if (b.left > 0) CRenderEngine::DrawColor(hDC, RECT{r.left, r.top, r.left + b.left, r.bottom}, color);
    if (b.top > 0) CRenderEngine::DrawColor(hDC, RECT{r.left, r.top, r.right, r.top + b.top}, color);
    if (b.right > 0) CRenderEngine::DrawColor(hDC, RECT{r.right - b.right, r.top, r.right, r.bottom}, color);
    if (b.bottom > 0) CRenderEngine::DrawColor(hDC, RECT{r.left, r.bottom - b.bottom, r.right, r.bottom}, color);
  } else if (m_nBorderSize > 0) {
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
      CRenderEngine::DrawRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_nBorderSize, color,
                                   m_nBorderStyle);
    else
      CRenderEngine::DrawRect(hDC, m_rcItem, m_nBorderSize, color, m_nBorderStyle);
  }
}

void CControlUI::DoPostPaint(HDC, const RECT&) {
  if (OnPostPaint) OnPostPaint(this);
}

}  // namespace DuiLib
