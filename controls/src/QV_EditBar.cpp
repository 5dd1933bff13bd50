/*
 * Lays out one editable row as a frame with four cells: label, edit, label and button. SetRow and
 * GetRow move the texts between a row and the controls, and ApplyMode switches between a display
 * look and an editable one. The nesting of button, cell, frame and bar is a contract: QV_EditList
 * climbs exactly these parents to find the bar whose button was pressed.
 */
#include "controls/QV_EditBar.h"

#include "RowStyle.h"

using namespace DuiLib;

QV_EditBar::QV_EditBar()
    : m_pFrame(new CCst_HorizontalLayoutUI),
      m_pCells{new CCst_HorizontalLayoutUI, new CCst_HorizontalLayoutUI, new CCst_HorizontalLayoutUI,
               new CCst_HorizontalLayoutUI},
      m_pFirst(new CLabelUI),
      m_pEdit(new CRichEditUI),
      m_pThird(new CLabelUI),
      m_pButton(new CButtonUI) {
  Add(m_pFrame);
  for (CCst_HorizontalLayoutUI* cell : m_pCells) m_pFrame->Add(cell);
  m_pCells[0]->Add(m_pFirst);
  m_pCells[1]->Add(m_pEdit);
  m_pCells[2]->Add(m_pThird);
  m_pCells[3]->Add(m_pButton);
  SetFixedHeight(50);
  // Cell 2 gets no width and so takes what the other cells leave.
  m_pCells[0]->SetAttribute(L"width", L"50");
  m_pCells[1]->SetAttribute(L"width", L"80");
  m_pCells[3]->SetAttribute(L"width", L"80");
  m_pButton->OnEvent += MakeDelegate(this, &QV_EditBar::ForwardEvent);
}

QV_EditBar::~QV_EditBar() = default;

LPCTSTR QV_EditBar::GetClass() const { return L"QV_EditBar"; }

LPVOID QV_EditBar::GetInterface(LPCTSTR pstrName) {
  if (pstrName && CompareNoCase(pstrName, L"QV_EditBar") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void QV_EditBar::DoInit() {
  row_style::Frame(m_pFrame);
  for (int i = 0; i < 3; ++i) {
    row_style::Cell(m_pCells[i]);
    m_pCells[i]->SetAttribute(L"inset", L"5,10,7,10");
  }
  // The insets leave the button 80 - 15 - 17 = 48 wide and 50 - 10 - 10 = 30 high.
  m_pCells[3]->SetAttribute(L"inset", L"15,10,17,10");
  m_pEdit->SetAttribute(L"style", L"QV_Edit");
  m_pEdit->SetAttribute(L"textpadding", L"20,5,0,0");
  m_pEdit->SetAttribute(L"bordersize", L"0,0,0,1");
  m_pEdit->SetAttribute(L"bordercolor", L"#FF00A2E8");
  m_pEdit->SetAttribute(L"multiline", L"false");
  m_pButton->SetAttribute(L"style", L"QV_Button");
  m_pButton->SetAttribute(L"text", L"Set");
  // QV_EditList recognises a press on this button by its name.
  m_pButton->SetAttribute(L"name", kSetButtonName);
  CControlUI* const parts[] = {m_pFirst, m_pEdit, m_pThird, m_pButton};
  for (CControlUI* part : parts) {
    part->SetAttribute(L"font", L"7");
    if (part != m_pEdit) part->SetAttribute(L"textcolor", L"#FFFFFFFF");
    part->SetAttribute(L"align", L"center");
  }
}

void QV_EditBar::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

bool QV_EditBar::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

void QV_EditBar::SetRow(const QV_ListRow& row) {
  m_pFirst->SetText(row.first);
  m_pEdit->SetText(row.second);
  m_pThird->SetText(row.third);
}

// Reads the controls, not a stored row, so the second text includes what the user has typed.
void QV_EditBar::GetRow(QV_ListRow& row) const {
  row.first = m_pFirst->GetText().GetData();
  row.second = m_pEdit->GetText().GetData();
  row.third = m_pThird->GetText().GetData();
}

// Mode 1 turns the edit into plain text without background, border or mouse input and hides the
// button cell; mode 2 undoes each of these. Other values change nothing.
void QV_EditBar::ApplyMode(int mode) {
  if (mode == 1) {
    m_pEdit->SetAttribute(L"bkcolor", L"#00000000");
    m_pEdit->SetAttribute(L"bordersize", L"0,0,0,0");
    m_pEdit->SetMouseEnabled(false);
    m_pCells[3]->SetVisible(false);
  } else if (mode == 2) {
    m_pEdit->SetAttribute(L"bkcolor", L"#FF555555");
    m_pEdit->SetAttribute(L"bordersize", L"0,0,0,1");
    m_pEdit->SetMouseEnabled(true);
    m_pCells[3]->SetVisible(true);
  }
}
