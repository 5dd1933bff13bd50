// The workbench's label, option and button: the width that follows the text
// with "autocalcwidth" and the height a layout gives a control without one;
// and the picture card's fixed size and parts.
#include <gtest/gtest.h>

#include "controls/CCst_ButtonUI.h"
#include "controls/CCst_LabelUI.h"
#include "controls/CCst_OptionUI.h"
#include "controls/CCst_Pic_CardUI.h"
#include "controls_fixture.h"

using namespace DuiLib;

namespace {

// Checks sizes that the controls work out for themselves and a click on the custom option. The
// width test runs once per tag over the same skin, so label, option and button are held to the
// same rules. The card test asks for a size the card must refuse, then measures its parts from the
// laid-out positions.
class LabelsTest : public controls_test::ControlsTest {};

struct AutoWidthCase {
  const char* tag;
};

class AutoWidthTest : public LabelsTest, public ::testing::WithParamInterface<AutoWidthCase> {};

TEST_P(AutoWidthTest, WidthFollowsTheTextAndAFlexibleOneSharesTheHeight) {
  const std::string tag = GetParam().tag;
  Build("<Window><VerticalLayout><" + tag +
            " name=\"short\" autocalcwidth=\"true\" textpadding=\"10,0,6,0\" text=\"AT\" /><" + tag +
            " name=\"long\" autocalcwidth=\"true\" textpadding=\"10,0,6,0\" text=\"AT+GTCFGELEMVER?\" />"
            "<Control name=\"rest\" /></VerticalLayout></Window>",
        400, 300);
  CControlUI* shortOne = Find(L"short");
  CControlUI* longOne = Find(L"long");
  ASSERT_NE(shortOne, nullptr);
  // The padding alone takes 10 + 6 = 16 pixels, so anything above that comes from the text.
  EXPECT_GT(shortOne->GetWidth(), 16) << "text plus its padding";
  EXPECT_LT(shortOne->GetWidth(), 60);
  // Bounds are used instead of exact widths, as the text's width depends on the font.
  EXPECT_GT(longOne->GetWidth(), shortOne->GetWidth() + 50);
  // None of the three children has a height, so each gets 300 / 3 = 100.
  EXPECT_EQ(shortOne->GetHeight(), 100) << "three flexible children share 300 pixels";
  EXPECT_EQ(longOne->GetHeight(), 100);
}

// The tag becomes the test's name suffix, so it must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AutoWidthTest,
                         ::testing::Values(AutoWidthCase{"Cst_Label"}, AutoWidthCase{"Cst_Option"},
                                           AutoWidthCase{"Cst_Button"}),
                         [](const ::testing::TestParamInfo<AutoWidthCase>& info) { return std::string(info.param.tag); });

TEST_F(LabelsTest, CustomOptionStillSelectsOnClick) {
  Build("<Window><VerticalLayout><Cst_Option name=\"o\" height=\"30\" text=\"x\" /></VerticalLayout></Window>");
  auto* option = Find<CCst_OptionUI>(L"o");
  ASSERT_NE(option, nullptr);
  Click(option);
  EXPECT_TRUE(option->IsSelected());
  EXPECT_EQ(recorder.Count(L"click"), 1);
}

TEST_F(LabelsTest, PictureCardIsAlways300By120WithFramedPictureAndFourLines) {
  Build("<Window><VerticalLayout><Cst_Pic_Card name=\"card\" width=\"500\" height=\"400\" /><Control />"
        "</VerticalLayout></Window>",
        800, 600);
  auto* card = Find<CCst_Pic_CardUI>(L"card");
  ASSERT_NE(card, nullptr);
  // The skin asked for 500 x 400; the card keeps its own size.
  EXPECT_EQ(card->GetWidth(), 300);
  EXPECT_EQ(card->GetHeight(), 120);
  CControlUI* pictureColumn = card->Picture()->GetParent();
  EXPECT_EQ(pictureColumn->GetWidth(), 100);
  EXPECT_EQ(pictureColumn->GetBorderColor(), 0xFF151515u);
  EXPECT_EQ(card->Picture()->GetPos().top, 5) << "inside the row's inset";
  for (int i = 0; i < CCst_Pic_CardUI::kLines; ++i) {
    EXPECT_EQ(card->Line(i)->GetTextColor(), 0xFFFFFFFFu);
    // Inset 5, picture column 100 and a gap of 10 put the lines at 115.
    EXPECT_EQ(card->Line(i)->GetPos().left, 5 + 100 + 10) << "beside the picture";
  }
}

}  // namespace
