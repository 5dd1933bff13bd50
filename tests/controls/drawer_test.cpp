// The drawer: its strip for each style, the three buttons acting as one bar,
// the flip between out and back with its arrows and notifications.
#include <gtest/gtest.h>

#include "controls/CCst_DrawerUI.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

// Builds a drawer next to a filler control and checks its strip, its arrow pictures and how its
// three buttons act together. Clicks run through the paint manager's mouse messages, while the
// hover test hands events to one button directly and looks for the effect on the other two. The
// middle button, index 1, carries the arrow, so its normal image tells which way the drawer would
// flip.
class DrawerTest : public controls_test::ControlsTest {
 protected:
  CCst_DrawerUI* Open(const char* attributes) {
    Build(std::string("<Window><VerticalLayout><Cst_Drawer name=\"dr\" ") + attributes +
          " /><Control /></VerticalLayout></Window>");
    return Find<CCst_DrawerUI>(L"dr");
  }
  static std::wstring Arrow(CCst_DrawerUI* d) { return d->Button(1)->GetNormalImage(); }
};

TEST_F(DrawerTest, UpDrawerIsAThinStripAndClicksFlipIt) {
  CCst_DrawerUI* drawer = Open("Cst_style=\"up\"");
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(drawer->GetHeight(), 13);
  EXPECT_EQ(drawer->Button(1)->GetWidth(), 30);
  EXPECT_EQ(drawer->Button(0)->GetWidth(), drawer->Button(2)->GetWidth()) << "the arrow button is centred";
  EXPECT_EQ(Arrow(drawer), L"file='skin\\res\\HUNDrawer.png' ");
  EXPECT_TRUE(drawer->IsOut());

  // Click aims at the button's laid-out centre and sends move, press and release, so the drawer
  // goes from out to back here.
  Click(drawer->Button(1));
  EXPECT_EQ(recorder.Count(L"DrawerBack"), 1);
  EXPECT_EQ(Arrow(drawer), L"file='skin\\res\\HDNDrawer.png' ");
  EXPECT_EQ(drawer->Button(1)->GetHotImage(), std::wstring(L"file='skin\\res\\HDHDrawer.png' "));
  // A side button flips the drawer as well, and the arrow returns to the picture it started with.
  Click(drawer->Button(0));
  EXPECT_EQ(recorder.Count(L"DrawerOut"), 1);
  EXPECT_EQ(Arrow(drawer), L"file='skin\\res\\HUNDrawer.png' ");
  // Two Click calls with three buttons answering give 2 x 3 = 6.
  EXPECT_EQ(recorder.Count(L"click"), 6) << "each release clicks all three buttons";
}

TEST_F(DrawerTest, HoverAndPressLightAllThreeButtons) {
  CCst_DrawerUI* drawer = Open("Cst_style=\"left\"");
  EXPECT_EQ(drawer->GetWidth(), 13);
  // One button gets the event; the other two can light up only through the drawer.
  Send(drawer->Button(2), UIEVENT_MOUSEENTER);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(drawer->Button(i)->GetButtonState() & UISTATE_HOT) << i;
  Send(drawer->Button(2), UIEVENT_BUTTONDOWN, drawer->Button(2)->GetPos().left == 0 ? POINT{1, 1} : POINT{0, 0});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(drawer->Button(i)->GetButtonState() & UISTATE_PUSHED) << i;
  Send(drawer->Button(2), UIEVENT_MOUSELEAVE);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(drawer->Button(i)->GetButtonState() & UISTATE_HOT) << i;
}

struct ArrowCase {
  const char* attributes;
  const wchar_t* arrow;
};

class DrawerArrowTest : public DrawerTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(DrawerArrowTest, StartsWithTheArrowOfItsStyleAndState) {
  EXPECT_EQ(Arrow(Open(GetParam().attributes)), GetParam().arrow);
}

// The style is matched without regard to case, and an unknown one gets the left arrow. After the
// style, "back" turns the down drawer's HDN into HUN; ahead of it, the left drawer keeps the VLN
// of the first case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawerArrowTest,
    ::testing::Values(ArrowCase{"Cst_style=\"left\"", L"file='skin\\res\\VLNDrawer.png' "},
                      ArrowCase{"Cst_style=\"RIGHT\"", L"file='skin\\res\\VRNDrawer.png' "},
                      ArrowCase{"Cst_style=\"down\"", L"file='skin\\res\\HDNDrawer.png' "},
                      ArrowCase{"Cst_style=\"down\" back_or_out=\"back\"", L"file='skin\\res\\HUNDrawer.png' "},
                      ArrowCase{"back_or_out=\"back\" Cst_style=\"left\"", L"file='skin\\res\\VLNDrawer.png' "},
                      ArrowCase{"Cst_style=\"sideways\"", L"file='skin\\res\\VLNDrawer.png' "}));

}  // namespace
