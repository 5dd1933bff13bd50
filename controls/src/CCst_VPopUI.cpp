/*
 * Draws one tab as a label under a filler, where the label's height and colour show whether the
 * tab is expanded or enabled. Events go to the parent unchanged, so the parent decides what a
 * press means.
 */
#include "controls/CCst_VPopUI.h"

using namespace DuiLib;

CCst_VPopUI::CCst_VPopUI(int fullHeight)
    : m_nFullHeight(fullHeight), m_pFiller(new CVerticalLayoutUI), m_pLabel(new CCst_LabelUI) {}

CCst_VPopUI::~CCst_VPopUI() {
  if (m_bAttached) return;
  delete m_pFiller;
  delete m_pLabel;
}

LPCTSTR CCst_VPopUI::GetClass() const { return L"CCst_VPopUI"; }

LPVOID CCst_VPopUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_VPop") == 0) return static_cast<CCst_VPopUI*>(this);
  return CCst_VerticalLayoutUI::GetInterface(pstrName);
}

void CCst_VPopUI::DoInit() {
  if (!m_bAttached) {
    m_bAttached = true;
    Add(m_pFiller);
    Add(m_pLabel);
  }
  // The label is left out of this loop and keeps its own mouse setting.
  for (CControlUI* c : {static_cast<CControlUI*>(this), static_cast<CControlUI*>(m_pFiller)}) {
    c->SetAttribute(L"bkcolor", L"#FF202020");
    c->SetAttribute(L"mouse", L"false");
  }
  ApplyLabelStyle();
}

void CCst_VPopUI::ApplyLabelStyle() {
  m_pLabel->SetAttribute(L"font", L"5");
  m_pLabel->SetAttribute(L"bkcolor", L"#FF2a2a2a");
  m_pLabel->SetAttribute(L"borderround", L"3,3");
  m_pLabel->SetAttribute(L"bordercolor", L"#FF373737");
  m_pLabel->SetAttribute(L"align", L"center");
  m_pLabel->SetAttribute(L"textcolor", L"#FFFFFFFF");
  // Multiplying first matters in integer arithmetic, as 14 / 20 alone would be 0. A full height of
  // 40 gives 28 here and 34 when expanded.
  m_pLabel->SetFixedHeight(m_nFullHeight * 14 / 20);
}

void CCst_VPopUI::SetExpanded(int expanded) {
  // Any value other than 1 collapses the tab.
  if (expanded == 1) {
    m_pLabel->SetFixedHeight(m_nFullHeight * 17 / 20);
    m_pLabel->SetAttribute(L"bkcolor", L"#FF333333");
    m_bExpanded = 1;
  } else {
    m_pLabel->SetFixedHeight(m_nFullHeight * 14 / 20);
    m_pLabel->SetAttribute(L"bkcolor", m_sNormalColour);
    m_bExpanded = 0;
  }
}

void CCst_VPopUI::SetEnabledLook(int enabled) {
  m_sNormalColour = enabled == 1 ? L"#FF2a2a2a" : L"#FF202020";
  m_pLabel->SetAttribute(L"bkcolor", m_sNormalColour);
  // Applies the current state again: without it an expanded label would keep the normal colour set
  // just above.
  SetExpanded(m_bExpanded);
}

void CCst_VPopUI::DoEvent(TEventUI& event) {
  if (m_pParent) {
    m_pParent->DoEvent(event);
    return;
  }
  if (event.Type == UIEVENT_SCROLLWHEEL)
    CControlUI::DoEvent(event);
  else
    CVerticalLayoutUI::DoEvent(event);
}
