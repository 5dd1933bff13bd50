// The edit list and the read-only list: rows in and out, bars reused and
// hidden, the modes' looks, typed text read back, and the Set button's
// notification carrying the row.
#include "list_window.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

// Fills an editable and a read-only list in one headless window and compares the rows, bar looks
// and heights that come back. SetRows spreads the rows over bars and GetRows collects them again,
// while GetBar hands out a bar dressed for the current m_nMode. The last test needs the message
// loop: injected keys reach the edit, the Set button notifies, and the window copies the row
// before freeing it.
std::vector<QV_ListRow> Rows(std::initializer_list<QV_ListRow> rows) { return rows; }

class EditListTest : public ListWindowTest {
 protected:
  void SetUp() override {
    Open("<QV_EditList name=\"edit\" title=\"Table\" height=\"300\"/>"
         "<QV_List name=\"view\" title=\"Fix\" height=\"250\"/><Control/>",
         700, 600);
    edit = Find<QV_EditList>(L"edit");
    view = Find<QV_List>(L"view");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(view, nullptr);
  }
  // `bars` must reach back to the largest row count set before, or a surplus bar left visible
  // would go unnoticed; the rows test passes 3.
  static int Visible(QV_EditList* list, int bars) {
    int n = 0;
    for (int i = 0; i < bars; ++i) n += list->GetBar(i)->IsVisible();
    return n;
  }
  QV_EditList* edit = nullptr;
  QV_List* view = nullptr;
};

TEST_F(EditListTest, RowsComeBackAsTheyWereSetAndSurplusBarsHide) {
  EXPECT_STREQ(edit->GetClass(), L"QV_EditList");
  EXPECT_EQ(edit->GetInterface(L"cst_verticallayout"), edit);
  EXPECT_TRUE(edit->IsEmpty());
  const auto three = Rows({{L"1", L"10", L"LTE B1"}, {L"2", L"20", L"LTE B3"}, {L"3", L"30", L"NR N78"}});
  // The common base pointer merely picks the branch; the calls go through the typed pointers.
  for (auto* list : {static_cast<CControlUI*>(edit), static_cast<CControlUI*>(view)}) {
    std::vector<QV_ListRow> back;
    if (list == edit) {
      edit->SetRows(three);
      edit->GetRows(back);
    } else {
      view->SetRows(three);
      view->GetRows(back);
    }
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(back[i].first, three[i].first);
      EXPECT_EQ(back[i].second, three[i].second);
      EXPECT_EQ(back[i].third, three[i].third);
    }
  }
  EXPECT_FALSE(edit->IsEmpty());

  // Fewer rows: the bars behind them end hidden and are not read back.
  edit->SetRows(Rows({{L"a", L"1", L"x"}}));
  view->SetRows(Rows({{L"a", L"1", L"x"}}));
  std::vector<QV_ListRow> back;
  edit->GetRows(back);
  view->GetRows(back);
  // Both lists were read into the same vector with one row each, so 2 shows that GetRows appends
  // and does not clear.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].third, CStringW(L"x"));
  EXPECT_EQ(Visible(edit, 3), 1);

  // No rows: only the 30-pixel title stays.
  edit->SetRows({});
  EXPECT_TRUE(edit->IsEmpty());
  EXPECT_EQ(Visible(edit, 3), 0);
  // A layout pass with no rows must not bring the hidden bars back into the result.
  Relayout();
  std::vector<QV_ListRow> none;
  edit->GetRows(none);
  EXPECT_TRUE(none.empty());
}

TEST_F(EditListTest, InnerHeightsFollowTheRows) {
  struct Case {
    size_t rows;
    int editHeight, viewHeight;
  };
  // The edit list takes 30 + 50 per row, so 2 rows give 130 and 5 give 280; the view takes 30 + 35
  // per row, giving 100 and 205.
  for (const Case& c : {Case{0, 30, 30}, Case{2, 130, 100}, Case{5, 280, 205}}) {
    std::vector<QV_ListRow> rows(c.rows, QV_ListRow{L"n", L"v", L"t"});
    edit->SetRows(rows);
    view->SetRows(rows);
    EXPECT_EQ(static_cast<CControlUI*>(edit->GetItemAt(0))->GetFixedHeight(), c.editHeight) << c.rows;
    EXPECT_EQ(static_cast<CControlUI*>(view->GetItemAt(0))->GetFixedHeight(), c.viewHeight) << c.rows;
  }
}

TEST_F(EditListTest, ModesRestyleTheBarsHandedOut) {
  edit->SetRows(Rows({{L"1", L"10", L"a"}}));
  view->SetRows(Rows({{L"1", L"10", L"a"}}));
  // Mode 1: a read-only look without the Set button.
  EXPECT_FALSE(edit->GetBar(0)->ButtonCell()->IsVisible());
  EXPECT_FALSE(edit->GetBar(0)->Edit()->IsMouseEnabled());
  EXPECT_TRUE(view->GetBar(0)->FirstCell()->IsVisible());
  EXPECT_FALSE(view->GetBar(0)->ValueField()->IsMouseEnabled());
  // Writing the field restyles nothing by itself, so the checks below fetch the bars again through
  // GetBar. Index 1 has no row behind it and still yields a bar.
  edit->m_nMode = 2;
  view->m_nMode = 2;
  // Bars take the mode when they are handed out, new ones included.
  for (int i : {0, 1}) {
    EXPECT_TRUE(edit->GetBar(i)->ButtonCell()->IsVisible()) << i;
    EXPECT_TRUE(edit->GetBar(i)->Edit()->IsMouseEnabled()) << i;
    EXPECT_EQ(edit->GetBar(i)->Edit()->GetBkColor(), 0xFF555555u) << i;
    EXPECT_FALSE(view->GetBar(i)->FirstCell()->IsVisible()) << i;
    EXPECT_TRUE(view->GetBar(i)->ValueField()->IsMouseEnabled()) << i;
  }
  EXPECT_EQ(edit->GetBar(-1), nullptr);
  EXPECT_EQ(view->GetBar(-1), nullptr);
  // In mode 2 the field takes the mouse, yet its text stays locked.
  EXPECT_TRUE(view->GetBar(0)->ValueField()->IsReadOnly());
}

TEST_F(EditListTest, SetSendsTheBarsRowWithTheTypedValue) {
  edit->m_nMode = 2;
  edit->SetRows(Rows({{L"1", L"10", L"LTE B1"}, {L"2", L"20", L"LTE B3"}}));
  // Press aims at the control's laid-out position, so the new bars need a layout first.
  Relayout();
  QV_EditBar* bar = edit->GetBar(1);
  Press(bar->Edit());
  // The click may put the caret anywhere in "20"; End moves it behind the text, so typing 5 gives
  // "205".
  ASSERT_TRUE(win32::display::InjectKey(VK_END, true));
  ASSERT_TRUE(win32::display::InjectKey(VK_END, false));
  ASSERT_TRUE(win32::display::InjectText(L"5"));
  // The condition is never met, so this just runs messages for 30 ms and lets the typed text
  // arrive.
  list_test::Pump([] { return false; }, 30);
  EXPECT_EQ(bar->Edit()->GetText(), CDuiString(L"205"));
  Press(bar->SetButton());
  ASSERT_TRUE(list_test::Pump([&] { return !window.listRows.empty(); }));
  ASSERT_EQ(window.listRows.size(), 1u);
  EXPECT_EQ(window.listRows[0].first, CStringW(L"2"));
  EXPECT_EQ(window.listRows[0].second, CStringW(L"205"));
  EXPECT_EQ(window.listRows[0].third, CStringW(L"LTE B3"));
  int fromList = 0;
  // The sender must be the list, not the bar or its button.
  for (const auto& n : window.seen) fromList += n.type == L"QV_EditList_BT1_CLICK" && n.sender == edit;
  EXPECT_EQ(fromList, 1);
  std::vector<QV_ListRow> back;
  edit->GetRows(back);
  EXPECT_EQ(back[1].second, CStringW(L"205"));
}

}  // namespace
