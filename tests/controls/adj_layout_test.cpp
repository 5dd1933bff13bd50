// The adjustable layout: which band a press starts a resize in, the resize
// itself within the limits, immediate and pending modes.
#include <gtest/gtest.h>

#include "controls/CCst_V_H_AdjLayoutUI.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

// Drives an adjustable layout with synthetic mouse messages and checks its drag mode, its size and
// the bands where a resize starts. Open builds a window holding one floating 200 by 100 layout at
// the origin, so window coordinates are also offsets within it. A drag is a move, a press, a move
// with the button held and a release. Layout has to run after it, before the new size is read.
class AdjLayoutTest : public controls_test::ControlsTest {
 protected:
  CCst_V_H_AdjLayoutUI* Open(const char* attributes) {
    Build(std::string("<Window><VerticalLayout><Cst_V_H_AdjLayout name=\"adj\" float=\"true\" pos=\"0,0,200,100\" ") +
              attributes + " /></VerticalLayout></Window>",
          800, 600);
    return Find<CCst_V_H_AdjLayoutUI>(L"adj");
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Mouse(WM_MOUSEMOVE, x0, y0);
    Mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x1, y1);
    Layout();
  }
};

// Modes as the cases use them: 0 changes the height, 1 the width, 2 both, and -1 means no drag.
struct BandCase {
  const char* name;
  int x, y;  // the press
  int mode;  // drag mode while pressed
  int width, height;  // after a drag by (+30, +40)
};

class AdjBandTest : public AdjLayoutTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(AdjBandTest, APressInABandResizesAlongIt) {
  const BandCase& c = GetParam();
  CCst_V_H_AdjLayoutUI* adj = Open("sepheight=\"10\" sepwidth=\"10\" sepimm=\"true\"");
  ASSERT_NE(adj, nullptr);
  Mouse(WM_MOUSEMOVE, c.x, c.y);
  Mouse(WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
  // Read while the button is still down, because the release puts the mode back to -1.
  EXPECT_EQ(adj->GetDragMode(), c.mode);
  Mouse(WM_MOUSEMOVE, c.x + 30, c.y + 40, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, c.x + 30, c.y + 40);
  Layout();
  EXPECT_EQ(adj->GetDragMode(), -1);
  EXPECT_EQ(adj->GetWidth(), c.width);
  EXPECT_EQ(adj->GetHeight(), c.height);
}

// The 10 pixel bands start at x 190 and y 90. The corner press at (195, 95) lies in both, giving
// 200 + 30 by 100 + 40.
INSTANTIATE_TEST_SUITE_P(Cases, AdjBandTest,
                         ::testing::Values(BandCase{"Corner", 195, 95, 2, 230, 140},
                                           BandCase{"BottomBand", 100, 95, 0, 200, 140},
                                           BandCase{"RightBand", 195, 50, 1, 230, 100},
                                           BandCase{"Elsewhere", 100, 50, -1, 200, 100}),
                         [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST_F(AdjLayoutTest, DraggingPastTheMinimumStopsAtIt) {
  CCst_V_H_AdjLayoutUI* adj = Open("sepheight=\"10\" sepimm=\"true\" minheight=\"60\"");
  // Moving up by 85 would leave a height of 15, so the limit of 60 decides.
  Drag(100, 95, 100, 10);
  EXPECT_EQ(adj->GetHeight(), 60);
  EXPECT_EQ(adj->GetFixedHeight(), 60);
}

TEST_F(AdjLayoutTest, WithoutImmediateModeOnlyTheReleaseResizes) {
  CCst_V_H_AdjLayoutUI* adj = Open("sepheight=\"10\"");
  Mouse(WM_MOUSEMOVE, 100, 95);
  Mouse(WM_LBUTTONDOWN, 100, 95, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 100, 150, MK_LBUTTON);
  Layout();
  EXPECT_EQ(adj->GetHeight(), 100) << "the pending band moves, the layout not yet";
  // The pending edge is the old bottom plus the movement: 100 + (150 - 95) = 155.
  EXPECT_EQ(adj->GetSizeBand(true, true).bottom, 155);
  Mouse(WM_LBUTTONUP, 100, 150);
  Layout();
  EXPECT_EQ(adj->GetHeight(), 155);
}

TEST_F(AdjLayoutTest, NegativeBandsSitAtTheLeadingEdges) {
  CCst_V_H_AdjLayoutUI* adj = Open("sepheight=\"-10\" sepwidth=\"-10\"");
  // The first argument picks the band: true for the height, false for the width.
  const RECT v = adj->GetSizeBand(true), h = adj->GetSizeBand(false);
  EXPECT_EQ(v.top, 0);
  EXPECT_EQ(v.bottom, 10);
  EXPECT_EQ(h.left, 0);
  EXPECT_EQ(h.right, 10);
}

}  // namespace
