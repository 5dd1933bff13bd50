/*
 * Shows a table of up to kRows rows, three switchable texts each, in a pool of row items that are
 * built once and then shown, hidden or refilled. SetRows fills the pool from the front and
 * ShowRows hides the rest, so the visible rows run unbroken from index 0. A button press on a cell
 * reaches DoEvent, which switches off the visible rows before it switches on cells of the pressed
 * one.
 */
#include "controls/QV_Collocation_List.h"

using namespace DuiLib;

QV_Collocation_List::QV_Collocation_List() : m_pInner(new CCst_VerticalLayoutUI) {
  Add(m_pInner);
  for (int i = 0; i < kRows; ++i) {
    m_pHolders[i] = new CCst_HorizontalLayoutUI;
    m_pHolders[i]->SetFixedHeight(50);
    m_pHolders[i]->SetAttribute(L"visible", L"false");
    m_pItems[i] = new Option_Item_3;
    m_pHolders[i]->Add(m_pItems[i]);
    m_pInner->Add(m_pHolders[i]);
    m_pHolders[i]->OnEvent += MakeDelegate(this, &QV_Collocation_List::ForwardEvent);
  }
}

QV_Collocation_List::~QV_Collocation_List() = default;

LPCTSTR QV_Collocation_List::GetClass() const { return L"QV_Collocation_List"; }

LPVOID QV_Collocation_List::GetInterface(LPCTSTR pstrName) {
  if (pstrName &&
      (CompareNoCase(pstrName, L"QV_Collocation_List") == 0 || CompareNoCase(pstrName, L"Cst_VerticalLayout") == 0))
    return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

void QV_Collocation_List::DoInit() {
  SetFixedHeight(354);
  SetAttribute(L"vscrollbar", L"true");
  m_pInner->SetAttribute(L"bkcolor", L"#FF666666");
  m_pInner->SetAttribute(L"inset", L"2,2,2,2");
  ShowRows(7, 1);
}

bool QV_Collocation_List::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

// A clear of 1 empties the texts of all kRows items, hidden ones included.
void QV_Collocation_List::ShowRows(int count, int clear) {
  for (int i = 0; i < kRows; ++i) {
    m_pHolders[i]->SetVisible(i < count);
    if (clear == 1) m_pItems[i]->SetTexts(L"", L"", L"");
  }
  // 50 for each row plus the top and bottom inset of 2: 7 rows give 354, the height DoInit sets
  // for the list itself.
  m_pInner->SetFixedHeight(count * 50 + 4);
}

// Stops at the first row whose used is not 1. ShowRows gets 0 for clear, since 1 would wipe the
// texts just written.
void QV_Collocation_List::SetRows(const QV_CollocationTable& table) {
  int taken = 0;
  while (taken < kRows && table.rows[taken].used == 1) {
    const QV_CollocationRow& row = table.rows[taken];
    m_pItems[taken]->SetTexts(row.first, row.second, row.third);
    ++taken;
  }
  ShowRows(taken, 0);
}

void QV_Collocation_List::GetChecked(CStringArray& seconds, CStringArray& thirds) const {
  // The visible rows come first, so the first hidden holder ends the search.
  for (int i = 0; i < kRows && m_pHolders[i]->IsVisible(); ++i) {
    if (m_pItems[i]->GetCell(1)->IsOn()) seconds.Add(CStringW(m_pItems[i]->GetCell(1)->GetText().GetData()));
    if (m_pItems[i]->GetCell(2)->IsOn()) thirds.Add(CStringW(m_pItems[i]->GetCell(2)->GetText().GetData()));
  }
}

void QV_Collocation_List::DoEvent(TEventUI& event) {
  const CDuiString name = event.pSender ? event.pSender->GetName() : CDuiString();
  if (event.Type == UIEVENT_BUTTONDOWN && !name.IsEmpty() && name.str().compare(0, 11, L"Option_Item") == 0) {
    const wchar_t last = name.str().back();
    // The last character of the cell's name selects the action; -1 stands for a name that does not
    // end in a digit.
    const int k = (last >= L'0' && last <= L'9') ? last - L'0' : -1;
    Option_Item_3* picked = nullptr;
    for (int i = 0; i < kRows; ++i) {
      if (!m_pHolders[i]->IsVisible()) continue;
      for (int c = 0; c < Option_Item_3::kCells; ++c) m_pItems[i]->GetCell(c)->SetOff();
      if (m_pItems[i] == event.pSender->GetParent()) picked = m_pItems[i];
    }
    if (picked && k == 0)
      for (int c = 0; c < Option_Item_3::kCells; ++c) picked->GetCell(c)->SetOn();
    else if (picked && k == 1)
      picked->GetCell(1)->SetOn();
  }
  CVerticalLayoutUI::DoEvent(event);
}
