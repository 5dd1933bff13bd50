/*
 * Builds a 300 by 120 card: a padded row holding a bordered picture column and a column of text
 * lines. The constructor creates the parts, while DoInit places them in the tree and styles them.
 * Until then m_bAttached is false and the destructor has to delete them.
 */
#include "controls/CCst_Pic_CardUI.h"

using namespace DuiLib;

CCst_Pic_CardUI::CCst_Pic_CardUI()
    : m_pRow(new CCst_HorizontalLayoutUI),
      m_pPictureColumn(new CCst_VerticalLayoutUI),
      m_pTextColumn(new CCst_VerticalLayoutUI),
      m_pPicture(new UIControlEx),
      m_pLines{} {
  for (auto*& line : m_pLines) line = new CCst_LabelUI;
}

CCst_Pic_CardUI::~CCst_Pic_CardUI() {
  // Parts not yet handed to the tree are still the card's own.
  if (!m_bAttached) {
    for (CCst_LabelUI* line : m_pLines) delete line;
    delete m_pPicture;
    delete m_pTextColumn;
    delete m_pPictureColumn;
    delete m_pRow;
  }
}

LPCTSTR CCst_Pic_CardUI::GetClass() const { return L"CCst_Pic_CardUI"; }

LPVOID CCst_Pic_CardUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Pic_Card") == 0) return static_cast<CCst_Pic_CardUI*>(this);
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CCst_Pic_CardUI::DoInit() {
  // A repeated DoInit skips this block and only sets the sizes and styles again, so no part is
  // inserted twice. The flag also moves ownership: from here on the destructor leaves the parts to
  // their containers.
  if (!m_bAttached) {
    m_bAttached = true;
    Add(m_pRow);
    m_pRow->Add(m_pPictureColumn);
    m_pRow->Add(m_pTextColumn);
    m_pPictureColumn->Add(m_pPicture);
    for (CCst_LabelUI* line : m_pLines) m_pTextColumn->Add(line);
  }
  SetFixedWidth(300);
  SetFixedHeight(120);
  StyleFrame();
  StyleLabels();
}

void CCst_Pic_CardUI::StyleFrame() {
  m_pRow->SetAttribute(L"bkcolor", L"#FF555555");
  m_pRow->SetAttribute(L"inset", L"5,5,5,5");
  m_pRow->SetAttribute(L"childpadding", L"10");
  m_pPictureColumn->SetFixedWidth(100);
  m_pPictureColumn->SetBorderSize(2);
  m_pPictureColumn->SetAttribute(L"bordercolor", L"#FF151515");
}

void CCst_Pic_CardUI::StyleLabels() {
  for (CCst_LabelUI* line : m_pLines) {
    line->SetAttribute(L"textcolor", L"#FFFFFFFF");
    line->SetAttribute(L"font", L"8");
  }
}
