// Result slots and the list updater: a value stored without its mark is
// never shown, Fire shows a pending value once, Reset hands the empty value
// to the control, and UpdateListItems leaves a list with the same texts (and
// its selection) alone while any difference rebuilds every row.
#include <gtest/gtest.h>

#include "duilib/UIlib.h"
#include "orvessa/PageDataSlot.h"

namespace {

struct Shown {
  int calls = 0;
  CStringW text;
};

void RecordText(void* context, const void* value) {
  auto* shown = static_cast<Shown*>(context);
  ++shown->calls;
  shown->text = *static_cast<const CStringW*>(value);
}

TEST(PageDataSlot, ShowsOnlyMarkedValuesOnce) {
  Shown shown;
  PageDataSlot slot;
  slot.Bind(&RecordText, &shown, PageDataSlot::kText);
  const CStringW quiet = L"quiet";
  slot.SetValue(&quiet, false);
  slot.Fire();
  EXPECT_EQ(shown.calls, 0);
  EXPECT_EQ(slot.m_strText, L"quiet");

  const CStringW loud = L"loud";
  slot.SetValue(&loud, true);
  EXPECT_EQ(slot.m_nPending, 1);
  PageDataSlot copy;
  copy = slot;  // a payload's copy fires, the page's own stays as it was
  copy.Fire();
  copy.Fire();
  EXPECT_EQ(shown.calls, 1);
  EXPECT_EQ(shown.text, L"loud");
  EXPECT_EQ(slot.m_nPending, 1);

  slot.Reset();
  EXPECT_EQ(shown.calls, 2);
  EXPECT_EQ(shown.text, L"");
  EXPECT_EQ(slot.m_nPending, 0);
  EXPECT_EQ(slot.m_nNumberB, -1);
}

TEST(PageDataSlot, KindsStoreTheirOwnValue) {
  PageDataSlot number, list, second;
  number.Bind(nullptr, nullptr, PageDataSlot::kNumberAAlternate);
  list.Bind(nullptr, nullptr, PageDataSlot::kTextList);
  second.Bind(nullptr, nullptr, PageDataSlot::kNumberB);
  const int seven = 7;
  CStringArray texts;
  texts.Add(L"a");
  number.SetValue(&seven, true);
  list.SetValue(&texts, true);
  second.SetValue(&seven, true);
  EXPECT_EQ(number.m_nNumberA, 7);
  EXPECT_EQ(number.m_nPending, 2);
  EXPECT_EQ(list.m_arrTexts.GetSize(), 1);
  EXPECT_EQ(list.m_nPending, 3);
  EXPECT_EQ(second.m_nNumberB, 7);
  EXPECT_EQ(second.m_nPending, 4);
  number.Fire();  // unbound: nothing to show, and nothing breaks
  EXPECT_EQ(number.m_nPending, 2);
}

TEST(UpdateListItems, RebuildsOnlyWhenTheTextsDiffer) {
  DuiLib::CListUI list;
  CStringArray texts;
  texts.Add(L"B1");
  texts.Add(L"B3");
  UpdateListItems(&list, &texts);
  ASSERT_EQ(list.GetCount(), 2);
  DuiLib::CControlUI* first = list.GetItemAt(0);
  EXPECT_EQ(first->GetText().str(), L"B1");
  EXPECT_EQ(first->GetFixedHeight(), 30);
  EXPECT_EQ(first->GetToolTip().str(), L"B1");
  list.SelectItem(1);

  UpdateListItems(&list, &texts);  // the same texts: rows and selection stay
  EXPECT_EQ(list.GetItemAt(0), first);
  EXPECT_EQ(list.GetCurSel(), 1);

  texts.SetAt(1, L"N78");
  UpdateListItems(&list, &texts);  // one text changed: every row is new
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItemAt(1)->GetText().str(), L"N78");
  EXPECT_EQ(list.GetCurSel(), -1);
}

}  // namespace
