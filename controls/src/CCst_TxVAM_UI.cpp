/*
 * Stacks a title label over a value module in one column, inside a row of height 60. The
 * constructor only creates the three parts; DoInit adds them once and styles the title.
 */
#include "controls/CCst_TxVAM_UI.h"

using namespace DuiLib;

CCst_TxVAM_UI::CCst_TxVAM_UI()
    : m_pColumn(new CCst_VerticalLayoutUI), m_pTitle(new CCst_LabelUI), m_pModule(new CCst_ValAdjModual_UI) {}

CCst_TxVAM_UI::~CCst_TxVAM_UI() {
  // After attachment the containers delete the parts, so deleting them here as well would free
  // them twice.
  if (m_bAttached) return;
  delete m_pColumn;
  delete m_pTitle;
  delete m_pModule;
}

LPCTSTR CCst_TxVAM_UI::GetClass() const { return L"CCst_TxVAM_UI"; }

LPVOID CCst_TxVAM_UI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_TxVAM") == 0) return static_cast<CCst_TxVAM_UI*>(this);
  return CCst_HorizontalLayoutUI::GetInterface(pstrName);
}

void CCst_TxVAM_UI::DoInit() {
  if (!m_bAttached) {
    m_bAttached = true;
    Add(m_pColumn);
    m_pColumn->Add(m_pTitle);
    m_pColumn->Add(m_pModule);
  }
  SetFixedHeight(60);
  SetAttribute(L"bkcolor", L"#FF333333");
  m_pTitle->SetAttribute(L"bkcolor", L"#FF333333");
  m_pTitle->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_pTitle->SetAttribute(L"align", L"left");
  m_pTitle->SetAttribute(L"font", L"5");
  m_pTitle->SetAttribute(L"padding", L"8,0,0,0");
}
