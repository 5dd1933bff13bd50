/*
 * Shows a title and a growing pool of QV_Bar rows in an inner layout. SetRows fills the pool from
 * index 0 and leaves surplus bars hidden for later use, and GetRows returns the rows of the
 * visible ones. Events of the bars are forwarded to DoEvent, which leaves them to the base class.
 */
#include "controls/QV_List.h"

using namespace DuiLib;

QV_List::QV_List() : m_pInner(new CCst_VerticalLayoutUI), m_pTitle(new CCst_LabelUI) {
  Add(m_pInner);
  m_pInner->Add(m_pTitle);
}

QV_List::~QV_List() = default;

LPCTSTR QV_List::GetClass() const { return L"QV_List"; }

LPVOID QV_List::GetInterface(LPCTSTR pstrName) {
  if (pstrName && (CompareNoCase(pstrName, L"QV_List") == 0 || CompareNoCase(pstrName, L"Cst_VerticalLayout") == 0))
    return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

// Only "title" with a value is handled here; a null value goes to the base class.
void QV_List::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (pstrName && pstrValue && CompareNoCase(pstrName, L"title") == 0) {
    m_pTitle->SetText(pstrValue);
    return;
  }
  CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void QV_List::DoInit() {
  m_pTitle->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_pTitle->SetAttribute(L"align", L"center");
  m_pTitle->SetFont(7);
  m_pTitle->SetFixedHeight(30);
  EnableScrollBar(true, false);
}

bool QV_List::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

// Adds bars until the index exists and applies the current mode on each fetch; a negative index
// gives null.
QV_Bar* QV_List::GetBar(int index) {
  if (index < 0) return nullptr;
  while (static_cast<int>(m_bars.size()) <= index) {
    auto* bar = new QV_Bar;
    m_bars.push_back(bar);
    m_pInner->Add(bar);
    bar->OnEvent += MakeDelegate(this, &QV_List::ForwardEvent);
  }
  QV_Bar* bar = m_bars[static_cast<size_t>(index)];
  bar->ApplyMode(m_nMode);
  return bar;
}

void QV_List::SetRows(const std::vector<QV_ListRow>& rows) {
  // As many rows as bars or more overwrite every bar; with fewer, the bars
  // without a row end hidden.
  if (rows.size() < m_bars.size())
    for (QV_Bar* bar : m_bars) bar->SetVisible(false);
  // 35 for each row and 30 for the title: 10 rows give 380.
  m_pInner->SetFixedHeight(static_cast<int>(rows.size()) * 35 + 30);
  for (size_t i = 0; i < rows.size(); ++i) {
    QV_Bar* bar = GetBar(static_cast<int>(i));
    bar->SetRow(rows[i]);
    bar->SetVisible(true);
  }
}

// Appends to the vector, so a caller that wants only these rows has to pass an empty one.
void QV_List::GetRows(std::vector<QV_ListRow>& rows) const {
  for (QV_Bar* bar : m_bars) {
    if (!bar->IsVisible()) continue;
    QV_ListRow row;
    bar->GetRow(row);
    rows.push_back(row);
  }
}

void QV_List::DoEvent(TEventUI& event) { CVerticalLayoutUI::DoEvent(event); }
