/*
 * Builds a row with a title, two groups of on/off items and a toggle that switches the shown items
 * together. SetGroup fills a group through GetItem, which creates items as needed and otherwise
 * reuses them; surplus ones are hidden, not removed. Visibility therefore marks what belongs to
 * the current data, and the readers and the toggle skip hidden items. DoInit must run before
 * SetGroup, because it hides the first two items of each group.
 */
#include "controls/QV_SelectBar.h"

#include <algorithm>

#include "RowStyle.h"

using namespace DuiLib;

QV_SelectBar::QV_SelectBar()
    : m_pFrame(new CCst_HorizontalLayoutUI),
      m_pTitleCell(new CCst_HorizontalLayoutUI),
      m_pItemsCell(new CCst_HorizontalLayoutUI),
      m_pToggleCell(new CCst_HorizontalLayoutUI),
      m_pGroupBox1(new CCst_HorizontalLayoutUI),
      m_pGroupBox2(new CCst_HorizontalLayoutUI),
      m_pTitle(new CCst_LabelUI),
      m_pToggle(new CCst_Option_BKUI) {
  Add(m_pFrame);
  m_pFrame->Add(m_pTitleCell);
  m_pFrame->Add(m_pItemsCell);
  m_pFrame->Add(m_pToggleCell);
  m_pTitleCell->Add(m_pTitle);
  m_pItemsCell->Add(m_pGroupBox1);
  m_pItemsCell->Add(m_pGroupBox2);
  m_pToggleCell->Add(m_pToggle);
}

QV_SelectBar::~QV_SelectBar() = default;

LPCTSTR QV_SelectBar::GetClass() const { return L"QV_SelectBar"; }

LPVOID QV_SelectBar::GetInterface(LPCTSTR pstrName) {
  if (pstrName && CompareNoCase(pstrName, L"QV_SelectBar") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void QV_SelectBar::DoInit() {
  for (int group : {1, 2}) {
    GetItem(group, 0);
    GetItem(group, 1);
  }
  SetMaxHeight(70);
  m_pFrame->SetAttribute(L"inset", L"2,2,8,2");
  row_style::Frame(m_pFrame);
  m_pTitleCell->SetAttribute(L"width", L"80");
  m_pTitleCell->SetAttribute(L"bkcolor", L"#FF333333");
  m_pTitleCell->SetAttribute(L"bordersize", L"0,0,0,0");
  m_pTitleCell->SetAttribute(L"bordercolor", L"#FFAAAAAA");
  m_pTitleCell->SetAttribute(L"padding", L"0,0,1,0");
  // The group boxes have fixed widths that can outgrow this cell: 201 items need 201 * 70 + 5 =
  // 14075.
  m_pItemsCell->SetAttribute(L"hscrollbar", L"true");
  m_pToggleCell->SetAttribute(L"width", L"50");
  m_pToggleCell->SetAttribute(L"bordersize", L"2");
  m_pToggleCell->SetAttribute(L"bordercolor", L"#FF833333");
  m_pGroupBox1->SetAttribute(L"inset", L"0,6,0,6");
  m_pGroupBox1->SetAttribute(L"bkcolor", L"#FFAACBAA");
  m_pGroupBox2->SetAttribute(L"inset", L"0,6,0,6");
  m_pTitle->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_pTitle->SetAttribute(L"font", L"10");
  m_pTitle->SetAttribute(L"align", L"center");
  m_pTitle->SetAttribute(L"text", L"Ttile");
  // DoEvent recognises the toggle by this name.
  m_pToggle->SetAttribute(L"name", kToggleName);
  m_pToggle->SetAttribute(L"text", L"U/S");
  m_pToggle->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_pToggle->SetAttribute(L"font", L"10");
  m_pToggle->OnEvent += MakeDelegate(this, &QV_SelectBar::ForwardEvent);
}

// DuiLib calls OnEvent before the control's own handler and goes on to it only on true, so DoEvent
// still sees the toggle's state from before the click.
bool QV_SelectBar::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

// Gives null for a group other than 1 or 2; the loops over {1, 2} can therefore use the result
// unchecked.
std::vector<CCst_Option_BKUI*>* QV_SelectBar::Group(int group) {
  return group == 1 ? &m_group1 : group == 2 ? &m_group2 : nullptr;
}

const std::vector<CCst_Option_BKUI*>* QV_SelectBar::Group(int group) const {
  return group == 1 ? &m_group1 : group == 2 ? &m_group2 : nullptr;
}

// Hides the item it returns, so the caller must show it. Only that item is hidden: others created
// on the way to a higher index are not, so ask for indices in rising order, as SetGroup does.
CCst_Option_BKUI* QV_SelectBar::GetItem(int group, unsigned index) {
  std::vector<CCst_Option_BKUI*>* items = Group(group);
  if (!items || index >= kMaxItems) return nullptr;
  CCst_HorizontalLayoutUI* box = GetGroupBox(group);
  while (items->size() <= index) {
    auto* item = new CCst_Option_BKUI;
    items->push_back(item);
    box->Add(item);
    if (group == 1) item->SetOn();
    item->SetFixedWidth(65);
    item->SetPadding(RECT{5, 2, 0, 2});
    item->SetAttribute(L"textcolor", L"#FFFFFFFF");
    item->SetAttribute(L"font", L"10");
  }
  CCst_Option_BKUI* item = (*items)[index];
  item->SetVisible(false);
  return item;
}

void QV_SelectBar::SetGroup(int group, const CStringArray& texts) {
  std::vector<CCst_Option_BKUI*>* items = Group(group);
  if (!items) return;
  // A group shows at most 201 items; further texts are left out.
  const size_t shown = std::min<size_t>(static_cast<size_t>(texts.GetSize()), kMaxItems);
  // Each item takes 65 plus 5 of left padding, with 5 more at the end: three texts give 3 * 70 + 5
  // = 215.
  GetGroupBox(group)->SetFixedWidth(static_cast<int>(shown) * 70 + 5);
  // Also covers items left from a longer list: with five items and two texts, indices 2 to 4 are
  // hidden by GetItem and then skipped.
  const size_t count = std::max(shown, items->size());
  for (size_t i = 0; i < count; ++i) {
    CCst_Option_BKUI* item = GetItem(group, static_cast<unsigned>(i));
    if (!item || i >= shown) continue;
    item->SetText(texts[static_cast<INT_PTR>(i)]);
    // A reused item may have been switched since, so its state is set again.
    if (group == 1)
      item->SetOn();
    else
      item->SetOff();
    item->SetVisible(true);
  }
}

void QV_SelectBar::SetTitle(const CStringW& title) { m_pTitle->SetText(title); }

// Sorts by current state, not by group: an item of group 2 that was switched on lands in onItems.
// The texts are appended, so lists that already hold texts keep them.
void QV_SelectBar::GetData(QV_SelectBarData& out) const {
  out.title = m_pTitle->GetText().GetData();
  for (int group : {1, 2})
    for (const CCst_Option_BKUI* item : *Group(group)) {
      if (!item->IsVisible()) continue;
      (item->IsOn() ? out.onItems : out.offItems).Add(CStringW(item->GetText().GetData()));
    }
}

void QV_SelectBar::GetSelectedItems(CStringArray& out) const {
  for (int group : {1, 2})
    for (const CCst_Option_BKUI* item : *Group(group))
      if (item->IsVisible() && item->IsOn()) out.Add(CStringW(item->GetText().GetData()));
}

void QV_SelectBar::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONDOWN && event.pSender && event.pSender->GetName() == kToggleName) {
    // The button toggles itself after this: it shows on once all items
    // went on, and off once they went off.
    const bool allOff = m_pToggle->IsOn();
    for (int group : {1, 2})
      for (CCst_Option_BKUI* item : *Group(group)) {
        if (!item->IsVisible()) continue;
        if (allOff)
          item->SetOff();
        else
          item->SetOn();
      }
  }
  CHorizontalLayoutUI::DoEvent(event);
}
