// The chart: its attributes, the signal preset's bars, the pie's slices, the
// line views' scaling and the down-counting preset, the crosshair and its
// values, and the views' empty and zero cases.
#include <cmath>

#include "list_window.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

constexpr uint32_t kPage = 0x202020;

bool Near(uint32_t pixel, uint32_t rgb, int tolerance = 24) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

class ChartTest : public ListWindowTest {
 protected:
  // Pixels of the test's red in the 7 x 7 box around pt.
  static int RedAround(const Picture& shot, POINT pt) {
    return shot.Count(RECT{pt.x - 3, pt.y - 3, pt.x + 4, pt.y + 4}, [](uint32_t px) { return Near(px, 0xFF2222, 40); });
  }
};

TEST_F(ChartTest, AttributesAreReadByTheirExactNames) {
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    int view, pillar, verticalMax;
  };
  const Case cases[] = {
      {L"view", L"histpgram", QV_Chart::kHistogram, 0, 100},
      {L"view", L"multiLine", QV_Chart::kMultiLine, 0, 100},
      {L"view", L"pie", QV_Chart::kPie, 0, 100},
      {L"view", L"histogram", QV_Chart::kPie, 0, 100},  // only the exact spelling selects the histogram
      {L"view", L"multiline", QV_Chart::kPie, 0, 100},
      {L"View", L"histpgram", QV_Chart::kPie, 0, 100},  // names are compared with letter case
      {L"pillarimagewidth", L"12", QV_Chart::kPie, 12, 100},
      {L"PillarImageWidth", L"12", QV_Chart::kPie, 0, 100},
      {L"verticalMaxValue", L"250", QV_Chart::kPie, 0, 250},
      {L"verticalmaxvalue", L"250", QV_Chart::kPie, 0, 100},
  };
  for (const Case& c : cases) {
    QV_Chart chart;
    chart.SetAttribute(c.name, c.value);
    EXPECT_EQ(chart.GetView(), c.view) << c.name << "=" << c.value;
    EXPECT_EQ(chart.GetPillarWidth(), c.pillar) << c.name << "=" << c.value;
    EXPECT_EQ(chart.GetVerticalMax(), c.verticalMax) << c.name << "=" << c.value;
  }
  // A view value that is not recognised keeps the view it had.
  QV_Chart chart;
  chart.SetAttribute(L"view", L"multiLine");
  chart.SetAttribute(L"view", L"bars");
  EXPECT_EQ(chart.GetView(), QV_Chart::kMultiLine);
  // Base attributes still reach the control.
  chart.SetAttribute(L"bkcolor", L"#FF102030");
  EXPECT_EQ(chart.GetBkColor(), 0xFF102030u);
}

TEST_F(ChartTest, NamesAndPresets) {
  QV_Chart_Signal signal;
  QV_Chart_MultiLine lines;
  EXPECT_STREQ(signal.GetClass(), L"QV_Chart");
  EXPECT_EQ(signal.GetInterface(L"qv_chart"), &signal);
  EXPECT_EQ(signal.GetView(), QV_Chart::kHistogram);
  EXPECT_EQ(signal.GetPoints().size(), 5u);
  EXPECT_STREQ(lines.GetClass(), L"QV_Chart_MultiLine");
  EXPECT_EQ(lines.GetInterface(L"QV_CHART"), static_cast<QV_Chart*>(&lines));
  EXPECT_EQ(lines.GetView(), QV_Chart::kMultiLine);
}

TEST_F(ChartTest, SignalBarsRiseInFifthsAboveTheLabelBand) {
  Open("<QV_Chart_Signal name=\"sig\" width=\"100\" height=\"150\"/>"
       "<QV_Chart_Signal name=\"lit\" width=\"100\" height=\"150\"/><Control/>",
       300, 400);
  Find<QV_Chart_Signal>(L"lit")->SetLitBars(2);
  auto shot = Shoot();
  for (const wchar_t* name : {L"sig", L"lit"}) {
    auto* chart = Find<QV_Chart_Signal>(name);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetPillarWidth(), 20);
    const RECT r = chart->GetPos();
    const int base = r.bottom - 25, plot = 150 - 25;
    for (int k = 0; k < 5; ++k) {
      const int x = r.left + 1 + 21 * k + 10;
      const int top = base - plot * (k + 1) / 5;
      const uint32_t colour = (k < chart->GetLitBars()) ? 0x55CCA8 : 0x666666;
      EXPECT_EQ(shot->At(x, base - 2), colour) << "bar " << k;
      EXPECT_EQ(shot->At(x, top + 2), colour) << "bar " << k;
      if (top - 3 >= r.top) {
        EXPECT_EQ(shot->At(x, top - 3), kPage) << "bar " << k;
      }
      // Nothing is drawn in the label band.
      EXPECT_EQ(shot->At(x, base + 10), kPage) << "bar " << k;
    }
  }
}

TEST_F(ChartTest, PieOfTwoEqualValuesIsTwoHalves) {
  Open("<QV_Chart name=\"pie\" view=\"pie\" width=\"310\" height=\"210\"/><Control/>", 400, 300);
  auto* pie = Find<QV_Chart>(L"pie");
  pie->AddPoint(5, L"first");
  pie->AddPoint(5, L"second");
  auto shot = Shoot();
  // w = 310 - 110, h = 200: a 200-pixel circle at (5, 5).
  const RECT r = pie->GetPos();
  const int cx = r.left + 5 + 100, cy = r.top + 5 + 100;
  // The first slice starts at angle 0 (pointing right) and runs clockwise
  // through the bottom half; the second covers the top half.
  EXPECT_TRUE(Near(shot->At(cx, cy + 50), 0x3F96F5)) << std::hex << shot->At(cx, cy + 50);
  EXPECT_TRUE(Near(shot->At(cx, cy - 50), 0xFF5A01)) << std::hex << shot->At(cx, cy - 50);
  // Legend squares in the slices' colours.
  // The legend starts at (200 - 2 x 22) / 2 = 78.
  EXPECT_EQ(shot->At(r.left + 5 + 200 + 10 + 9, r.top + 78 + 9), 0x3F96F5u);
  EXPECT_EQ(shot->At(r.left + 5 + 200 + 10 + 9, r.top + 78 + 22 + 9), 0xFF5A01u);
}

TEST_F(ChartTest, LinesScaleToTheGridAndThePresetSkipsPointsOnTheAxis) {
  Open("<QV_Chart name=\"plain\" view=\"multiLine\" width=\"330\" height=\"240\"/>"
       "<QV_Chart_MultiLine name=\"preset\" width=\"330\" height=\"240\" mouseMoveTip=\"false\"/><Control/>",
       400, 500);
  constexpr DWORD kRed = 0xFFFF2222;
  for (const wchar_t* name : {L"plain", L"preset"}) {
    auto* chart = Find<QV_Chart>(name);
    for (double v : {40.0, 0.0, 100.0}) chart->AddSeriesPoint(1, v, L"", kRed);
  }
  auto shot = Shoot();
  struct Case {
    const wchar_t* name;
    bool lineToAxisPoint;
  };
  for (const Case& c : {Case{L"plain", true}, Case{L"preset", false}}) {
    const RECT r = Find<QV_Chart>(c.name)->GetPos();
    // Axis band 30, plot height 240 - 30 - 10 = 200, x step (330 - 40) / 3 = 97.
    const int x0 = r.left + 30, axis = r.bottom - 30;
    const POINT p0{x0, axis - 80}, p1{x0 + 97, axis}, p2{x0 + 194, axis - 200};
    EXPECT_GT(RedAround(*shot, p0), 0) << c.name;  // marker of 40
    EXPECT_GT(RedAround(*shot, p2), 0) << c.name;  // marker of 100
    // Half way from 40 to the point on the axis.
    const POINT mid{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    EXPECT_EQ(RedAround(*shot, mid) > 0, c.lineToAxisPoint) << c.name;
    // The line from the axis point on to 100 is drawn either way.
    const POINT mid2{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    EXPECT_GT(RedAround(*shot, mid2), 0) << c.name;
  }
}

TEST_F(ChartTest, EmptyAndZeroScalesDrawWithoutFaults) {
  Open("<QV_Chart name=\"pie0\" view=\"pie\" width=\"200\" height=\"120\"/>"
       "<QV_Chart name=\"hist0\" view=\"histpgram\" pillarimagewidth=\"10\" width=\"200\" height=\"80\"/>"
       "<QV_Chart name=\"noseries\" view=\"multiLine\" width=\"200\" height=\"80\"/>"
       "<QV_Chart name=\"max0\" view=\"multiLine\" verticalMaxValue=\"0\" width=\"200\" height=\"80\"/>"
       "<QV_Chart name=\"step0\" view=\"multiLine\" verticalSpace=\"0\" width=\"200\" height=\"80\"/>"
       "<QV_Chart name=\"ragged\" view=\"multiLine\" width=\"200\" height=\"80\"/><Control/>",
       300, 600);
  auto* pie = Find<QV_Chart>(L"pie0");
  pie->AddPoint(0, L"a");
  pie->AddPoint(0, L"b");
  auto* hist = Find<QV_Chart>(L"hist0");
  hist->AddPoint(0, L"a");
  hist->AddPoint(-3, L"b");
  for (const wchar_t* name : {L"max0", L"step0"}) Find<QV_Chart>(name)->AddSeriesPoint(1, 30, L"", 0xFFFF2222);
  auto* ragged = Find<QV_Chart>(L"ragged");
  for (double v : {10.0, 20.0, 30.0, 40.0}) ragged->AddSeriesPoint(1, v, L"", 0xFFFF2222);
  ragged->AddSeriesPoint(2, 50, L"", 0xFF2222FF);
  auto shot = Shoot();
  // A pie of nothing shows its rim but no slice.
  const RECT p = pie->GetPos();
  const uint32_t centre = shot->At(p.left + 5 + 55, p.top + 5 + 55);
  for (int i = 0; i < QV_Chart::kPaletteSize; ++i)
    EXPECT_FALSE(Near(centre, QV_Chart::PaletteColour(i) & 0xFFFFFF, 8)) << i;
  // Bars of 0 and below stay on the base line: nothing above it.
  const RECT h = hist->GetPos();
  EXPECT_EQ(shot->Count(RECT{h.left, h.top, h.right, h.bottom - 25 - 8}, [](uint32_t px) { return px != kPage; }), 0);
  // Without a vertical maximum the point sits on the axis.
  const RECT m = Find<QV_Chart>(L"max0")->GetPos();
  EXPECT_GT(RedAround(*shot, POINT{m.left + 30, m.bottom - 30}), 0);
}

TEST_F(ChartTest, CrosshairValuesRunLinearlyAcrossSixSteps) {
  QV_Chart chart;
  chart.SetPos(RECT{0, 0, 630, 200}, false);  // 600 right of the axis band: steps of 100
  for (double v : {10.0, 20.0, 40.0}) chart.AddSeriesPoint(7, v, L"", 0);
  chart.AddSeriesPoint(3, 60, L"", 0);
  struct Case {
    int x;
    double key3, key7;
  };
  const Case cases[] = {
      {30, 0, 0},     // start of the first step: from 0
      {80, 30, 5},    // half way into the first step
      {130, 60, 10},  // second step starts at the first point
      {180, 60, 15},
      {280, 60, 30},  // half way from 20 to 40
      {530, 60, 40},  // beyond the last point the line stays at its value
      {0, 0, 0},      // inside the axis band
      {700, 60, 40},  // right of the chart
  };
  for (const Case& c : cases) {
    const auto values = chart.CrosshairValues(c.x);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, 3);
    EXPECT_NEAR(values[0].second, c.key3, 1e-9) << "x=" << c.x;
    EXPECT_EQ(values[1].first, 7);
    EXPECT_NEAR(values[1].second, c.key7, 1e-9) << "x=" << c.x;
  }
  EXPECT_EQ(chart.CrosshairTipText(280), CStringW(L"3: 60.0\n7: 30.0"));
}

TEST_F(ChartTest, MouseMoveDrawsTheCrosshairOnlyWithTheTipOn) {
  Open("<QV_Chart_MultiLine name=\"on\" height=\"150\"/>"
       "<QV_Chart_MultiLine name=\"off\" height=\"150\" mouseMoveTip=\"false\"/><Control/>",
       400, 400);
  using win32::display::InjectMouse;
  using win32::display::MouseAction;
  auto crossed = [&](const wchar_t* name) {
    const RECT r = Find<QV_Chart>(name)->GetPos();
    const int x = r.left + 151, y = r.top + 41;
    EXPECT_TRUE(InjectMouse(window.GetHWND(), x, y, MouseAction::Move));
    list_test::Pump([] { return false; }, 60);
    auto shot = Shoot();
    // The vertical line through the cursor, away from grid and axes.
    return shot->Count(RECT{x, r.top + 5, x + 1, r.top + 35}, [](uint32_t px) { return px == 0x34ED9B; });
  };
  EXPECT_GT(crossed(L"on"), 5);
  EXPECT_EQ(crossed(L"off"), 0);
}

TEST_F(ChartTest, HoverShowsTheValuesInATip) {
  Open("<QV_Chart_MultiLine name=\"chart\" height=\"200\"/><Control/>", 630, 300);
  auto* chart = Find<QV_Chart>(L"chart");
  chart->AddSeriesPoint(1, 50, L"", 0xFFFF2222);
  TEventUI hover{};
  hover.Type = UIEVENT_MOUSEHOVER;
  hover.pSender = chart;
  hover.ptMouse = POINT{chart->GetPos().left + 30 + 50, chart->GetPos().top + 50};
  chart->Event(hover);
  HWND tip = FindWindowW(L"tooltips_class32", nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(IsWindowVisible(tip));
  wchar_t text[80] = {};
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND;
  info.hwnd = window.GetHWND();
  info.uId = reinterpret_cast<UINT_PTR>(window.GetHWND());
  info.lpszText = text;
  ASSERT_TRUE(SendMessageW(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_STREQ(text, L"1: 25.0");
  TEventUI leave = hover;
  leave.Type = UIEVENT_MOUSELEAVE;
  chart->Event(leave);
  EXPECT_FALSE(IsWindowVisible(tip));
}

}  // namespace
