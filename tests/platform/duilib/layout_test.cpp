// The layout model: the vertical and horizontal layouts' share of flexible
// space, minimum and maximum clamping, padding and child padding, floating
// children, the tab layout, and scroll bars appearing for tall content.
#include <gtest/gtest.h>

#include <vector>

#include "skin_dir.h"

using namespace DuiLib;

namespace {

// Compares computed rectangles, not painted pixels: each test builds a tree in code or from
// markup, attaches it to a manager and reads positions back. Layout runs in one of two ways:
// SetPos on the root places the tree in the given rectangle, while SetInitSize and UpdateLayout
// leave it to the manager to find what needs placing. Size changes are read back after such a
// pass, whereas scrolling is checked right after SetScrollPos. Child and ShareCase describe the
// table for the parameterized vertical test, and the other tests stand alone.
struct Child {
  int fixed;  // 0: flexible
  int min;
  int max;  // 0: none
};

// One row of the table. expected has one height per child, in the order they are added;
// childPadding is the gap between neighbours.
struct ShareCase {
  const char* name;
  int available;
  int childPadding;
  std::vector<Child> children;
  std::vector<int> expected;  // heights, top to bottom
};

class VerticalShareTest : public ::testing::TestWithParam<ShareCase> {};

// Builds the children from the row, lays them out in a box 50 wide and available high, then checks
// heights, widths and that the children follow each other without a stray gap.
TEST_P(VerticalShareTest, SplitsTheHeightLeftByFixedChildren) {
  const ShareCase& c = GetParam();
  CPaintManagerUI pm;
  auto* root = new CVerticalLayoutUI();
  root->SetChildPadding(c.childPadding);
  std::vector<CControlUI*> kids;
  for (const Child& ch : c.children) {
    auto* k = new CControlUI();
    // Zero means the setter is not called, so the control keeps its default and stays flexible or
    // unlimited.
    if (ch.fixed) k->SetFixedHeight(ch.fixed);
    if (ch.min) k->SetMinHeight(ch.min);
    if (ch.max) k->SetMaxHeight(ch.max);
    root->Add(k);
    kids.push_back(k);
  }
  pm.AttachDialog(root);
  root->SetPos(RECT{0, 0, 50, c.available});
  std::vector<int> heights;
  int expectedTop = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    heights.push_back(kids[i]->GetHeight());
    EXPECT_EQ(kids[i]->GetPos().top, expectedTop) << "child " << i;
    // The next child must start after this one plus the gap. With heights 48 and 47 and a gap of
    // 5, the second starts at 53 and ends at 100, filling the box.
    expectedTop += kids[i]->GetHeight() + c.childPadding;
    EXPECT_EQ(kids[i]->GetWidth(), 50);
  }
  EXPECT_EQ(heights, c.expected);
}

// The expected shares fit dividing the height still left by the flexible children still left,
// rounded up: 101 gives 34, then 67 over two gives 34, then 33. The odd pixels thus go to the
// earlier children and the sum stays exact. A clamped child changes what the others get: a maximum
// of 20 leaves 80 for its sibling, and a fixed 70 cut to 50 leaves 50. When fixed children overrun
// the box, 80 in 50, they keep their size and the flexible child gets 0, not a negative height.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerticalShareTest,
    ::testing::Values(ShareCase{"ThreeFlexibleOf100", 100, 0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {34, 33, 33}},
                      ShareCase{"ThreeFlexibleOf101", 101, 0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {34, 34, 33}},
                      ShareCase{"FixedTakesItsShareFirst", 100, 0, {{40, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {40, 30, 30}},
                      ShareCase{"ChildPaddingIsSubtracted", 100, 5, {{0, 0, 0}, {0, 0, 0}}, {48, 47}},
                      ShareCase{"MinimumRaisesAFlexibleChild", 100, 0, {{0, 60, 0}, {0, 0, 0}}, {60, 40}},
                      ShareCase{"MaximumCapsAFlexibleChild", 100, 0, {{0, 0, 20}, {0, 0, 0}}, {20, 80}},
                      ShareCase{"FixedClampedToItsMaximum", 100, 0, {{70, 0, 50}, {0, 0, 0}}, {50, 50}},
                      ShareCase{"NoRoomLeavesFlexibleEmpty", 50, 0, {{80, 0, 0}, {0, 0, 0}}, {80, 0}}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST(HorizontalLayout, SharesWidthLikeTheVerticalOneSharesHeight) {
  CPaintManagerUI pm;
  auto* root = new CHorizontalLayoutUI();
  auto* a = new CControlUI();
  auto* b = new CControlUI();
  auto* c = new CControlUI();
  b->SetFixedWidth(30);
  a->SetPadding(RECT{4, 0, 6, 0});
  root->Add(a);
  root->Add(b);
  root->Add(c);
  pm.AttachDialog(root);
  // The box starts at 10, not 0, so a position that ignored the origin would show. It is 101 wide
  // and 30 high.
  root->SetPos(RECT{10, 10, 111, 40});
  // The origin 10 plus the left padding 4.
  EXPECT_EQ(a->GetPos().left, 14);
  EXPECT_EQ(b->GetWidth(), 30);
  // The padding of a, 4 + 6, comes off the shared width along with the fixed 30, leaving 61 for a
  // and c. Only the sum is checked, so the split of the odd pixel is left open.
  EXPECT_EQ(a->GetWidth() + c->GetWidth(), 101 - 30 - 10);
  EXPECT_EQ(c->GetPos().right, 111);
  EXPECT_EQ(a->GetHeight(), 30);
}

TEST(ContainerLayout, InsetFloatAndTabLayout) {
  duilib_test::SkinDir skin;
  skin.Write("float.xml",
             "<Window><VerticalLayout name=\"root\" inset=\"5,6,7,8\">\n"
             "  <Control name=\"flow\"/>\n"
             "  <Control name=\"floater\" float=\"true\" pos=\"20,30,120,80\"/>\n"
             "  <TabLayout name=\"tabs\" height=\"50\" selectedid=\"1\">\n"
             "    <Control name=\"t0\"/><Control name=\"t1\"/>\n"
             "  </TabLayout>\n"
             "</VerticalLayout></Window>");
  CPaintManagerUI pm;
  CDialogBuilder builder;
  // Given a file name here, which is why the markup is written to the skin directory first.
  CControlUI* root = builder.Create(L"float.xml", nullptr, nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  pm.SetInitSize(300, 200);
  pm.UpdateLayout();
  RECT flow = pm.FindControl(L"flow")->GetPos();
  EXPECT_EQ(flow.left, 5);
  EXPECT_EQ(flow.top, 6);
  // The right inset of 7 taken from the width of 300.
  EXPECT_EQ(flow.right, 293);
  EXPECT_EQ(flow.bottom, 200 - 8 - 50);  // the float takes no room
  RECT fl = pm.FindControl(L"floater")->GetPos();
  // The floater's rectangle is its pos attribute as written; the inset of 5 and 6 is not added.
  EXPECT_EQ(fl.left, 20);
  EXPECT_EQ(fl.top, 30);
  EXPECT_EQ(fl.right, 120);
  EXPECT_EQ(fl.bottom, 80);
  auto* tabs = static_cast<CTabLayoutUI*>(pm.FindControl(L"tabs"));
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_FALSE(pm.FindControl(L"t0")->IsVisible());
  EXPECT_TRUE(pm.FindControl(L"t1")->IsVisible());
  // The page fills the tab layout's whole height.
  EXPECT_EQ(pm.FindControl(L"t1")->GetHeight(), 50);
  EXPECT_TRUE(tabs->SelectItem(0));
  EXPECT_TRUE(pm.FindControl(L"t0")->IsVisible());
  EXPECT_FALSE(pm.FindControl(L"t1")->IsVisible());
}

TEST(ContainerLayout, VerticalScrollBarAppearsForTallContentAndScrollsChildren) {
  CPaintManagerUI pm;
  auto* root = new CVerticalLayoutUI();
  root->EnableScrollBar(true, false);
  std::vector<CControlUI*> rows;
  for (int i = 0; i < 10; ++i) {
    auto* r = new CControlUI();
    r->SetFixedHeight(30);
    root->Add(r);
    rows.push_back(r);
  }
  pm.AttachDialog(root);
  root->SetPos(RECT{0, 0, 100, 100});
  CScrollBarUI* bar = root->GetVerticalScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  // Ten rows of 30 make 300, of which 100 are in view.
  EXPECT_EQ(bar->GetScrollRange(), 300 - 100);
  // The visible bar takes its width from the rows.
  EXPECT_EQ(rows[0]->GetWidth(), 100 - bar->GetFixedWidth());
  root->SetScrollPos(SIZE{0, 45});
  EXPECT_EQ(rows[0]->GetPos().top, -45);
  root->EndDown();
  // At the end the offset is 200, so the last row's bottom moves from 300 to 100, the lower edge
  // of the view.
  EXPECT_EQ(rows[9]->GetPos().bottom, 100);
  // Content that fits again hides the bar and resets the position.
  for (int i = 9; i >= 2; --i) root->RemoveAt(i);
  root->SetPos(RECT{0, 0, 100, 100});
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(rows[0]->GetPos().top, 0);
  EXPECT_EQ(rows[0]->GetWidth(), 100);
}

TEST(ContainerLayout, HiddenChildrenTakeNoRoomAndHiddenContainersHideTheirChildren) {
  CPaintManagerUI pm;
  auto* root = new CVerticalLayoutUI();
  auto* inner = new CVerticalLayoutUI();
  auto* leaf = new CControlUI();
  auto* other = new CControlUI();
  inner->Add(leaf);
  root->Add(inner);
  root->Add(other);
  pm.AttachDialog(root);
  inner->SetVisible(false);
  root->SetPos(RECT{0, 0, 10, 100});
  // leaf itself was never hidden: it reports its container's state, and showing inner again brings
  // it back.
  EXPECT_FALSE(leaf->IsVisible());
  EXPECT_EQ(other->GetHeight(), 100);
  inner->SetVisible(true);
  EXPECT_TRUE(leaf->IsVisible());
}

// The manager's layout pass finds a change deep in one branch of the tree,
// pass after pass, while the branches that did not change keep their places;
// a branch hidden when it changed is placed when it is shown.
TEST(ContainerLayout, ALayoutPassPlacesChangesDeepInTheTree) {
  CPaintManagerUI pm;
  auto* root = new CVerticalLayoutUI();
  CControlUI* leaves[3] = {};
  CControlUI* branches[3] = {};
  // Three bands of 40 fill the height of 120. Each leaf sits two layouts below the root, so a
  // change to it has to be found through levels that did not change themselves.
  for (int b = 0; b < 3; ++b) {
    auto* outer = new CHorizontalLayoutUI();
    auto* inner = new CVerticalLayoutUI();
    leaves[b] = new CControlUI();
    leaves[b]->SetFixedHeight(10);
    inner->Add(leaves[b]);
    outer->Add(inner);
    outer->SetFixedHeight(40);
    root->Add(outer);
    branches[b] = outer;
  }
  pm.AttachDialog(root);
  pm.SetInitSize(100, 120);
  pm.UpdateLayout();
  ASSERT_EQ(leaves[2]->GetHeight(), 10);
  const struct Step {
    int leaf;
    // Each height stays below the band's 40, so the other bands have no reason to move. Branch 1
    // comes twice, with another branch changed in between.
    int height;
  } steps[] = {{1, 30}, {0, 20}, {1, 15}};
  for (const Step& step : steps) {
    leaves[step.leaf]->SetFixedHeight(step.height);
    pm.UpdateLayout();
    EXPECT_EQ(leaves[step.leaf]->GetHeight(), step.height) << step.leaf;
  }
  EXPECT_EQ(leaves[0]->GetHeight(), 20);
  EXPECT_EQ(leaves[2]->GetHeight(), 10);
  // Third band: 2 * 40, the same place as before the steps.
  EXPECT_EQ(leaves[2]->GetPos().top, 80);
  branches[2]->SetVisible(false);
  // This pass runs while the branch is hidden, and the leaf changes only afterwards, so the new
  // height of 25 has to be picked up by the pass that follows showing it.
  pm.UpdateLayout();
  leaves[2]->SetFixedHeight(25);
  branches[2]->SetVisible(true);
  pm.UpdateLayout();
  EXPECT_EQ(leaves[2]->GetHeight(), 25);
}

// Scrolling moves every level of a nested tree by the scrolled distance,
// once, and scrolling back puts each control where it was; the same for a
// horizontal scroll, a floating child and a list's columns.
TEST(ContainerLayout, ScrollingMovesNestedLevelsOnceAndBackToWhereTheyWere) {
  CPaintManagerUI pm;
  auto* root = new CVerticalLayoutUI();
  // Both bars are needed: the content is 400 wide and 300 + 200 high in a root of 200 by 200.
  root->EnableScrollBar(true, true);
  std::vector<CControlUI*> all;
  auto* band = new CHorizontalLayoutUI();  // wider and taller than the root
  band->SetFixedHeight(300);
  band->SetFixedWidth(400);
  root->Add(band);
  auto* column = new CVerticalLayoutUI();
  band->Add(column);
  auto* row = new CHorizontalLayoutUI();
  row->SetFixedHeight(40);
  column->Add(row);
  auto* leaf = new CControlUI();
  row->Add(leaf);
  auto* floating = new CControlUI();
  floating->SetFloat(true);
  floating->SetFixedXY(SIZE{5, 7});
  floating->SetFixedWidth(10);
  floating->SetFixedHeight(10);
  column->Add(floating);
  auto* list = new CListUI();
  auto* header = new CListHeaderItemUI();
  header->SetFixedWidth(50);
  list->GetHeader()->Add(header);
  list->SetFixedHeight(60);
  column->Add(list);
  all = {band, column, row, leaf, floating, list, header};
  auto tail = new CControlUI();
  tail->SetFixedHeight(200);
  root->Add(tail);
  all.push_back(tail);
  pm.AttachDialog(root);
  root->SetPos(RECT{0, 0, 200, 200});
  std::vector<RECT> start;
  for (CControlUI* c : all) start.push_back(c->GetPos());
  // A copy, because the list's own column rectangle changes as the content scrolls.
  const RECT column0 = list->GetListInfo()->rcColumn[0];

  struct Scroll {
    SIZE to;
  };
  // Each step sets a new absolute position without going back to zero, and the second one moves
  // both axes at once: from (0, 40) to (30, 0).
  for (const Scroll& s : {Scroll{{0, 40}}, Scroll{{30, 0}}, Scroll{{25, 90}}}) {
    root->SetScrollPos(s.to);
    const SIZE at = root->GetScrollPos();
    // Makes sure the requested position was reached without being clamped, since the checks below
    // subtract it.
    ASSERT_EQ(at.cx, s.to.cx);
    ASSERT_EQ(at.cy, s.to.cy);
    for (size_t i = 0; i < all.size(); ++i) {
      const RECT r = all[i]->GetPos();
      // Measured from the start rectangles, not the previous step, so errors cannot cancel out. At
      // (25, 90) a control must sit 90 above its start; a level moved twice would be off by as
      // much again.
      EXPECT_EQ(r.left, start[i].left - at.cx) << "control " << i << " scrolled to " << at.cx << "," << at.cy;
      EXPECT_EQ(r.top, start[i].top - at.cy) << "control " << i << " scrolled to " << at.cx << "," << at.cy;
      EXPECT_EQ(r.right - r.left, start[i].right - start[i].left) << "control " << i;
    }
    // The list keeps its column rectangles apart from the header items, so they must follow the
    // scroll as well.
    EXPECT_EQ(list->GetListInfo()->rcColumn[0].left, column0.left - at.cx);
    EXPECT_EQ(list->GetListInfo()->rcColumn[0].top, column0.top - at.cy);
  }
  root->SetScrollPos(SIZE{0, 0});
  for (size_t i = 0; i < all.size(); ++i) {
    const RECT r = all[i]->GetPos();
    EXPECT_EQ(r.left, start[i].left) << "control " << i;
    EXPECT_EQ(r.top, start[i].top) << "control " << i;
  }
  EXPECT_EQ(list->GetListInfo()->rcColumn[0].top, column0.top);
}

}  // namespace
