/*
 * A row of pop tabs of which one at a time is expanded by a click. The tabs are made in the
 * constructor and belong to this object until DoInit adds them to the layout. Callers number tabs
 * from 1, as m_nRaised does, while the arrays start at 0.
 */
#include "controls/CCst_HPopCardUI.h"

using namespace DuiLib;

CCst_HPopCardUI::CCst_HPopCardUI() {
  for (auto*& pop : m_pPops) pop = new CCst_VPopUI(40);
}

CCst_HPopCardUI::~CCst_HPopCardUI() {
  if (m_bAttached) return;
  for (CCst_VPopUI* pop : m_pPops) delete pop;
}

LPCTSTR CCst_HPopCardUI::GetClass() const { return L"CCst_HPopCardUI"; }

LPVOID CCst_HPopCardUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_HPopCard") == 0) return static_cast<CCst_HPopCardUI*>(this);
  return CCst_HorizontalLayoutUI::GetInterface(pstrName);
}

void CCst_HPopCardUI::DoInit() {
  m_nRaised = 1;
  SetAttribute(L"bkcolor", L"#FF202020");
  SetFixedHeight(m_nHeight);
  if (!m_bAttached) {
    m_bAttached = true;
    for (CCst_VPopUI* pop : m_pPops) Add(pop);
  }
  CollapseAll();
  // The first tab starts raised whatever its enabled flag says.
  m_pPops[0]->SetExpanded(1);
}

int CCst_HPopCardUI::SetTabEnabled(int index, int on) {
  if (Valid(index)) {
    m_bEnabled[index - 1] = on == 1 ? 1 : 0;
    m_pPops[index - 1]->SetEnabledLook(m_bEnabled[index - 1]);
  }
  m_nEnabled = 0;
  // Recounted on each call, so an invalid index changes nothing but still returns the number of
  // enabled tabs.
  for (int flag : m_bEnabled) m_nEnabled += flag == 1;
  return m_nEnabled;
}

void CCst_HPopCardUI::SetPopName(int index, LPCTSTR name) {
  if (!Valid(index)) return;
  m_sPopNames[index - 1] = name;
  m_pPops[index - 1]->Label()->SetAttribute(L"name", name);
}

void CCst_HPopCardUI::SetPopEnabledLook(int index, int on) {
  // Changes the look only; whether a click raises the tab depends on the flag set by
  // SetTabEnabled.
  if (Valid(index)) m_pPops[index - 1]->SetEnabledLook(on);
}

void CCst_HPopCardUI::CollapseAll() {
  for (CCst_VPopUI* pop : m_pPops) pop->SetExpanded(0);
}

void CCst_HPopCardUI::DoEvent(TEventUI& event) {
  if ((event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_DBLCLICK) && event.pSender) {
    const CDuiString name = event.pSender->GetName();
    for (int n = 1; n <= kTabs; ++n) {
      // Tabs are recognised by the name of the control clicked: "tab_p2" gives n = 2 and raises
      // m_pPops[1].
      if (name != (L"tab_p" + std::to_wstring(n)).c_str()) continue;
      if (m_bEnabled[n - 1] != 1) return;  // a disabled tab's click goes no further
      CollapseAll();
      m_pPops[n - 1]->SetExpanded(1);
      m_nRaised = n;
      break;
    }
  }
  // The wheel skips the layout's handling, so it does not scroll the row.
  if (event.Type == UIEVENT_SCROLLWHEEL)
    CControlUI::DoEvent(event);
  else
    CHorizontalLayoutUI::DoEvent(event);
}
