/*
 * Stacks a title and a growing pool of QV_EditBar rows in an inner layout. SetRows reuses the pool
 * from index 0 and hides what it does not need, so visibility is what marks a bar as holding a
 * row, for GetRows and IsEmpty alike. A press on a bar's Set button ends in DoEvent, which sends
 * that bar's current row as a notification.
 */
#include "controls/QV_EditList.h"

using namespace DuiLib;

QV_EditList::QV_EditList() : m_pInner(new CCst_VerticalLayoutUI), m_pTitle(new CCst_LabelUI) {
  Add(m_pInner);
  m_pInner->Add(m_pTitle);
}

QV_EditList::~QV_EditList() = default;

LPCTSTR QV_EditList::GetClass() const { return L"QV_EditList"; }

LPVOID QV_EditList::GetInterface(LPCTSTR pstrName) {
  if (pstrName && (CompareNoCase(pstrName, L"QV_EditList") == 0 || CompareNoCase(pstrName, L"Cst_VerticalLayout") == 0))
    return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

void QV_EditList::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (pstrName && pstrValue && CompareNoCase(pstrName, L"title") == 0) {
    m_pTitle->SetText(pstrValue);
    return;
  }
  CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void QV_EditList::DoInit() {
  m_pTitle->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_pTitle->SetAttribute(L"align", L"center");
  m_pTitle->SetFont(7);
  m_pTitle->SetFixedHeight(30);
  EnableScrollBar(true, false);
}

bool QV_EditList::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

// Creates all bars up to the index: index 4 with 2 bars adds 3. The mode is applied on each fetch,
// so a reused bar follows the current one.
QV_EditBar* QV_EditList::GetBar(int index) {
  if (index < 0) return nullptr;
  while (static_cast<int>(m_bars.size()) <= index) {
    auto* bar = new QV_EditBar;
    m_bars.push_back(bar);
    m_pInner->Add(bar);
    bar->OnEvent += MakeDelegate(this, &QV_EditList::ForwardEvent);
  }
  QV_EditBar* bar = m_bars[static_cast<size_t>(index)];
  bar->ApplyMode(m_nMode);
  return bar;
}

void QV_EditList::SetRows(const std::vector<QV_ListRow>& rows) {
  for (QV_EditBar* bar : m_bars) bar->SetVisible(false);
  // 50 for each row and 30 for the title: 3 rows give 180.
  m_pInner->SetFixedHeight(static_cast<int>(rows.size()) * 50 + 30);
  for (size_t i = 0; i < rows.size(); ++i) {
    QV_EditBar* bar = GetBar(static_cast<int>(i));
    bar->SetRow(rows[i]);
    bar->SetVisible(true);
  }
  NeedUpdate();
}

// Appends to the vector without clearing it first.
void QV_EditList::GetRows(std::vector<QV_ListRow>& rows) const {
  for (QV_EditBar* bar : m_bars) {
    if (!bar->IsVisible()) continue;
    QV_ListRow row;
    bar->GetRow(row);
    rows.push_back(row);
  }
}

bool QV_EditList::IsEmpty() const { return m_bars.empty() || !m_bars.front()->IsVisible(); }

void QV_EditList::DoEvent(TEventUI& event) {
  const CDuiString name = event.pSender ? event.pSender->GetName() : CDuiString();
  if (event.Type == UIEVENT_BUTTONDOWN && name == QV_EditBar::kSetButtonName) {
    // button, cell, frame, bar
    CControlUI* cell = event.pSender->GetParent();
    CControlUI* frame = cell ? cell->GetParent() : nullptr;
    auto* bar = frame ? dynamic_cast<QV_EditBar*>(frame->GetParent()) : nullptr;
    if (bar && m_pManager) {
      // The last argument of SendNotify makes it asynchronous, so the row must outlive this call.
      // It is therefore allocated and not freed here; its address travels as WPARAM.
      auto* row = new QV_ListRow;
      bar->GetRow(*row);
      m_pManager->SendNotify(this, kSetNotification, reinterpret_cast<WPARAM>(row), 0, true);
    }
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}
