// The list: items go to the body, the header defines the columns the text
// elements draw in, selection raises "itemselect" only on change and keys
// move it over enabled items.
#include <gtest/gtest.h>

#include "skin_dir.h"
#include "win32/input.h"

using namespace DuiLib;

namespace {

TEST(List, ColumnsSelectionAndKeys) {
  duilib_test::SkinDir skin;
  skin.Write("list.xml",
             "<Window size=\"300,200\"><VerticalLayout>"
             "<List name=\"list\" vscrollbar=\"true\" itemtextcolor=\"#FFFFFFFF\">"
             "<ListHeader height=\"24\"><ListHeaderItem text=\"Name\" width=\"100\"/>"
             "<ListHeaderItem text=\"Value\"/></ListHeader>"
             "<ListTextElement name=\"r0\" height=\"20\"/><ListTextElement name=\"r1\" height=\"20\"/>"
             "<ListTextElement name=\"r2\" height=\"20\" enabled=\"false\"/>"
             "<ListTextElement name=\"r3\" height=\"20\"/>"
             "</List></VerticalLayout></Window>");
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(L"list.xml", nullptr, nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  struct Rec : INotifyUI {
    std::vector<std::pair<WPARAM, LPARAM>> selects;
    void Notify(TNotifyUI& m) override {
      if (m.sType == DUI_MSGTYPE_ITEMSELECT) selects.emplace_back(m.wParam, m.lParam);
    }
  } rec;
  pm.AddNotifier(&rec);
  pm.SetInitSize(300, 200);
  pm.UpdateLayout();

  auto* list = static_cast<CListUI*>(pm.FindControl(L"list"));
  ASSERT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetHeader()->GetCount(), 2);
  TListInfoUI* info = list->GetListInfo();
  ASSERT_EQ(info->nColumns, 2);
  EXPECT_EQ(info->rcColumn[0].right - info->rcColumn[0].left, 100);
  EXPECT_EQ(info->rcColumn[1].left, info->rcColumn[0].right);
  // Rows sit under the header.
  EXPECT_EQ(pm.FindControl(L"r0")->GetPos().top, list->GetPos().top + 24);

  auto* r1 = static_cast<CListTextElementUI*>(pm.FindControl(L"r1"));
  r1->SetText(0, L"IMEI");
  r1->SetText(1, L"86123");
  EXPECT_EQ(r1->GetText(1), L"86123");

  EXPECT_TRUE(list->SelectItem(1));
  EXPECT_TRUE(list->SelectItem(1));
  ASSERT_EQ(rec.selects.size(), 1u);
  EXPECT_EQ(rec.selects[0], (std::pair<WPARAM, LPARAM>{1, -1}));
  EXPECT_TRUE(static_cast<CListElementUI*>(r1)->IsSelected());
  pm.SetFocus(list);
  TEventUI key{};
  key.Type = UIEVENT_KEYDOWN;
  key.chKey = VK_DOWN;
  list->Event(key);  // row 2 is disabled: on to row 3
  EXPECT_EQ(list->GetCurSel(), 3);
  list->Event(key);  // nothing below: the selection stays
  EXPECT_EQ(list->GetCurSel(), 3);
  EXPECT_FALSE(static_cast<CListElementUI*>(r1)->IsSelected());
  // Removing the selected row leaves no selection; later rows move up.
  list->RemoveAt(3);
  EXPECT_EQ(list->GetCurSel(), -1);
  list->RemoveAt(0);
  auto* item = static_cast<IListItemUI*>(r1->GetInterface(DUI_CTR_LISTITEM));
  EXPECT_EQ(item->GetIndex(), 0);
  pm.RemoveNotifier(&rec);
}

}  // namespace
