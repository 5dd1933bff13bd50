/*
 * Shows a list of entries in a fixed set of QV_SelectBar rows and reads them back. DoInit creates
 * the bars hidden. SetData fills and shows the first data.count of them, and GetData counts the
 * visible ones from the top.
 */
#include "controls/QV_SelectPanel.h"

using namespace DuiLib;

QV_SelectPanel::QV_SelectPanel() = default;

QV_SelectPanel::~QV_SelectPanel() = default;

LPCTSTR QV_SelectPanel::GetClass() const { return L"QV_SelectPanel"; }

LPVOID QV_SelectPanel::GetInterface(LPCTSTR pstrName) {
  if (pstrName &&
      (CompareNoCase(pstrName, L"QV_SelectPanel") == 0 || CompareNoCase(pstrName, L"Cst_VerticalLayout") == 0))
    return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

void QV_SelectPanel::DoInit() {
  EnableScrollBar(true, false);
  for (QV_SelectBar*& bar : m_pBars) {
    bar = new QV_SelectBar;
    Add(bar);
    bar->SetVisible(false);
  }
}

void QV_SelectPanel::DoEvent(TEventUI& event) { CVerticalLayoutUI::DoEvent(event); }

void QV_SelectPanel::SetData(const QV_SelectPanelData& data) {
  for (QV_SelectBar* bar : m_pBars)
    if (bar) bar->SetVisible(false);
  // A count outside 1 to kBars leaves every bar hidden.
  if (data.count < 1 || data.count > kBars) return;
  for (int i = 0; i < data.count; ++i) {
    QV_SelectBar* bar = m_pBars[i];
    if (!bar) return;  // not initialised yet: there is nothing to show it in
    bar->SetTitle(data.entries[i].title);
    bar->SetGroup(1, data.entries[i].onItems);
    bar->SetGroup(2, data.entries[i].offItems);
    bar->SetVisible(true);
  }
}

void QV_SelectPanel::GetData(QV_SelectPanelData& data) const {
  int i = 0;
  // Stops at the first hidden bar, which works because SetData shows bars without gaps from index
  // 0.
  while (i < kBars && m_pBars[i] && m_pBars[i]->IsVisible()) {
    m_pBars[i]->GetData(data.entries[i]);
    ++i;
  }
  data.count = i;
}
