// The custom base layouts: the share of flexible space along the axis, and
// the scroll wheel that goes to the parent instead of scrolling the layout.
#include <gtest/gtest.h>

#include <vector>

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

// One sharing problem and its answer: the length to divide, the gap between children, the
// children's fixed sizes and the sizes expected after layout, in the same order.
struct ShareCase {
  const char* name;
  int available;
  int childPadding;
  std::vector<int> fixed;  // 0: flexible
  std::vector<int> expected;
};

class ShareTest : public ::testing::TestWithParam<ShareCase> {
 protected:
  // Lays out the case's children along one axis and returns their sizes. On the way it checks that
  // they follow one another without gaps beyond the padding and fill the 50 pixels across.
  template <class Layout>
  std::vector<int> Sizes(bool vertical) {
    const ShareCase& c = GetParam();
    CPaintManagerUI pm;
    auto* root = new Layout;
    root->SetChildPadding(c.childPadding);
    std::vector<CControlUI*> kids;
    for (int f : c.fixed) {
      auto* k = new CControlUI;
      // A child given no size stays flexible and takes part in the sharing.
      if (f) vertical ? k->SetFixedHeight(f) : k->SetFixedWidth(f);
      root->Add(k);
      kids.push_back(k);
    }
    // The manager takes over the root, and the root its children, so nothing is deleted here. This
    // comes before SetPos, which does the layout.
    pm.AttachDialog(root);
    root->SetPos(vertical ? RECT{0, 0, 50, c.available} : RECT{0, 0, c.available, 50});
    std::vector<int> sizes;
    int lead = 0;
    for (CControlUI* k : kids) {
      EXPECT_EQ(vertical ? k->GetPos().top : k->GetPos().left, lead);
      EXPECT_EQ(vertical ? k->GetWidth() : k->GetHeight(), 50) << "stretched across the axis";
      sizes.push_back(vertical ? k->GetHeight() : k->GetWidth());
      // The next child must start after this one plus the padding, which the check at the top of
      // the loop compares.
      lead += sizes.back() + c.childPadding;
    }
    return sizes;
  }
};

TEST_P(ShareTest, VerticalLayoutSharesTheFreeHeight) {
  EXPECT_EQ(Sizes<CCst_VerticalLayoutUI>(true), GetParam().expected);
}

TEST_P(ShareTest, HorizontalLayoutSharesTheFreeWidth) {
  EXPECT_EQ(Sizes<CCst_HorizontalLayoutUI>(false), GetParam().expected);
}

// Padding and fixed sizes come off first, and pixels left over by the division go to the leading
// flexible children. With 101 for three, 33 each leaves 2 over, giving 34, 34, 33. With padding 4,
// 100 - 2 x 4 = 92 gives 31, 31, 30. A fixed 80 in a length of 50 keeps its size and the flexible
// child gets 0, not a negative size.
INSTANTIATE_TEST_SUITE_P(Cases, ShareTest,
                         ::testing::Values(ShareCase{"ThreeOf100", 100, 0, {0, 0, 0}, {34, 33, 33}},
                                           ShareCase{"ThreeOf101", 101, 0, {0, 0, 0}, {34, 34, 33}},
                                           ShareCase{"FourOf102", 102, 0, {0, 0, 0, 0}, {26, 26, 25, 25}},
                                           ShareCase{"FixedFirst", 100, 0, {40, 0, 0}, {40, 30, 30}},
                                           ShareCase{"ChildPadding", 100, 4, {0, 0, 0}, {31, 31, 30}},
                                           ShareCase{"NoRoomLeft", 50, 0, {80, 0}, {80, 0}}),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// A parent that records the wheel turns that reach it.
class WheelCatcher : public CVerticalLayoutUI {
 public:
  int wheels = 0;
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_SCROLLWHEEL) {
      ++wheels;
      // Returning without the base call keeps the parent from scrolling, so the count is the
      // turn's sole effect.
      return;
    }
    CVerticalLayoutUI::DoEvent(event);
  }
};

// Sends one wheel turn to a layout that has something to scroll, then checks that the parent got
// it and the layout did not move.
template <class Layout>
void ExpectWheelGoesToParent() {
  CPaintManagerUI pm;
  auto* parent = new WheelCatcher;
  auto* layout = new Layout;
  parent->Add(layout);
  // Content taller and wider than the layout, with scroll bars that could
  // take the turn.
  auto* tall = new CControlUI;
  tall->SetFixedHeight(1000);
  tall->SetFixedWidth(1000);
  layout->Add(tall);
  layout->EnableScrollBar(true, true);
  pm.AttachDialog(parent);
  parent->SetPos(RECT{0, 0, 200, 200});
  TEventUI wheel{};
  wheel.Type = UIEVENT_SCROLLWHEEL;
  // The event is addressed to the inner layout, so it can reach the parent only if the layout
  // passes it on.
  wheel.pSender = layout;
  wheel.wParam = 1;  // downward
  layout->Event(wheel);
  // Exactly one: a turn passed on twice would fail as well.
  EXPECT_EQ(parent->wheels, 1);
  EXPECT_EQ(layout->GetScrollPos().cy, 0);
  EXPECT_EQ(layout->GetScrollPos().cx, 0);
}

TEST(BaseLayouts, WheelScrollsTheParentNotTheVerticalLayout) { ExpectWheelGoesToParent<CCst_VerticalLayoutUI>(); }
TEST(BaseLayouts, WheelScrollsTheParentNotTheHorizontalLayout) { ExpectWheelGoesToParent<CCst_HorizontalLayoutUI>(); }

TEST(BaseLayouts, NamesAnswerWithoutRegardToCase) {
  CCst_VerticalLayoutUI v;
  EXPECT_STREQ(v.GetClass(), L"CCst_VerticalLayoutUI");
  EXPECT_EQ(v.GetInterface(L"cst_verticallayout"), &v);
  // The base layout's interface name must still be answered, or code looking for a plain vertical
  // layout would not find this one.
  EXPECT_NE(v.GetInterface(DUI_CTR_VERTICALLAYOUT), nullptr);
  CCst_HorizontalLayoutUI h;
  // Unlike the vertical layout, the horizontal one reports its base class's name.
  EXPECT_STREQ(h.GetClass(), CHorizontalLayoutUI().GetClass());
}

}  // namespace
