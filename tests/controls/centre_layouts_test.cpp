// The centring layouts: the one skin child in the middle, sized by
// "childwidth" and "childheight", a second child refused.
#include <gtest/gtest.h>

#include "controls/CCst_H_CenterLayoutUI.h"
#include "controls/CCst_V_CenterLayoutUI.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

// Builds centring layouts from markup or in code and checks where their single child ends up, what
// becomes of a second child, and how the fillers beside the child count towards the minimum width.
// The parameterised tests run the same markup for both layouts, which must agree.
class CentreTest : public controls_test::ControlsTest {};

struct CentreCase {
  const char* tag;
};

// The fixture is already a gtest test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in the Test base a second time.
class CentreBothWays : public CentreTest, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CentreBothWays, ChildSitsInTheMiddleAndASecondOneIsDropped) {
  const std::string tag = GetParam().tag;
  Build("<Window><VerticalLayout><" + tag +
            " name=\"c\" childwidth=\"100\" childheight=\"40\" adjcolor=\"#FF123456\">"
            "<Control name=\"one\" /><Control name=\"two\" /></" +
            tag + "></VerticalLayout></Window>",
        400, 300);
  CControlUI* one = Find(L"one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(Find(L"two"), nullptr);
  const RECT r = one->GetPos();
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 40);
  // Half of what the child leaves free: (400 - 100) / 2 = 150 across, and (300 - 40) / 2 = 130
  // down.
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 130);
  // The colour given as "adjcolor" is reported as the layout's background colour.
  EXPECT_EQ(Find(L"c")->GetBkColor(), 0xFF123456u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CentreBothWays,
                         ::testing::Values(CentreCase{"Cst_H_CenterLayout"}, CentreCase{"Cst_V_CenterLayout"}),
                         [](const ::testing::TestParamInfo<CentreCase>& info) { return std::string(info.param.tag); });

TEST_F(CentreTest, VerticalBandKeepsLeftChildRightOrderAndCountsFillerMinimums) {
  Build("<Window><VerticalLayout><Cst_V_CenterLayout name=\"c\" adj_min_left=\"20\" adj_min_right=\"30\" "
        "childminwidth=\"50\"><Control name=\"one\" /></Cst_V_CenterLayout></VerticalLayout></Window>");
  auto* layout = Find<CCst_V_CenterLayoutUI>(L"c");
  ASSERT_NE(layout, nullptr);
  CContainerUI* band = layout->MiddleBand();
  // Left filler, child, right filler; the child's index of 1 depends on this order.
  ASSERT_EQ(band->GetCount(), 3);
  EXPECT_EQ(band->GetItemAt(1), Find(L"one"));
  // The minimums add up: 20 + 50 + 30.
  EXPECT_EQ(band->GetMinWidth(), 100);
  EXPECT_EQ(layout->GetBkColor(), 0xFFF00000u) << "without a colour the layout shows its own";
}

TEST_F(CentreTest, AddRefusesNullAndASecondChildInCode) {
  CCst_H_CenterLayoutUI layout;
  EXPECT_FALSE(layout.Add(nullptr));
  auto* first = new CControlUI;
  EXPECT_TRUE(layout.Add(first));
  // This one can live on the stack because the layout must refuse it; an accepted child, like the
  // first, belongs to the layout and has to come from the heap.
  CControlUI second;
  EXPECT_FALSE(layout.Add(&second));
  EXPECT_EQ(layout.Child(), first);
}

}  // namespace
