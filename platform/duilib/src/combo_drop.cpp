/*
 * Shows a combo's items in a popup window and hands them back when it closes. The items are only
 * lent: WM_CREATE adds them to the popup's layout, and they must leave it again before the layout
 * goes. A window stays in OpenDrops() until OnFinalMessage, which also frees it. WM_CLOSE is the
 * normal end and tells the combo; CloseComboDrop cuts the tie to a dying combo first and then
 * destroys the window.
 */
#include "combo_drop.h"

#include <algorithm>
#include <vector>

#include "duilib/combo.h"
#include "duilib/paint_manager.h"
#include "duilib/vertical_layout.h"
#include "duilib/window_wnd.h"
#include "win32/window.h"

namespace DuiLib {

class CComboWnd : public CWindowWnd {
 public:
  explicit CComboWnd(CComboUI* owner) : m_pOwner(owner), m_iOldSel(owner->GetCurSel()) {}
  bool Open();
  void Detach();  // the combo is going away: forget it without touching it
  CComboUI* Owner() const { return m_pOwner; }

  LPCTSTR GetWindowClassName() const override { return L"ComboDropWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  void GiveItemsBack();
  void ShowSelection();

  CComboUI* m_pOwner;
  // The selection from before the list opened, which Escape puts back.
  int m_iOldSel;
  CPaintManagerUI m_pm;
  CVerticalLayoutUI* m_pLayout = nullptr;
  // Set once the items have left the layout, since both WM_CLOSE and OnFinalMessage call
  // GiveItemsBack.
  bool m_bItemsBack = false;
};

namespace {
std::vector<CComboWnd*>& OpenDrops() {
  static std::vector<CComboWnd*> drops;
  return drops;
}
CComboUI* g_closedByPress = nullptr;
}  // namespace

bool CComboWnd::Open() {
  CPaintManagerUI* opm = m_pOwner->GetManager();
  if (!opm || !opm->GetPaintWindow()) return false;
  HWND ownerWnd = opm->GetPaintWindow();
  RECT rc = m_pOwner->GetPos();
  SIZE box = m_pOwner->GetDropBoxSize();
  int width = box.cx > 0 ? box.cx : rc.right - rc.left;
  // Starts with the one-pixel inset at top and bottom; an item that estimates no height counts as
  // 24. Three such items give 2 + 72 = 74.
  int height = 2;
  for (int i = 0; i < m_pOwner->GetCount(); ++i) {
    CControlUI* item = m_pOwner->GetItemAt(i);
    if (!item->IsVisible()) continue;
    int h = item->EstimateSize(SIZE{width, 0}).cy;
    height += h > 0 ? h : 24;
  }
  // The drop box height only caps the list; a shorter list stays short.
  if (box.cy > 0) height = std::min(height, static_cast<int>(box.cy));
  POINT at{rc.left, rc.bottom};
  ::ClientToScreen(ownerWnd, &at);
  // A list that would pass the bottom of the screen goes above the combo instead, though not above
  // 0. With a screen 1080 high, a combo from 1000 to 1030 and a list of 200, the list starts at
  // 800.
  if (at.y + height > ::GetSystemMetrics(SM_CYSCREEN)) {
    POINT top{rc.left, rc.top};
    ::ClientToScreen(ownerWnd, &top);
    at.y = std::max<LONG>(0, top.y - height);
  }
  if (!Create(ownerWnd, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, at.x, at.y, width, height)) return false;
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::SetFocus(m_hWnd);
  return true;
}

// Scrolls the list so that the combo's selected item is within it.
void CComboWnd::ShowSelection() {
  if (!m_pOwner || !m_pLayout) return;
  CControlUI* item = m_pOwner->GetItemAt(m_pOwner->GetCurSel());
  if (!item) return;
  // The positions compared below are only right once a pending layout has run.
  m_pm.UpdateLayout();
  const RECT at = item->GetPos();
  const RECT box = m_pLayout->GetPos();
  SIZE pos = m_pLayout->GetScrollPos();
  const LONG top = box.top + 1, bottom = box.bottom - 1;  // inside the list's one-pixel inset
  // Scrolls just as far as needed: an item ending at 130 in a list whose inner bottom is 99 moves
  // the position on by 31.
  if (at.top < top)
    pos.cy -= top - at.top;
  else if (at.bottom > bottom)
    pos.cy += at.bottom - bottom;
  else
    return;
  m_pLayout->SetScrollPos(pos);
}

void CComboWnd::GiveItemsBack() {
  if (m_bItemsBack) return;
  m_bItemsBack = true;
  if (m_pLayout) m_pLayout->RemoveAll();  // not destroyed: they belong to the combo
  // While lent, the items have the layout as their parent, and RemoveAll leaves that as it is.
  // Setting the combo's own manager and parent again makes it pass itself down to its items.
  if (m_pOwner) m_pOwner->SetManager(m_pOwner->GetManager(), m_pOwner->GetParent(), false);
}

void CComboWnd::Detach() {
  // Only the layout lets go of the items here. The flag and the null owner then keep
  // OnFinalMessage from calling into the combo.
  if (m_pLayout) m_pLayout->RemoveAll();
  m_bItemsBack = true;
  m_pOwner = nullptr;
}

LRESULT CComboWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      m_pm.Init(m_hWnd);
      m_pm.UseParentResource(m_pOwner->GetManager());
      m_pLayout = new CVerticalLayoutUI();
      // Without this the layout would delete the combo's items when it is emptied or destroyed.
      m_pLayout->SetAutoDestroy(false);
      m_pLayout->SetBkColor(0xFF333333);
      m_pLayout->SetBorderColor(0xFF666666);
      m_pLayout->SetBorderSize(1);
      m_pLayout->SetInset(RECT{1, 1, 1, 1});
      m_pLayout->EnableScrollBar(true, false);
      CDuiString attrs = m_pOwner->GetDropBoxAttributeList();
      // Applied after the defaults above, so the combo's own attributes win.
      if (!attrs.IsEmpty()) m_pLayout->ApplyAttributeList(attrs);
      for (int i = 0; i < m_pOwner->GetCount(); ++i) m_pLayout->Add(m_pOwner->GetItemAt(i));
      m_pm.AttachDialog(m_pLayout);
      return 0;
    }
    case WM_LBUTTONUP: {
      LRESULT r = 0;
      m_pm.MessageHandler(uMsg, wParam, lParam, r);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Only a release on a list item closes the list; one on the scroll bar leaves it open. The
      // close is posted, so it runs after the item's own handling of the release is done.
      CControlUI* hit = m_pm.FindControl(pt);
      if (hit && hit->GetInterface(DUI_CTR_LISTITEM)) PostMessage(WM_CLOSE);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        if (m_pOwner) m_pOwner->SelectItem(m_iOldSel, true);
        PostMessage(WM_CLOSE);
        return 0;
      }
      if (wParam == VK_RETURN) {
        PostMessage(WM_CLOSE);
        return 0;
      }
      // The combo handles these keys itself; the list then scrolls to whatever item is selected
      // afterwards.
      if (m_pOwner && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_HOME || wParam == VK_END)) {
        TEventUI event{};
        event.Type = UIEVENT_KEYDOWN;
        event.chKey = static_cast<TCHAR>(wParam);
        event.pSender = m_pOwner;
        m_pOwner->DoEvent(event);
        ShowSelection();
        return 0;
      }
      break;
    case WM_MOUSEWHEEL:
      // The wheel scrolls the open list, not the page under the combo (its
      // items would hand the event to the combo, which passes it on).
      if (m_pLayout) {
        if (GET_WHEEL_DELTA_WPARAM(wParam) > 0)
          m_pLayout->LineUp();
        else
          m_pLayout->LineDown();
      }
      return 0;
    case WM_KILLFOCUS:
      // For WM_KILLFOCUS wParam is the window that gets the focus, or null.
      if (reinterpret_cast<HWND>(wParam) != m_hWnd) PostMessage(WM_CLOSE);
      break;
    case WM_CLOSE:
      // The items go back while the layout still exists, and the focus returns to the combo's
      // window before this one is destroyed.
      GiveItemsBack();
      if (m_pOwner) {
        CPaintManagerUI* opm = m_pOwner->GetManager();
        if (opm && opm->GetPaintWindow()) ::SetFocus(opm->GetPaintWindow());
      }
      ::DestroyWindow(m_hWnd);
      return 0;
    default:
      break;
  }
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CComboWnd::OnFinalMessage(HWND) {
  // Does nothing after WM_CLOSE, but is needed when the window is destroyed without it, for
  // example along with its owner window.
  GiveItemsBack();
  auto& drops = OpenDrops();
  // Leaves the list before the combo is told, so OnDropClosed no longer finds this window among
  // the open ones.
  drops.erase(std::remove(drops.begin(), drops.end(), this), drops.end());
  if (m_pOwner) m_pOwner->OnDropClosed();
  delete this;
}

CComboWnd* OpenComboDrop(CComboUI* owner) {
  if (!owner) return nullptr;
  auto* wnd = new CComboWnd(owner);
  OpenDrops().push_back(wnd);
  if (!wnd->Open()) {
    OpenDrops().pop_back();
    delete wnd;
    return nullptr;
  }
  return wnd;
}

void CloseComboDrop(CComboUI* owner) {
  // Walks a copy, because destroying a window makes OnFinalMessage erase its entry from the real
  // list.
  for (CComboWnd* wnd : std::vector<CComboWnd*>(OpenDrops())) {
    if (wnd->Owner() != owner) continue;
    wnd->Detach();
    HWND hwnd = wnd->GetHWND();
    if (hwnd) ::DestroyWindow(hwnd);  // OnFinalMessage frees the object
  }
  // The combo is going away, so its address must not stay behind and match a later combo placed
  // there.
  if (g_closedByPress == owner) g_closedByPress = nullptr;
}

void CloseComboDropsOf(CPaintManagerUI* ownerManager) {
  for (CComboWnd* wnd : std::vector<CComboWnd*>(OpenDrops())) {
    CComboUI* owner = wnd->Owner();
    if (!owner || owner->GetManager() != ownerManager) continue;
    // Holds one combo only: if several lists close on the same press, the last one is remembered.
    g_closedByPress = owner;
    ::SendMessageW(wnd->GetHWND(), WM_CLOSE, 0, 0);
  }
}

bool TakeClosedByPress(CComboUI* owner) {
  // Answers true once per closing press, since a match clears the mark.
  if (!owner || g_closedByPress != owner) return false;
  g_closedByPress = nullptr;
  return true;
}

void ClearClosedByPress() { g_closedByPress = nullptr; }

}  // namespace DuiLib
