// The collocation list: the rows a table shows, the picks a press on a
// row's first or second cell makes, and the rows GetChecked reports.
#include "list_window.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

std::vector<std::wstring> Items(const CStringArray& a) {
  std::vector<std::wstring> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(a[i].GetString());
  return out;
}

class CollocationListTest : public ListWindowTest {
 protected:
  void SetUp() override {
    Open("<QV_Collocation_List name=\"list\"/><Control/>", 700, 500);
    list = Find<QV_Collocation_List>(L"list");
    ASSERT_NE(list, nullptr);
  }
  static QV_CollocationTable Table(int used) {
    QV_CollocationTable table;
    for (int i = 0; i < used; ++i) {
      table.rows[i].used = 1;
      table.rows[i].first.Format(L"pkg%d", i);
      table.rows[i].second.Format(L"carrier%d", i);
      table.rows[i].third.Format(L"fw%d", i);
    }
    return table;
  }
  int ShownRows() const {
    int n = 0;
    for (int i = 0; i < QV_Collocation_List::kRows; ++i) n += list->GetHolder(i)->IsVisible();
    return n;
  }
  void Checked(std::vector<std::wstring>& seconds, std::vector<std::wstring>& thirds) {
    CStringArray s, t;
    list->GetChecked(s, t);
    seconds = Items(s);
    thirds = Items(t);
  }
  QV_Collocation_List* list = nullptr;
};

TEST_F(CollocationListTest, ANewListShowsSevenEmptyRows) {
  EXPECT_EQ(ShownRows(), 7);
  EXPECT_EQ(list->GetFixedHeight(), 354);
  EXPECT_EQ(list->GetInner()->GetFixedHeight(), 354);
  EXPECT_TRUE(list->GetItem(0)->GetCell(0)->GetText().IsEmpty());
  EXPECT_FALSE(list->GetItem(0)->GetCell(0)->IsMouseEnabled());
  std::vector<std::wstring> seconds, thirds;
  Checked(seconds, thirds);
  EXPECT_TRUE(seconds.empty() && thirds.empty());
}

TEST_F(CollocationListTest, TablesShowTheirLeadingUsedEntries) {
  struct Case {
    int used;
    int breakAt;  // an entry marked other than 1, or -1
    int shown;
  };
  for (const Case& c : {Case{5, -1, 5}, Case{3, -1, 3}, Case{0, -1, 0}, Case{6, 2, 2}}) {
    QV_CollocationTable table = Table(c.used);
    if (c.breakAt >= 0) table.rows[c.breakAt].used = 2;
    list->SetRows(table);
    EXPECT_EQ(ShownRows(), c.shown) << c.used;
    EXPECT_EQ(list->GetInner()->GetFixedHeight(), c.shown * 50 + 4) << c.used;
  }
  // Rows beyond the last table keep their texts from before, hidden.
  list->SetRows(Table(5));
  list->SetRows(Table(3));
  EXPECT_EQ(list->GetItem(4)->GetCell(1)->GetText(), CDuiString(L"carrier4"));
  EXPECT_FALSE(list->GetHolder(4)->IsVisible());
  // Only cells with a text take the mouse; the third never does.
  EXPECT_TRUE(list->GetItem(0)->GetCell(0)->IsMouseEnabled());
  EXPECT_TRUE(list->GetItem(0)->GetCell(1)->IsMouseEnabled());
  EXPECT_FALSE(list->GetItem(0)->GetCell(2)->IsMouseEnabled());
}

TEST_F(CollocationListTest, APressPicksOneRowOrOneCell) {
  list->SetRows(Table(5));
  Relayout();
  std::vector<std::wstring> seconds, thirds;
  Press(list->GetItem(2)->GetCell(0));
  Checked(seconds, thirds);
  EXPECT_EQ(seconds, std::vector<std::wstring>{L"carrier2"});
  EXPECT_EQ(thirds, std::vector<std::wstring>{L"fw2"});
  Press(list->GetItem(4)->GetCell(1));
  Checked(seconds, thirds);
  EXPECT_EQ(seconds, std::vector<std::wstring>{L"carrier4"});
  EXPECT_TRUE(thirds.empty());
  // A cell switched on behind the first hidden row is never reported.
  list->SetRows(Table(3));
  list->GetItem(4)->GetCell(1)->SetOn();
  Checked(seconds, thirds);
  EXPECT_TRUE(seconds.empty());
  // Cells do not toggle themselves: a second press keeps the pick.
  Press(list->GetItem(1)->GetCell(0));
  Press(list->GetItem(1)->GetCell(0));
  Checked(seconds, thirds);
  EXPECT_EQ(seconds, std::vector<std::wstring>{L"carrier1"});
}

}  // namespace
