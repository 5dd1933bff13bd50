/*
 * Shows one page at a time under a card of tabs. The constructor installs the card and a content
 * layout, and children added later go into the content and are recorded. DoInit turns the recorded
 * names into page numbers, hides those pages and shows the one that belongs to the raised tab.
 * From then on a button press sent by a control named tab_p1, tab_p2 and so on swaps the page,
 * using the page names given as attributes.
 */
#include "controls/CCst_TabCoUI.h"

#include <cwchar>
#include <string>

#include "duilib/paint_manager.h"

using namespace DuiLib;

namespace {

CDuiString TabName(int n) { return (L"tab_p" + std::to_wstring(n)).c_str(); }

CControlUI* FindByName(CControlUI* root, LPCTSTR name) {
  if (!root || !name || !*name) return nullptr;
  return root->FindControl(
      [](CControlUI* c, LPVOID data) -> CControlUI* {
        return c->GetName() == static_cast<LPCTSTR>(data) ? c : nullptr;
      },
      const_cast<wchar_t*>(name), UIFIND_ALL);
}

}  // namespace

CCst_TabCoUI::CCst_TabCoUI() : m_pCard(new CCst_HPopCardUI), m_pContent(new CVerticalLayoutUI) {
  // The base Add is named outright: this class's own Add would put both parts inside m_pContent
  // instead of side by side in the layout.
  CCst_VerticalLayoutUI::Add(m_pCard);
  CCst_VerticalLayoutUI::Add(m_pContent);
}

LPCTSTR CCst_TabCoUI::GetClass() const { return L"CCst_TabCoUI"; }

LPVOID CCst_TabCoUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_TabCo") == 0) return static_cast<CCst_TabCoUI*>(this);
  return CCst_VerticalLayoutUI::GetInterface(pstrName);
}

void CCst_TabCoUI::PresetTabs(LPCTSTR name) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(name, n) == 0; };
  int on[CCst_HPopCardUI::kTabs];
  if (is(L"tab_set")) {
    on[0] = 1, on[1] = 1, on[2] = 0, on[3] = 0;
  } else if (is(L"tab_dest") || is(L"P2_input_tab") || is(L"P2_pre_tab")) {
    on[0] = 1, on[1] = 0, on[2] = 0, on[3] = 0;
  } else if (is(L"P2_edit_tab")) {
    on[0] = 1, on[1] = 1, on[2] = 1, on[3] = 1;
  } else {
    return;
  }
  // The array counts from 0 and the card from 1, so with tab_set on[1] enables tab 2 and on[2]
  // disables tab 3. A name without a preset has already returned and leaves the tabs as they were.
  for (int i = 0; i < CCst_HPopCardUI::kTabs; ++i) m_pCard->SetTabEnabled(i + 1, on[i]);
}

void CCst_TabCoUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"name")) PresetTabs(pstrValue);
  for (int i = 0; i < CCst_HPopCardUI::kTabs; ++i) {
    // The attribute p2n fills m_sPageNames[1], and c2t fills m_sCaptions[1].
    if (is((L"p" + std::to_wstring(i + 1) + L"n").c_str())) m_sPageNames[i] = pstrValue;
    if (is((L"c" + std::to_wstring(i + 1) + L"t").c_str())) m_sCaptions[i] = pstrValue;
  }
  if (is(L"h_full")) {
    if (CompareNoCase(pstrValue, L"true") == 0)
      m_bFullHeight = 1;
    else if (CompareNoCase(pstrValue, L"false") == 0)
      m_bFullHeight = 0;
  } else if (is(L"Tab_H_max")) {
    m_nMaxHeight = static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
    SetMaxHeight(m_nMaxHeight);
  } else if (is(L"adjb")) {
    if (CompareNoCase(pstrValue, L"true") == 0) m_bAdjustable = 1;
  }
  CCst_VerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

bool CCst_TabCoUI::Add(CControlUI* pControl) {
  if (!pControl) return false;
  if (m_pManager) m_pManager->InitControls(pControl, this);
  if (IsVisible())
    NeedUpdate();
  else
    pControl->SetInternVisible(false);
  // Takes the first free slot. With no slot left the child still joins the content, but
  // CollectPages will not see it.
  for (CControlUI*& slot : m_pRecorded) {
    if (slot) continue;
    slot = pControl;
    break;
  }
  return m_pContent->Add(pControl);
}

void CCst_TabCoUI::CollectPages() {
  int next = 0;
  for (CControlUI* page : m_pRecorded) {
    if (!page) break;
    const CDuiString name = page->GetName();
    if (name.GetLength() < 3) continue;
    // Skips two characters and reads the number behind them, so P_3 gives 3. Text without a number
    // gives 0 and is dropped by the range check below.
    const int number = static_cast<int>(std::wcstol(name.GetData() + 2, nullptr, 10));
    if (number < 1 || number > kMaxPages || next >= kMaxPages) continue;
    m_nPages[next++] = number;
  }
}

void CCst_TabCoUI::ApplyFrameStyle() {
  SetAttribute(L"bkcolor", L"#FF333333");
  if (m_bAdjustable && !m_bFullHeight) {
    SetAttribute(L"bordersize", L"0,0,0,8");
    SetAttribute(L"bordercolor", L"#FF666666");
    SetAttribute(L"inset", L"0,0,0,8");
    SetAttribute(L"sepheight", L"8");
    SetAttribute(L"sepimm", L"true");
    SetMaxHeight(m_nMaxHeight);
  }
  if (m_bAdjustable) SetAttribute(L"minheight", L"230");
}

void CCst_TabCoUI::HideAllPages() {
  for (int number : m_nPages) {
    // CollectPages fills the list from the front without gaps, so a zero marks its end.
    if (number == 0) break;
    if (CControlUI* page = FindByName(this, (L"P_" + std::to_wstring(number)).c_str())) page->SetVisible(false);
  }
}

void CCst_TabCoUI::ShowPage(const CDuiString& name) {
  CControlUI* page = FindByName(this, name);
  // Hiding comes before showing because the wanted page is usually in the list too. If the name is
  // empty or unknown, the pages are hidden and none is shown.
  HideAllPages();
  if (page) page->SetVisible(true);
}

void CCst_TabCoUI::DoInit() {
  CollectPages();
  ApplyFrameStyle();
  m_pContent->SetAttribute(L"bkcolor", L"#FF333333");
  m_pContent->EnableScrollBar(true, false);
  HideAllPages();
  const int raised = m_pCard->GetRaised();
  if (raised >= 1 && raised <= CCst_HPopCardUI::kTabs)
    if (CControlUI* page = FindByName(this, m_sPageNames[raised - 1])) page->SetVisible(true);
  for (int i = 0; i < CCst_HPopCardUI::kTabs; ++i) {
    m_pCard->SetPopName(i + 1, TabName(i + 1));
    m_pCard->Pop(i + 1)->Label()->SetText(m_sCaptions[i]);
  }
}

void CCst_TabCoUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONDOWN && event.pSender) {
    const CDuiString sender = event.pSender->GetName();
    for (int n = 1; n <= CCst_HPopCardUI::kTabs; ++n)
      if (sender == TabName(n)) ShowPage(m_sPageNames[n - 1]);
  }
  if (event.Type == UIEVENT_SCROLLWHEEL)
    CContainerUI::DoEvent(event);
  else
    CVerticalLayoutUI::DoEvent(event);
}
