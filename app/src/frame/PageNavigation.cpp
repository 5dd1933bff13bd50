// Switching pages: the sub-page and tab selections, and the keyboard's page
// navigation with Ctrl or Alt and the Up and Down keys.
#include "app/AtResultDispatcher.h"
#include "orvessa/DuiFrameWnd.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/PageTable.h"
#include "win32/input.h"

using namespace DuiLib;

namespace {

// GetInterface gives null for a control that is not an option, so such a control is left as it is.
void MarkSelected(CControlUI* control) {
  if (!control) return;
  if (auto* option = static_cast<COptionUI*>(control->GetInterface(DUI_CTR_OPTION))) option->Selected(true);
}

CTabLayoutUI* TabLayout(CPaintManagerUI& pm, const wchar_t* name) {
  CControlUI* c = pm.FindControl(name);
  return c ? static_cast<CTabLayoutUI*>(c->GetInterface(DUI_CTR_TABLAYOUT)) : nullptr;
}

}  // namespace

// Returns whether the option belongs to a sub-page, not whether the page changed: for the one
// already selected it returns true without sending events, unless force is set. HandleClick ends
// the click on true.
bool CDuiFrameWnd::SelectSubPage(const wchar_t* option, bool force) {
  const PageInfo* page = FindPageInfoByOption(option);
  if (!page || page->tab < 0) return false;
  CTabLayoutUI* layout = TabLayout(m_pm, kTabs[page->tab].subTabLayout);
  if (layout && layout->GetCurSel() == page->subTab && !force) return true;
  // The leave event goes out while m_nCurrentPageId still names the old page; the id moves on only
  // after the new page has had its enter event.
  SendPageEvent(m_nCurrentPageId.load(), kPageEventLeave, nullptr);
  if (layout) layout->SelectItem(page->subTab);
  SendPageEvent(page->pageId, kPageEventEnter, nullptr);
  m_nCurrentPageId.store(page->pageId);
  CAtResultDispatcher::GetInstance()->SetCurrentPageId(page->pageId);
  return true;
}

bool CDuiFrameWnd::SelectTopTab(const wchar_t* option) {
  if (!option) return false;
  const std::wstring name = option;
  const wchar_t* firstPage = nullptr;
  int index = -1;
  if (name == L"opt_ModuleInfo") {
    firstPage = FindPageInfo(page_ids::kBodySar)->option;
    index = 0;
  } else if (name == L"opt_GNSS") {
    firstPage = FindPageInfo(page_ids::kGnssInfo)->option;
    index = 1;
  } else if (name == L"opt_FwSwitch") {
    firstPage = FindPageInfo(page_ids::kFwSwitch)->option;
    index = 2;
  } else {
    return false;
  }
  SendPageEvent(m_nCurrentPageId.load(), kPageEventLeave, nullptr);
  if (index != 2) MarkSelected(m_pm.FindControl(firstPage));
  // Forced, because the tab's inner layout may already stand on its first page while another tab
  // is in front; without force that page would get no enter event and the current id would stay on
  // the old one.
  SelectSubPage(firstPage, true);
  if (CTabLayoutUI* main = TabLayout(m_pm, kMainTabLayout)) main->SelectItem(index);
  return true;
}

// Returns true when the key is used up, which includes the cases where no further option lies in
// that direction.
bool CDuiFrameWnd::NavigateByKey(UINT key) {
  if (key != VK_UP && key != VK_DOWN) return false;
  // GetKeyState is negative while a key is held down, so this gives up only when neither Ctrl nor
  // Alt is held.
  if (GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) return false;
  const auto it = m_pageToOption.find(m_nCurrentPageId.load());
  if (it == m_pageToOption.end()) return false;
  CControlUI* current = m_pm.FindControl(it->second.c_str());
  if (!current) return false;
  int at = -1;
  for (int i = 0; i < kOptionCacheSize && m_optionCache[i]; ++i) {
    if (m_optionCache[i] == current) {
      at = i;
      break;
    }
  }
  if (at < 0) return false;

  const bool up = key == VK_UP;
  CControlUI* target = nullptr;
  for (int i = at;;) {
    i += up ? -1 : 1;
    if (i < 0 || i >= kOptionCacheSize) return true;
    CControlUI* entry = m_optionCache[i];
    // Hidden options are stepped over, so the selection lands on the next visible one.
    if (!entry || !entry->IsVisible()) continue;
    if (up) {
      const CDuiString name = entry->GetName();
      if (name == L"opt_ModuleInfo") return true;  // the key is consumed
      // Going up, opt_GNSS is not selected itself: the first cache entry takes its place.
      if (name == L"opt_GNSS") entry = m_optionCache[0];
    }
    target = entry;
    break;
  }
  if (!target) return true;
  MarkSelected(target);
  // Marking the option does not send the page events; the click does, queued asynchronously and
  // handled by HandleClick like one from the mouse.
  m_pm.SendNotify(target, DUI_MSGTYPE_CLICK, 0, 0, true);
  return true;
}
