// The workbench's combo box: selection with and without "itemselect", the
// text it shows with no selection, and stepping by the wheel with
// "HoverRoll".
#include <gtest/gtest.h>

#include "controls/CCst_ComboUI.h"
#include "controls_fixture.h"
#include "orvessa/PageDataSlot.h"

using namespace DuiLib;

namespace {

// Drives a combo of three items, by direct calls and, for the wheel, by events. Open puts the
// given attributes into the skin and Build attaches the recorder, so a test begins with no
// selection and valid indices 0 to 2. A change then shows in GetCurSel and GetText, while the
// recorder's "itemselect" entries tell an announced selection from a quiet one.
class ComboTest : public controls_test::ControlsTest {
 protected:
  CCst_ComboUI* Open(const char* attributes = "") {
    Build(std::string("<Window><VerticalLayout><CCst_ComboUI name=\"cb\" height=\"24\" ") + attributes +
          "><ListLabelElement text=\"COM3\" /><ListLabelElement text=\"COM7\" /><ListLabelElement text=\"MBIM\" "
          "/></CCst_ComboUI></VerticalLayout></Window>");
    return Find<CCst_ComboUI>(L"cb");
  }
  // The event goes straight to the combo without the paint manager's hit test; wParam 1 is a step
  // down, 0 a step up.
  void Wheel(CCst_ComboUI* combo, bool down) { Send(combo, UIEVENT_SCROLLWHEEL, {0, 0}, down ? 1 : 0); }
};

TEST_F(ComboTest, QuietSelectionRaisesNothingAndPastTheEndTakesTheLast) {
  CCst_ComboUI* combo = Open();
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->SelectItemQuiet(9));
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(combo->GetText().str(), L"MBIM");
  EXPECT_TRUE(combo->SelectItemQuiet(2)) << "the current index again";
  EXPECT_EQ(recorder.Count(L"itemselect"), 0);
}

// The result-slot updater sets the combo from a reply: quietly, clamped, and
// with the keyboard focus taken off the combo first, so an open or focused
// combo does not go on acting on the user's keys.
TEST_F(ComboTest, ReplyUpdaterSelectsQuietlyAndTakesTheFocusAway) {
  CCst_ComboUI* combo = Open();
  ASSERT_NE(combo, nullptr);
  combo->SetFocus();
  ASSERT_TRUE(combo->IsFocused());
  int index = 1;
  // The index is passed by pointer; 1 is taken as it is, while the 7 below ends at 2, the last
  // item.
  UpdateComboSelection(combo, &index);
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_FALSE(combo->IsFocused());
  index = 7;
  UpdateComboSelection(combo, &index);
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(recorder.Count(L"itemselect"), 0);
}

TEST_F(ComboTest, SelectItemRaisesItemSelectWithNewAndPreviousIndex) {
  CCst_ComboUI* combo = Open();
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_TRUE(combo->SelectItem(0));
  std::vector<std::pair<WPARAM, LPARAM>> selects;
  for (const auto& s : recorder.seen)
    if (s.type == L"itemselect") selects.emplace_back(s.wParam, s.lParam);
  // wParam is the new index and lParam the previous one, -1 for none. The repeated SelectItem(1)
  // succeeds but adds no entry.
  EXPECT_EQ(selects, (std::vector<std::pair<WPARAM, LPARAM>>{{1, -1}, {0, 1}}));
}

TEST_F(ComboTest, NoSelectionShowsNoTextAlsoAfterTheItemsWentAway) {
  CCst_ComboUI* combo = Open();
  combo->SelectItemQuiet(1);
  // Index 1 is still selected when its item goes, so the text must not come from the old
  // selection.
  combo->RemoveAll();
  combo->SelectItemQuiet(-1);
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText().str(), L"");
  EXPECT_FALSE(combo->SelectItemQuiet(0)) << "nothing to select";
}

TEST_F(ComboTest, WheelStepsTheSelectionOnlyWithHoverRoll) {
  CCst_ComboUI* plain = Open();
  plain->SelectItemQuiet(0);
  Wheel(plain, true);
  EXPECT_EQ(plain->GetCurSel(), 0);
  EXPECT_FALSE(plain->IsHoverRoll());
}

TEST_F(ComboTest, HoverRollWheelSelectsNeighboursAndRaisesItemSelect) {
  CCst_ComboUI* combo = Open("HoverRoll=\"true\"");
  ASSERT_TRUE(combo->IsHoverRoll());
  combo->SelectItemQuiet(0);
  Wheel(combo, true);
  EXPECT_EQ(combo->GetCurSel(), 1);
  Wheel(combo, true);
  // The selection is already 2, so this step raises nothing; the 3 counted below are 0 to 1, 1 to
  // 2 and 2 to 1.
  Wheel(combo, true);
  EXPECT_EQ(combo->GetCurSel(), 2) << "stays at the last";
  Wheel(combo, false);
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(recorder.Count(L"itemselect"), 3);
  combo->SetAttribute(L"HoverRoll", L"maybe");
  EXPECT_TRUE(combo->IsHoverRoll()) << "another value leaves the flag";
}

}  // namespace
