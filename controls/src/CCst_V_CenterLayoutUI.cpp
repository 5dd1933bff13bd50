/*
 * Surrounds its content with fillers: a top filler, a middle band and a bottom filler are stacked,
 * and the band runs from a left filler through the content to a right filler. Add puts content
 * straight into the band, while DoInit attaches the band and the remaining fillers. Attributes
 * addressed to the child or the fillers are translated for the part concerned and then passed on
 * to the base layout as well.
 */
#include "controls/CCst_V_CenterLayoutUI.h"

#include <cwchar>
#include <string>

#include "CentredChild.h"
#include "duilib/paint_manager.h"

using namespace DuiLib;

CCst_V_CenterLayoutUI::CCst_V_CenterLayoutUI()
    : m_pTop(new CHorizontalLayoutUI),
      m_pMiddle(new CCst_HorizontalLayoutUI),
      m_pBottom(new CHorizontalLayoutUI),
      m_pLeft(new CHorizontalLayoutUI),
      m_pRight(new CHorizontalLayoutUI) {}

CCst_V_CenterLayoutUI::~CCst_V_CenterLayoutUI() {
  // Before the fillers are attached the layout still owns them; the right
  // filler is the band's once a child came.
  if (m_bAttached) return;
  delete m_pTop;
  delete m_pBottom;
  delete m_pLeft;
  if (m_nChildren == 0) delete m_pRight;
  delete m_pMiddle;
}

LPCTSTR CCst_V_CenterLayoutUI::GetClass() const { return L"CCst_V_CenterLayoutUI"; }

LPVOID CCst_V_CenterLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_V_CenterLayout") == 0) return static_cast<CCst_V_CenterLayoutUI*>(this);
  return CCst_VerticalLayoutUI::GetInterface(pstrName);
}

bool CCst_V_CenterLayoutUI::Add(CControlUI* pControl) {
  return centred_child::Take(*this, pControl, *m_pMiddle, m_pRight, m_pChild, m_nChildren, m_nMaxChildren);
}

void CCst_V_CenterLayoutUI::AttachFillers() {
  if (m_bAttached) return;
  m_bAttached = true;
  // The base Add is needed here, because this class's Add would treat the fillers as content for
  // the band.
  CCst_VerticalLayoutUI::Add(m_pTop);
  CCst_VerticalLayoutUI::Add(m_pMiddle);
  CCst_VerticalLayoutUI::Add(m_pBottom);
  // Content may already be in the band, followed by the right filler. Inserting at index 0 turns
  // child, right into left, child, right.
  m_pMiddle->AddAt(m_pLeft, 0);
  // Without a skin child the right filler still closes the band.
  if (m_nChildren == 0) m_pMiddle->Add(m_pRight);
}

void CCst_V_CenterLayoutUI::SetAdjColor(LPCTSTR colour) {
  for (CControlUI* c : {static_cast<CControlUI*>(this), static_cast<CControlUI*>(m_pTop),
                        static_cast<CControlUI*>(m_pMiddle), static_cast<CControlUI*>(m_pBottom),
                        static_cast<CControlUI*>(m_pLeft), static_cast<CControlUI*>(m_pRight)})
    c->SetAttribute(L"bkcolor", colour);
}

void CCst_V_CenterLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"childminheight")) {
    m_pMiddle->SetAttribute(L"minheight", pstrValue);
  } else if (is(L"childminwidth")) {
    // The band must hold the fillers beside the child: a value of 200 with filler minimums of 10
    // and 15 gives 225. The minimums are read now, so adj_min_left and adj_min_right count only if
    // they were set earlier.
    const int width = static_cast<int>(std::wcstol(pstrValue, nullptr, 10)) + m_pLeft->GetMinWidth() +
                      m_pRight->GetMinWidth();
    m_pMiddle->SetAttribute(L"minwidth", std::to_wstring(width).c_str());
  } else if (is(L"childheight")) {
    m_pMiddle->SetAttribute(L"height", pstrValue);
  } else if (is(L"childwidth")) {
    // Has no effect on a child until Add has accepted one.
    if (m_pChild) m_pChild->SetAttribute(L"width", pstrValue);
  } else if (is(L"adjcolor")) {
    SetAdjColor(pstrValue);
    m_bColourGiven = true;
  } else if (is(L"adj_min_top")) {
    m_pTop->SetAttribute(L"minheight", pstrValue);
  } else if (is(L"adj_min_bottom")) {
    m_pBottom->SetAttribute(L"minheight", pstrValue);
  } else if (is(L"adj_min_left")) {
    m_pLeft->SetAttribute(L"minwidth", pstrValue);
  } else if (is(L"adj_min_right")) {
    m_pRight->SetAttribute(L"minwidth", pstrValue);
  }
  CCst_VerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CCst_V_CenterLayoutUI::DoInit() {
  AttachFillers();
  if (!m_bColourGiven) {
    // SetAdjColor also colours the layout itself, so the layout's own colour has to be set after
    // it. In the other order black would replace it.
    SetAdjColor(L"#FF000000");
    SetAttribute(L"bkcolor", L"#FFF00000");
  }
  EnableScrollBar(true, true);
}
