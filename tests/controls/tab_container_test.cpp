// The tab container with its pop card: the tabs its name enables, raising a
// tab and switching its page, the adjustable frame and page numbers.
#include <gtest/gtest.h>

#include "controls/CCst_TabCoUI.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

class TabCoTest : public controls_test::ControlsTest {
 protected:
  // The name is a test input and not just a label, because the container decides by it which tabs
  // can be raised. P_81 is a fifth page that none of the p1n to p4n attributes mention. `extra`
  // adds attributes to the container's tag.
  CCst_TabCoUI* Open(const std::string& name, const std::string& extra = "") {
    Build("<Window><VerticalLayout><Cst_TabCo name=\"" + name +
              "\" p1n=\"P_1\" p2n=\"P_2\" p3n=\"P_3\" p4n=\"P_4\" c1t=\"One\" c2t=\"Two\" " + extra +
              "><VerticalLayout name=\"P_1\" /><VerticalLayout name=\"P_2\" /><VerticalLayout name=\"P_3\" />"
              "<VerticalLayout name=\"P_4\" /><VerticalLayout name=\"P_81\" /></Cst_TabCo></VerticalLayout></Window>",
          600, 400);
    return Find<CCst_TabCoUI>(win32::Utf8ToWide(name).c_str());
  }
  void ClickTab(CCst_TabCoUI* tab, int n) {
    // Raising a tab changes the label sizes, so the positions are laid out anew before each click.
    Layout();
    Click(tab->PopCard()->Pop(n)->Label());
  }
  std::vector<bool> Shown() {
    std::vector<bool> shown;
    for (const wchar_t* p : {L"P_1", L"P_2", L"P_3", L"P_4"}) shown.push_back(Find(p)->IsVisible());
    return shown;
  }
};

// `raised` and `shown` describe the end, after the last click. `shown` lists P_1 to P_4 in that
// order.
struct TabCase {
  const char* name;
  std::vector<int> clicks;
  int raised;
  std::vector<bool> shown;
};

class TabClickTest : public TabCoTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabClickTest, OnlyEnabledTabsRaiseAndSwitch) {
  const TabCase& c = GetParam();
  CCst_TabCoUI* tab = Open(c.name);
  ASSERT_NE(tab, nullptr);
  for (int n : c.clicks) ClickTab(tab, n);
  EXPECT_EQ(tab->PopCard()->GetRaised(), c.raised);
  EXPECT_EQ(Shown(), c.shown);
  // Checks the other three tabs too, so a tab that stayed expanded after a second one was raised
  // is caught.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(tab->PopCard()->Pop(n)->IsExpanded(), n == c.raised) << n;
}

// The same click has different results under different names: tab 2 rises in "tab_set" but not in
// "tab_dest" or "some_tab". A click on a tab that is not enabled changes nothing, so {2, 3} in
// "tab_set" ends on tab 2 with its page still shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabClickTest,
    ::testing::Values(TabCase{"tab_set", {}, 1, {true, false, false, false}},
                      TabCase{"tab_set", {2}, 2, {false, true, false, false}},
                      TabCase{"tab_set", {2, 3}, 2, {false, true, false, false}},
                      TabCase{"tab_set", {2, 4, 1}, 1, {true, false, false, false}},
                      TabCase{"P2_edit_tab", {4}, 4, {false, false, false, true}},
                      TabCase{"tab_dest", {2}, 1, {true, false, false, false}},
                      TabCase{"some_tab", {1, 2}, 1, {true, false, false, false}}),
    [](const ::testing::TestParamInfo<TabCase>& info) {
      std::string n = info.param.name;
      // Test names must be unique, and "tab_set" occurs four times. Adding the clicks gives
      // tab_set, tab_set_2, tab_set_2_3 and tab_set_2_4_1.
      for (int c : info.param.clicks) n += "_" + std::to_string(c);
      return n;
    });

TEST_F(TabCoTest, CaptionsNamesAndThePageOutsideTheNumbers) {
  CCst_TabCoUI* tab = Open("tab_set");
  EXPECT_EQ(tab->PopCard()->Pop(1)->Label()->GetText().str(), L"One");
  // The container names the labels of its card. A card on its own has labels without names, and
  // its clicks raise nothing, as the PopCardTest below shows.
  EXPECT_EQ(tab->PopCard()->Pop(2)->Label()->GetName().str(), L"tab_p2");
  EXPECT_TRUE(Find(L"P_81")->IsVisible()) << "a page numbered above 80 is never hidden";
  EXPECT_EQ(tab->PopCard()->Pop(1)->Label()->GetHeight(), 34);
  EXPECT_EQ(tab->PopCard()->Pop(2)->Label()->GetHeight(), 28);
}

TEST_F(TabCoTest, AdjustableFrameHasABottomBandUnlessFullHeight) {
  CCst_TabCoUI* adjustable = Open("tab_set", "adjb=\"true\" Tab_H_max=\"500\"");
  EXPECT_EQ(adjustable->GetSepHeight(), 8);
  // The markup sets a maximum but no minimum, so 230 is the default of an adjustable frame.
  EXPECT_EQ(adjustable->GetMinHeight(), 230);
  EXPECT_EQ(adjustable->GetMaxHeight(), 500);
}

TEST_F(TabCoTest, FullHeightAdjustableFrameHasNoBand) {
  CCst_TabCoUI* full = Open("tab_set", "adjb=\"true\" h_full=\"true\"");
  EXPECT_EQ(full->GetSepHeight(), 0);
  EXPECT_EQ(full->GetMinHeight(), 230);
}

}  // namespace

namespace {

class PopCardTest : public controls_test::ControlsTest {};

TEST_F(PopCardTest, OnItsOwnTheFirstTabIsRaisedAndNoClickChangesIt) {
  Build("<Window><VerticalLayout><Cst_HPopCard name=\"card\" /><Control /></VerticalLayout></Window>");
  auto* card = Find<CCst_HPopCardUI>(L"card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetHeight(), 40);
  EXPECT_EQ(card->GetRaised(), 1);
  // Tab 3 is enabled first, so that a disabled tab cannot be the reason why the click has no
  // effect.
  card->SetTabEnabled(3, 1);
  Click(card->Pop(3)->Label());
  EXPECT_EQ(card->GetRaised(), 1) << "its labels have no names";
  // The result is the number of enabled tabs: tab 3 from the call above makes 1, and index 9 adds
  // nothing.
  EXPECT_EQ(card->SetTabEnabled(9, 1), 1) << "an index outside 1 to 4 only recounts";
  // A raised label grows upward: its bottom stays on the card's bottom.
  EXPECT_EQ(card->Pop(1)->Label()->GetPos().bottom, card->GetPos().bottom);
  EXPECT_LT(card->Pop(1)->Label()->GetPos().top, card->Pop(2)->Label()->GetPos().top);
}

TEST_F(PopCardTest, EnabledLookDarkensACollapsedTab) {
  CCst_HPopCardUI card;
  // Tab 2 is used because tab 1 starts raised. Look 0 gives the darker grey and look 1 the lighter
  // one, and both are set without a window or layout.
  card.SetPopEnabledLook(2, 0);
  EXPECT_EQ(card.Pop(2)->Label()->GetBkColor(), 0xFF202020u);
  card.SetPopEnabledLook(2, 1);
  EXPECT_EQ(card.Pop(2)->Label()->GetBkColor(), 0xFF2A2A2Au);
}

}  // namespace
