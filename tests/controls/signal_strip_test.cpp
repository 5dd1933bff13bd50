// The signal-level strip: bar heights scaled between the smallest and the
// largest value, the fixed range for a set of one value, texts that are no
// number, the strip's width and the hidden bars.
#include "list_window.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

class SignalStripTest : public ListWindowTest {
 protected:
  void SetUp() override {
    Open("<QV_Signal_Intensity_Bar name=\"strip\" height=\"220\"/><Control/>", 800, 300);
    strip = Find<QV_Signal_Intensity_Bar>(L"strip");
    ASSERT_NE(strip, nullptr);
  }
  static std::vector<QV_SignalRow> Rows(std::initializer_list<const wchar_t*> values) {
    std::vector<QV_SignalRow> rows;
    int i = 0;
    for (const wchar_t* v : values) {
      CStringW id, elevation;
      id.Format(L"sat%d", i);
      elevation.Format(L"%d", 10 * i++);
      rows.push_back(QV_SignalRow{id, v, id, elevation});
    }
    return rows;
  }
  QV_Signal_Intensity_Bar* strip = nullptr;
};

TEST_F(SignalStripTest, HeightsRunFrom20To115OverTheSet) {
  struct Case {
    std::initializer_list<const wchar_t*> values;
    std::vector<int> heights;
  };
  const Case cases[] = {
      {{L"-90", L"-60", L"-30"}, {20, 67, 115}},
      {{L"30"}, {30}},  // one value: the fixed range 20 to 115
      {{L"0"}, {20}},
      {{L"200"}, {115}},
      {{L"30", L"30"}, {30, 30}},
      {{L"x", L"10"}, {20, 115}},  // no number counts as 0
      {{L"45", L"5", L"10"}, {115, 20, 31}},
  };
  for (const Case& c : cases) {
    strip->SetRows(Rows(c.values));
    for (size_t i = 0; i < c.heights.size(); ++i)
      EXPECT_EQ(strip->GetBar(static_cast<int>(i))->GetBarHeight(), c.heights[i]) << "bar " << i;
    EXPECT_EQ(strip->GetFixedWidth(), static_cast<int>(c.heights.size()) * 40 + 30);
  }
}

TEST_F(SignalStripTest, BarsShowTheValueAndFootersButNotTheFirstText) {
  strip->SetRows(Rows({L"-70", L"-50", L"-40"}));
  Relayout();
  QV_Signal_Bar* bar = strip->GetBar(1);
  EXPECT_EQ(bar->ValueLabel()->GetText(), CDuiString(L"-50"));
  EXPECT_EQ(bar->FooterLabel(1)->GetText(), CDuiString(L"sat1"));
  EXPECT_EQ(bar->FooterLabel(2)->GetText(), CDuiString(L"10"));
  EXPECT_EQ(bar->GetWidth(), 40);
  // The box stands on the base line with the height of its value.
  EXPECT_EQ(bar->FillBox()->GetHeight(), 115 * 0 + bar->GetBarHeight() - 2);
  // Fewer rows hide the bars behind them; no rows hide all and keep the width.
  strip->SetRows(Rows({L"1"}));
  EXPECT_TRUE(strip->GetBar(0)->IsVisible());
  EXPECT_FALSE(strip->GetBar(1)->IsVisible());
  const int width = strip->GetFixedWidth();
  strip->SetRows({});
  EXPECT_FALSE(strip->GetBar(0)->IsVisible());
  EXPECT_EQ(strip->GetFixedWidth(), width);
  EXPECT_EQ(strip->GetBar(-1), nullptr);
}

}  // namespace
