/*
 * Centres one skin child by surrounding it with stretching fillers: left, centre column and right
 * in a row, and within the column top, child and bottom. Add hands the child to
 * centred_child::Take along with the centre column and the bottom filler. Attributes beginning
 * with "child" are routed to the column or the child.
 */
#include "controls/CCst_H_CenterLayoutUI.h"

#include "CentredChild.h"
#include "duilib/paint_manager.h"

using namespace DuiLib;

CCst_H_CenterLayoutUI::CCst_H_CenterLayoutUI()
    : m_pLeft(new CVerticalLayoutUI),
      m_pCentre(new CCst_VerticalLayoutUI),
      m_pRight(new CVerticalLayoutUI),
      m_pTop(new CVerticalLayoutUI),
      m_pBottom(new CVerticalLayoutUI) {
  // The base class's Add is called because this class's own would treat the fillers as skin
  // children.
  CHorizontalLayoutUI::Add(m_pLeft);
  CHorizontalLayoutUI::Add(m_pCentre);
  CHorizontalLayoutUI::Add(m_pRight);
  m_pCentre->Add(m_pTop);
}

CCst_H_CenterLayoutUI::~CCst_H_CenterLayoutUI() {
  // The bottom filler joins the centre column with the skin child.
  if (m_nChildren == 0) delete m_pBottom;
}

LPCTSTR CCst_H_CenterLayoutUI::GetClass() const { return L"CCst_H_CenterLayoutUI"; }

LPVOID CCst_H_CenterLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_H_CenterLayout") == 0) return static_cast<CCst_H_CenterLayoutUI*>(this);
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

bool CCst_H_CenterLayoutUI::Add(CControlUI* pControl) {
  return centred_child::Take(*this, pControl, *m_pCentre, m_pBottom, m_pChild, m_nChildren, m_nMaxChildren);
}

void CCst_H_CenterLayoutUI::SetAdjColor(LPCTSTR colour) {
  for (CControlUI* c : {static_cast<CControlUI*>(this), static_cast<CControlUI*>(m_pLeft),
                        static_cast<CControlUI*>(m_pCentre), static_cast<CControlUI*>(m_pRight),
                        static_cast<CControlUI*>(m_pTop), static_cast<CControlUI*>(m_pBottom)})
    c->SetAttribute(L"bkcolor", colour);
}

void CCst_H_CenterLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"childminheight"))
    m_pCentre->SetAttribute(L"minheight", pstrValue);
  else if (is(L"childminwidth"))
    m_pCentre->SetAttribute(L"minwidth", pstrValue);
  else if (is(L"childheight")) {
    // The height goes to the child itself, since the fillers above and below take up the rest,
    // whereas the width is that of the whole centre column. Before a child has been added this has
    // no effect.
    if (m_pChild) m_pChild->SetAttribute(L"height", pstrValue);
  } else if (is(L"childwidth"))
    m_pCentre->SetAttribute(L"width", pstrValue);
  else if (is(L"adjcolor")) {
    SetAdjColor(pstrValue);
    // Keeps DoInit from painting its default colours over the given one.
    m_bColourGiven = true;
  }
  CHorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CCst_H_CenterLayoutUI::DoInit() {
  if (!m_bColourGiven) {
    SetAdjColor(L"#FF000000");
    // Has to follow SetAdjColor, which also colours this control and would overwrite the value.
    SetAttribute(L"bkcolor", L"#FFF00000");
  }
  EnableScrollBar(true, true);
}

void CCst_H_CenterLayoutUI::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }
