// The value controls: the numeric edit's bounds on focus loss and on steps,
// stepping by key and wheel, the value edit's buttons moving the module's
// slider, the slider reaching the value edit only on release, and the grid's
// seats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CCst_Edit_UI.h"
#include "controls/CCst_H4V3CO_UI.h"
#include "controls/CCst_TxVAM_UI.h"
#include "controls/CCst_ValAdjModual_UI.h"
#include "controls/ValueEvents.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

// A parent that records the events of the edits' own types reaching it.
class EventCatcher : public CVerticalLayoutUI {
 public:
  std::vector<std::pair<int, WPARAM>> caught;
  void DoEvent(TEventUI& event) override {
    // Recorded events stop here and do not go on to the layout, so a test sees exactly what a
    // control sent up, in order. Other events take the normal layout path.
    if (event.Type >= CST_EVENT_VALUE_CHANGED || event.Type == UIEVENT_SCROLLWHEEL) {
      caught.emplace_back(event.Type, event.wParam);
      return;
    }
    CVerticalLayoutUI::DoEvent(event);
  }
};

class ValueControlsTest : public controls_test::ControlsTest {
 protected:
  template <class T>
  T* Place(T* control, int height = 30) {
    // The catcher goes between the root layout and the control, so whatever the control sends to
    // its parent is recorded. The tree takes ownership of both, which is why tests pass a fresh
    // object and do not delete it.
    Build("<Window><VerticalLayout name=\"root\" /></Window>", 600, 400);
    catcher_ = new EventCatcher;
    Find<CVerticalLayoutUI>(L"root")->Add(catcher_);
    catcher_->Add(control);
    // A height of 0 leaves the control at its own height, which the modules below need.
    if (height) control->SetFixedHeight(height);
    Layout();
    return control;
  }
  void Key(CControlUI* edit, UINT key) {
    // The focus comes first, so the key meets the edit in the state it has while a user types.
    pm.SetFocus(edit);
    Send(edit, UIEVENT_KEYDOWN, {0, 0}, key, static_cast<TCHAR>(key));
  }
  EventCatcher* catcher_ = nullptr;
};

struct ClampCase {
  const char* name;
  const wchar_t* typed;
  int key;  // 0: the edit only loses the focus
  const wchar_t* shown;
};

class EditClampTest : public ValueControlsTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(EditClampTest, KeepsTheTextWithinItsBounds) {
  const ClampCase& c = GetParam();
  auto* edit = new CCst_Edit_UI;
  edit->SetAttribute(L"cst_num_min", L"-300");
  edit->SetAttribute(L"cst_num_max", L"1080");
  Place(edit);
  edit->SetText(c.typed);
  // A case takes one of two routes, a key press or a loss of focus. For the second the edit must
  // hold the focus first, or setting it to nullptr would take nothing away from it.
  if (c.key) {
    Key(edit, static_cast<UINT>(c.key));
  } else {
    pm.SetFocus(edit);
    pm.SetFocus(nullptr);
  }
  EXPECT_EQ(edit->GetText().str(), c.shown);
}

// Out-of-range numbers move to the nearer bound, so 2000 becomes 1080. Text that is not purely a
// number is not rewritten on focus loss, yet a step counts "abc" as 0 and Up gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, EditClampTest,
                         ::testing::Values(ClampCase{"AboveTheMaximum", L"2000", 0, L"1080"},
                                           ClampCase{"BelowTheMinimum", L"-500", 0, L"-300"},
                                           ClampCase{"DigitsThenLettersStay", L"12ab", 0, L"12ab"},
                                           ClampCase{"EmptyBecomesZero", L"", 0, L"0"},
                                           ClampCase{"UpAtTheMaximum", L"1080", VK_UP, L"1080"},
                                           ClampCase{"DownAtTheMinimum", L"-300", VK_DOWN, L"-300"},
                                           ClampCase{"UpSteps", L"7", VK_UP, L"8"},
                                           ClampCase{"LettersStepFromZero", L"abc", VK_UP, L"1"}),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST_F(ValueControlsTest, BoundsBeyondTheLimitsAreIgnoredAndAnEmptyRangeBelowZeroGivesItsMaximum) {
  // The edit stands alone here, without a window, because attributes and ClampToRange are called
  // on it directly.
  CCst_Edit_UI edit;
  edit.SetAttribute(L"cst_num_max", L"1000000");
  edit.SetAttribute(L"cst_num_min", L"-1000000");
  // Both values tried lie one past the limit, and the bounds still read 999999 and -999999.
  EXPECT_EQ(edit.GetMax(), 999999);
  EXPECT_EQ(edit.GetMin(), -999999);
  // The range is now -999999 to -5. Empty text counts as 0, which lies above it, so the clamp
  // gives -5 and not the 0 of the case EmptyBecomesZero.
  edit.SetAttribute(L"cst_num_max", L"-5");
  edit.SetText(L"");
  edit.ClampToRange();
  EXPECT_EQ(edit.GetText().str(), L"-5");
}

TEST_F(ValueControlsTest, WheelStepsOnlyAValueEditAndItsStepTravelsUp) {
  auto* edit = Place(new VKD_CEditUI);
  Send(edit, UIEVENT_SCROLLWHEEL, {0, 0}, 1);
  EXPECT_EQ(edit->GetText().str(), L"") << "a text edit takes the wheel without effect";
  EXPECT_TRUE(catcher_->caught.empty());
  edit->SetAttribute(L"edit_tx_or_val", L"1");
  // A wParam of 0 steps up and 1 steps down. The empty text counts as 0, so the three turns give
  // 1, 0 and -1.
  Send(edit, UIEVENT_SCROLLWHEEL, {0, 0}, 0);
  EXPECT_EQ(edit->GetText().str(), L"1");
  Send(edit, UIEVENT_SCROLLWHEEL, {0, 0}, 1);
  Send(edit, UIEVENT_SCROLLWHEEL, {0, 0}, 1);
  EXPECT_EQ(edit->GetText().str(), L"-1");
  // The wheel's step events carry the codes of the arrow keys, 38 for VK_UP and 40 for VK_DOWN.
  // The catcher would also record a raw wheel event, so this list shows that the edit keeps those
  // to itself.
  EXPECT_EQ(catcher_->caught, (std::vector<std::pair<int, WPARAM>>{
                                  {CST_EVENT_WHEEL_STEP, 38}, {CST_EVENT_WHEEL_STEP, 40}, {CST_EVENT_WHEEL_STEP, 40}}));
}

TEST_F(ValueControlsTest, UpStepsATextEditTooAndReturnReleasedIsReported) {
  auto* edit = Place(new VKD_CEditUI);
  edit->SetText(L"41");
  // The edit is still in its text mode, where the wheel has no effect, but the key steps it from
  // 41 to 42.
  Key(edit, VK_UP);
  EXPECT_EQ(edit->GetText().str(), L"42");
  Send(edit, UIEVENT_KEYUP, {0, 0}, VK_RETURN, VK_RETURN);
  EXPECT_EQ(catcher_->caught, (std::vector<std::pair<int, WPARAM>>{{CST_EVENT_KEY_STEP, 38}, {CST_EVENT_RETURN_UP, 0}}));
}

TEST_F(ValueControlsTest, PlusButtonOfTheValueEditMovesTheModulesSlider) {
  auto* module = Place(new CCst_ValAdjModual_UI, 0);
  CCst_ValueEdit_UI* valueEdit = module->ValueEdit();
  // Edit and slider both start from 100, so the later values come from the clicks alone.
  valueEdit->SetValue(100);
  module->Slider()->SetValue(100);
  Click(valueEdit->Plus());
  EXPECT_EQ(valueEdit->Edit()->GetText().str(), L"101");
  EXPECT_EQ(module->Slider()->GetValue(), 101);
  Click(valueEdit->Minus());
  Click(valueEdit->Minus());
  // Two clicks down from 101 give 99.
  EXPECT_EQ(module->Slider()->GetValue(), 99);
  valueEdit->SetValue(5000);
  EXPECT_EQ(valueEdit->Edit()->GetText().str(), L"99") << "outside the bounds nothing is shown";
}

TEST_F(ValueControlsTest, DraggingTheSliderReachesTheValueEditOnlyOnRelease) {
  auto* module = Place(new CCst_ValAdjModual_UI, 0);
  CCst_Slider_UI* slider = module->Slider();
  const RECT r = slider->GetPos();
  // The pixel sums below hold only for this width, so the test stops here if it differs.
  ASSERT_EQ(r.right - r.left, 110);
  const int y = (r.top + r.bottom) / 2;
  // A known text of 0 makes any early update during the drag visible.
  module->ValueEdit()->SetValue(0);
  Mouse(WM_MOUSEMOVE, r.left + 7, y);
  Mouse(WM_LBUTTONDOWN, r.left + 7, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, r.left + 55, y, MK_LBUTTON);
  // The thumb's centre travels 96 pixels, from 7 to 103. At 55 it has gone 48 of them, half of the
  // 1380 values, so the result is -300 + 690 = 390.
  EXPECT_EQ(slider->GetValue(), -300 + 1380 * (55 - 7) / (110 - 14));
  EXPECT_EQ(module->ValueEdit()->Edit()->GetText().str(), L"0");
  // The button is released 20 pixels past the right end. The release position counts too, and the
  // value stops at the maximum of 1080.
  Mouse(WM_LBUTTONUP, r.right + 20, y);
  EXPECT_EQ(slider->GetValue(), 1080);
  EXPECT_EQ(module->ValueEdit()->Edit()->GetText().str(), L"1080");
  EXPECT_EQ(module->GetReleasedValue(), 1080);
}

TEST_F(ValueControlsTest, TitledModuleIs60High) {
  auto* titled = Place(new CCst_TxVAM_UI, 0);
  EXPECT_EQ(titled->GetHeight(), 60);
  EXPECT_EQ(titled->Title()->GetTextColor(), 0xFFFFFFFFu);
  EXPECT_NE(titled->Module(), nullptr);
}

class GridTest : public controls_test::ControlsTest {
 protected:
  // The attributes are pasted into the tag as they are, so they must be well-formed name="value"
  // pairs.
  CCst_H4V3CO_UI* Open(const char* attributes) {
    std::string children;
    // Thirteen children are one more than the four columns by three rows can seat.
    for (int i = 1; i <= 13; ++i) children += "<Control name=\"c" + std::to_string(i) + "\" />";
    Build(std::string("<Window><VerticalLayout><Cst_H4V3CO name=\"grid\" ") + attributes + ">" + children +
              "</Cst_H4V3CO></VerticalLayout></Window>",
          800, 600);
    return Find<CCst_H4V3CO_UI>(L"grid");
  }
};

TEST_F(GridTest, ChildrenTakeTheSeatsRowByRow) {
  CCst_H4V3CO_UI* grid = Open("");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(Find(L"c1")->GetParent(), grid->GetCell(0, 0));
  // GetCell takes the column first, then the row, both from 0. The sixth child has index 5 = 1 * 4
  // + 1, so it sits in column 1 of row 1.
  EXPECT_EQ(Find(L"c6")->GetParent(), grid->GetCell(1, 1));
  EXPECT_EQ(Find(L"c12")->GetParent(), grid->GetCell(3, 2));
  EXPECT_EQ(Find(L"c13")->GetParent(), grid) << "a thirteenth child joins the grid itself";
  // GetSeat counts from 0, so 11 is the last seat.
  EXPECT_EQ(grid->GetSeat(12), nullptr);
  EXPECT_EQ(grid->GetCell(4, 0), nullptr);
}

TEST_F(GridTest, HVNumShowsOnlyPartOfTheGrid) {
  CCst_H4V3CO_UI* grid = Open("H_V_num=\"2,1\"");
  std::vector<bool> shown;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) shown.push_back(grid->GetCell(c, r)->IsVisible() && grid->GetRow(r)->IsVisible());
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, false, false, false, false, false, false, false,
                                      false}));
}

TEST_F(GridTest, SeatAttributeMovesAChildAndBadOnesChangeNothing) {
  // Seat numbers in attributes count from 1, and the value is column, then row. Seat_6 names a
  // cell outside the grid and Seat_13 a seat that does not exist.
  CCst_H4V3CO_UI* grid = Open("Seat_5=\"3,2\" seat_6=\"9,9\" Seat_13=\"0,0\"");
  EXPECT_EQ(Find(L"c5")->GetParent(), grid->GetCell(3, 2));
  // The cell now holds c12, seated there first by order, and c5. The seat c5 left stays empty, and
  // c6 does not move up into it.
  EXPECT_EQ(grid->GetCell(3, 2)->GetCount(), 2);
  EXPECT_EQ(grid->GetSeat(4)->GetCount(), 0);
  EXPECT_EQ(Find(L"c6")->GetParent(), grid->GetCell(1, 1));
}

TEST_F(GridTest, WheelOverTheGridDoesNothing) {
  Build("<Window><VerticalLayout name=\"root\" /></Window>");
  // This fixture has no catcher of its own, so one is put above the grid by hand. It would record
  // the wheel if the grid passed it on.
  auto* catcher = new EventCatcher;
  Find<CVerticalLayoutUI>(L"root")->Add(catcher);
  auto* grid = new CCst_H4V3CO_UI;
  catcher->Add(grid);
  Layout();
  Send(grid, UIEVENT_SCROLLWHEEL, {0, 0}, 1);
  EXPECT_TRUE(catcher->caught.empty());
}

}  // namespace
