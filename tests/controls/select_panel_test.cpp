// The select panel and its bars: the counts that show bars, groups read back
// by state, groups that shrink, the "U/S" button switching every item, and
// groups of 201 texts and more.
#include "list_window.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

CStringArray Texts(std::initializer_list<const wchar_t*> texts) {
  CStringArray out;
  for (const wchar_t* t : texts) out.Add(t);
  return out;
}

// Copies into standard strings so that EXPECT_EQ can compare whole lists, order included, and
// print them when they differ.
std::vector<std::wstring> Items(const CStringArray& a) {
  std::vector<std::wstring> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(a[i].GetString());
  return out;
}

class SelectPanelTest : public ListWindowTest {
 protected:
  void SetUp() override {
    Open("<QV_SelectPanel name=\"panel\" height=\"500\"/><Control/>", 900, 600);
    panel = Find<QV_SelectPanel>(L"panel");
    ASSERT_NE(panel, nullptr);
  }
  // Fills the entries of all bars whatever `count` says. With 11 or -1, then, it is the count and
  // not missing data that keeps the bars hidden.
  static QV_SelectPanelData Data(int count) {
    QV_SelectPanelData data;
    data.count = count;
    for (int i = 0; i < QV_SelectPanelData::kBars; ++i) {
      data.entries[i].title.Format(L"bar%d", i);
      data.entries[i].onItems = Texts({L"B1", L"B3"});
      data.entries[i].offItems = Texts({L"B7"});
    }
    return data;
  }
  int ShownBars() const {
    int n = 0;
    for (int i = 0; i < QV_SelectPanel::kBars; ++i) n += panel->GetBar(i)->IsVisible();
    return n;
  }
  QV_SelectPanel* panel = nullptr;
};

TEST_F(SelectPanelTest, CountsOutsideOneToTenShowNoBar) {
  struct Case {
    int count, shown;
  };
  // One panel takes the counts in turn, so 0 after 3 checks that shown bars are hidden again. A
  // count outside the range reads back as 0: 11 comes back as 0, neither 11 nor 10.
  for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{11, 0}, Case{10, 10}, Case{-1, 0}, Case{1, 1}}) {
    panel->SetData(Data(c.count));
    EXPECT_EQ(ShownBars(), c.shown) << c.count;
    QV_SelectPanelData back;
    back.entries[5].title = L"left alone";
    panel->GetData(back);
    EXPECT_EQ(back.count, c.shown) << c.count;
    // Entry 5 is the sixth bar. GetData leaves it alone when fewer than six are shown; with a
    // count of 10 it is overwritten, so the check is skipped.
    if (c.shown < 6) {
      EXPECT_EQ(back.entries[5].title, CStringW(L"left alone"));
    }
  }
}

TEST_F(SelectPanelTest, BarsReadBackTheirGroupsByState) {
  QV_SelectPanelData data = Data(2);
  data.entries[1].onItems = Texts({L"N41", L"N78", L"N79"});
  data.entries[1].offItems = Texts({L"N1", L"N3"});
  panel->SetData(data);
  QV_SelectPanelData back;
  panel->GetData(back);
  ASSERT_EQ(back.count, 2);
  EXPECT_EQ(back.entries[0].title, CStringW(L"bar0"));
  EXPECT_EQ(Items(back.entries[1].onItems), (std::vector<std::wstring>{L"N41", L"N78", L"N79"}));
  EXPECT_EQ(Items(back.entries[1].offItems), (std::vector<std::wstring>{L"N1", L"N3"}));
  CStringArray selected;
  panel->GetBar(1)->GetSelectedItems(selected);
  EXPECT_EQ(Items(selected), (std::vector<std::wstring>{L"N41", L"N78", L"N79"}));

  // A group given three texts after it showed five shows three.
  QV_SelectBar* bar = panel->GetBar(0);
  // Group 1 holds the items that are on, group 2 those that are off. Two surplus items remain from
  // the first call and must not be read back or counted in the width: 3 * 70 + 5 = 215, not 355.
  bar->SetGroup(1, Texts({L"a", L"b", L"c", L"d", L"e"}));
  bar->SetGroup(1, Texts({L"x", L"y", L"z"}));
  QV_SelectBarData one;
  bar->GetData(one);
  EXPECT_EQ(Items(one.onItems), (std::vector<std::wstring>{L"x", L"y", L"z"}));
  EXPECT_EQ(bar->GetGroupBox(1)->GetFixedWidth(), 3 * 70 + 5);
  // Groups are numbered 1 and 2, and item indexes run from 0 to 200. Anything outside gives null,
  // so callers have to check.
  EXPECT_EQ(bar->GetItem(3, 0), nullptr);
  EXPECT_EQ(bar->GetItem(1, 201), nullptr);
}

TEST_F(SelectPanelTest, TheToggleSwitchesEveryShownItem) {
  QV_SelectPanelData data = Data(1);
  panel->SetData(data);
  Relayout();
  QV_SelectBar* bar = panel->GetBar(0);
  // An item toggles itself on a press (GetItem hides the item it returns).
  CCst_Option_BKUI* first = bar->GetItem(1, 0);
  first->SetVisible(true);
  Relayout();
  Press(first);
  QV_SelectBarData state;
  bar->GetData(state);
  // B1 is now off but still sits in group 1. Items are read back by state, group 1 before group 2,
  // which puts B1 ahead of B7.
  EXPECT_EQ(Items(state.offItems), (std::vector<std::wstring>{L"B1", L"B7"}));
  Relayout();
  Press(bar->GetToggle());  // off: everything on, then the button shows on
  // Emptied so that the lists compared below can come from this read alone.
  state = QV_SelectBarData{};
  bar->GetData(state);
  EXPECT_EQ(Items(state.onItems), (std::vector<std::wstring>{L"B1", L"B3", L"B7"}));
  EXPECT_TRUE(bar->GetToggle()->IsOn());
  Press(bar->GetToggle());
  state = QV_SelectBarData{};
  bar->GetData(state);
  EXPECT_EQ(Items(state.offItems), (std::vector<std::wstring>{L"B1", L"B3", L"B7"}));
  EXPECT_FALSE(bar->GetToggle()->IsOn());
}

TEST_F(SelectPanelTest, GroupsOf201TextsAndMore) {
  panel->SetData(Data(1));
  QV_SelectBar* bar = panel->GetBar(0);
  // 201 is the most a group holds. With 230 texts the first 201 are kept, B0 to B200, and the rest
  // are dropped without an error; the width stops at 201 * 70 + 5 = 14075.
  for (int n : {201, 230}) {
    CStringArray texts;
    for (int i = 0; i < n; ++i) {
      CStringW t;
      t.Format(L"B%d", i);
      texts.Add(t);
    }
    bar->SetGroup(2, texts);
    QV_SelectBarData back;
    bar->GetData(back);
    // Group 1 still holds B1 and B3, but they are on and so do not add to this count.
    ASSERT_EQ(back.offItems.GetSize(), 201) << n;
    EXPECT_EQ(back.offItems[200], CStringW(L"B200"));
    EXPECT_EQ(bar->GetGroupBox(2)->GetFixedWidth(), 201 * 70 + 5);
  }
}

}  // namespace
