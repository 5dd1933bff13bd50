/*
 * Shows one list row as two labels and a read-only rich edit, each in its own cell of a common
 * frame. The constructor builds the tree, DoInit styles it, SetRow and GetRow copy the three texts
 * in and out of the controls, which hold the row's data, and ApplyMode adapts the look.
 */
#include "controls/QV_Bar.h"

#include "RowStyle.h"

using namespace DuiLib;

QV_Bar::QV_Bar()
    : m_pFrame(new CCst_HorizontalLayoutUI),
      m_pCells{new CCst_HorizontalLayoutUI, new CCst_HorizontalLayoutUI, new CCst_HorizontalLayoutUI},
      m_pFirst(new CLabelUI),
      m_pSecond(new CLabelUI),
      m_pValue(new CRichEditUI) {
  Add(m_pFrame);
  for (CCst_HorizontalLayoutUI* cell : m_pCells) m_pFrame->Add(cell);
  m_pCells[0]->Add(m_pFirst);
  m_pCells[1]->Add(m_pSecond);
  m_pCells[2]->Add(m_pValue);
  SetFixedHeight(35);
  m_pCells[0]->SetAttribute(L"width", L"50");
  m_pCells[1]->SetAttribute(L"width", L"110");
}

QV_Bar::~QV_Bar() = default;

LPCTSTR QV_Bar::GetClass() const { return L"QV_Bar"; }

// A null name matches nothing here and is passed on to the base class.
LPVOID QV_Bar::GetInterface(LPCTSTR pstrName) {
  if (pstrName && CompareNoCase(pstrName, L"QV_Bar") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void QV_Bar::DoInit() {
  row_style::Frame(m_pFrame);
  for (int i = 0; i < 3; ++i) {
    row_style::Cell(m_pCells[i]);
    m_pCells[i]->SetAttribute(L"inset", i < 2 ? L"5,0,5,0" : L"5,0,5,8");
  }
  m_pValue->SetAttribute(L"style", L"QV_RichEdit");
  m_pValue->SetAttribute(L"textpadding", L"20,6,0,0");
  m_pValue->SetAttribute(L"bordersize", L"0,0,0,0");
  m_pValue->SetAttribute(L"bordercolor", L"#FF00A2E8");
  m_pValue->SetAttribute(L"multiline", L"false");
  m_pValue->SetAttribute(L"bkcolor", L"#000000");
  m_pValue->SetAttribute(L"readonly", L"true");
  m_pValue->SetReadOnly(true);
  CControlUI* const parts[] = {m_pFirst, m_pSecond, m_pValue};
  for (CControlUI* part : parts) {
    part->SetAttribute(L"font", L"7");
    part->SetAttribute(L"textcolor", L"#FFFFFFFF");
    part->SetAttribute(L"align", L"center");
  }
}

void QV_Bar::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

void QV_Bar::SetRow(const QV_ListRow& row) {
  m_pFirst->SetText(row.first);
  m_pSecond->SetText(row.second);
  m_pValue->SetText(row.third);
}

void QV_Bar::GetRow(QV_ListRow& row) const {
  row.first = m_pFirst->GetText().GetData();
  row.second = m_pSecond->GetText().GetData();
  row.third = m_pValue->GetText().GetData();
}

// Modes other than 1 and 2 change nothing. Mode 2 hides the first cell and lets the value take the
// mouse; mode 1 makes the value ignore it. Call this after DoInit, which would otherwise put its
// own background back on the value.
void QV_Bar::ApplyMode(int mode) {
  if (mode != 1 && mode != 2) return;
  if (mode == 2) m_pCells[0]->SetAttribute(L"visible", L"false");
  m_pValue->SetAttribute(L"bkcolor", L"#00000000");
  m_pValue->SetAttribute(L"bordersize", L"0,0,0,0");
  m_pValue->SetMouseEnabled(mode == 2);
}
