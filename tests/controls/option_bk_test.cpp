// The two-state option button: its looks, the press that toggles it, the
// double click that does not count twice, and the owner's lock.
#include <gtest/gtest.h>

#include <vector>

#include "controls/CCst_Option_BKUI.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

constexpr DWORD kOnBk = 0xFF006600, kOffBk = 0xFF666666;
constexpr DWORD kOnBorder = 0xFF009900, kOffBorder = 0xFF797979;

// One run: the events go in order to a fresh button, and `on` is the state expected after the last
// of them, not after each step.
struct ToggleCase {
  const char* name;
  bool toggleEnabled;
  std::vector<int> events;
  bool on;
};

class OptionBkToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(OptionBkToggle, OnlyPressesSwitchIt) {
  const ToggleCase& c = GetParam();
  CPaintManagerUI pm;
  auto* root = new CVerticalLayoutUI;
  auto* button = new CCst_Option_BKUI;
  // Turned on first so that the check below means something: a button left in its initial state
  // would read as off even if joining the manager reset nothing.
  button->SetOn();  // the look before the button meets its manager
  root->Add(button);
  pm.AttachDialog(root);
  ASSERT_FALSE(button->IsOn()) << "every such button starts off";
  EXPECT_EQ(button->GetBkColor(), kOffBk);
  button->SetToggleEnabled(c.toggleEnabled);
  // The events go straight to Event(), with no window, layout or hit test between. The braces zero
  // the fields that are not set here.
  for (int type : c.events) {
    TEventUI ev{};
    ev.Type = type;
    ev.pSender = button;
    button->Event(ev);
  }
  EXPECT_EQ(button->IsOn(), c.on);
  EXPECT_EQ(button->GetBkColor(), c.on ? kOnBk : kOffBk);
  EXPECT_EQ(button->GetBorderColor(), c.on ? kOnBorder : kOffBorder);
  EXPECT_EQ(button->GetBorderSize(), 1);
  EXPECT_EQ(button->GetButtonState() & (UISTATE_HOT | UISTATE_PUSHED), 0u) << "no hot or pushed look";
}

// The second and third cases differ in the second event alone. Two BUTTONDOWN events go off, on,
// off; a BUTTONDOWN followed by DBLCLICK goes off, on and stays on, so a fast double press counts
// once.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionBkToggle,
    ::testing::Values(ToggleCase{"OnePressTurnsItOn", true, {UIEVENT_BUTTONDOWN, UIEVENT_BUTTONUP}, true},
                      ToggleCase{"SecondPressTurnsItOff", true, {UIEVENT_BUTTONDOWN, UIEVENT_BUTTONDOWN}, false},
                      ToggleCase{"DoubleClickIsOnePress", true, {UIEVENT_BUTTONDOWN, UIEVENT_DBLCLICK}, true},
                      ToggleCase{"HoverDoesNothing", true, {UIEVENT_MOUSEENTER, UIEVENT_MOUSEMOVE}, false},
                      ToggleCase{"LockedKeepsItsState", false, {UIEVENT_BUTTONDOWN}, false}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

class OptionBkInWindow : public controls_test::ControlsTest {};

TEST_F(OptionBkInWindow, RaisesNoClickAndOwnerCanStillSetItWhenLocked) {
  Build("<Window><VerticalLayout name=\"root\"/></Window>");
  auto* button = new CCst_Option_BKUI;
  // The button joins after the markup was built, so it needs a height and the Layout() below
  // before a click can land on it.
  button->SetFixedHeight(30);
  Find<CVerticalLayoutUI>(L"root")->Add(button);
  Layout();
  Click(button);
  EXPECT_TRUE(button->IsOn());
  EXPECT_EQ(recorder.Count(L"click"), 0);
  button->SetToggleEnabled(false);
  // The button is on at this point, so a press that got past the lock would show as off.
  Click(button);
  EXPECT_TRUE(button->IsOn());
  button->SetOff();
  EXPECT_FALSE(button->IsOn());
  EXPECT_EQ(button->GetBkColor(), kOffBk);
  EXPECT_NE(button->GetInterface(L"CST_BUTTON"), nullptr);
  EXPECT_NE(button->GetInterface(L"cst_option_bk"), nullptr);
}

}  // namespace
