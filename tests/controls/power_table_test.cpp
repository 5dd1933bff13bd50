// The power-table list: row numbers and read-back, one- and two-line rows,
// the table types of header and bars, the row colours and the extended
// firmware's read-only bands, "NA" cells, bars reused for other rows, and
// the Set and ReSet notifications.
#include "controls/ExtSarFirmware.h"
#include "list_window.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

using Row = QV_EditListExRow;
using Bar = QV_EditBar_EX;

// Missing values leave their slots empty, as in the one-value rows of the Set and ReSet test. Pass
// at most four, because `slots` has four entries.
Row MakeRow(const wchar_t* rat, const wchar_t* band, std::initializer_list<const wchar_t*> values = {L"20", L"21", L"22",
                                                                                                    L"23"}) {
  Row row;
  row.texts[Row::kRat1] = rat;
  row.texts[Row::kBand1] = band;
  // Values are given in the order V0, V2, V1, V3, not by number. So {"1", "NA", "3", "NA"} puts
  // "NA" into V2 and V3 and "3" into V1.
  const int slots[4] = {Row::kV0_1, Row::kV2_1, Row::kV1_1, Row::kV3_1};
  int i = 0;
  for (const wchar_t* v : values) row.texts[slots[i++]] = v;
  // The S texts follow the same 0, 2, 1, 3 order. Their numbers differ from each other and from
  // the default values, so a mixed-up column shows in a read-back.
  row.texts[Row::kS0] = L"24";
  row.texts[Row::kS2] = L"25";
  row.texts[Row::kS1] = L"26";
  row.texts[Row::kS3] = L"27";
  return row;
}

// Takes the row by value, so the caller's row keeps its single line. The second band is N78 for
// whatever RAT is passed, and the values 30 to 33 again run V0, V2, V1, V3.
Row TwoLines(Row row, const wchar_t* rat2) {
  row.texts[Row::kRat2] = rat2;
  row.texts[Row::kBand2] = L"N78";
  row.texts[Row::kV0_2] = L"30";
  row.texts[Row::kV2_2] = L"31";
  row.texts[Row::kV1_2] = L"32";
  row.texts[Row::kV3_2] = L"33";
  return row;
}

class PowerTableTest : public ListWindowTest {
 protected:
  // The firmware flag is global and outlives a test. It is cleared before the window opens, so the
  // table is built with the flag off, and again in TearDown so that a test which set it cannot
  // change the next one.
  void SetUp() override {
    g_bExtSarFirmware.store(0);
    Open("<QV_EditList_EX name=\"table\" height=\"560\"/><Control/>", 1620, 600);
    table = Find<QV_EditList_EX>(L"table");
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    g_bExtSarFirmware.store(0);
    ListWindowTest::TearDown();
  }
  static DWORD FrameColour(Bar* bar) { return bar->GetFrame()->GetBkColor(); }
  static DWORD EditColour(Bar* bar, Bar::Value v) { return bar->GetEdit(v, 1)->GetBkColor(); }
  QV_EditList_EX* table = nullptr;
};

TEST_F(PowerTableTest, RowsAreNumberedAndReadBackWithoutTooltips) {
  table->SetTableType(2);
  std::vector<Row> rows = {MakeRow(L"LTE", L"Band3"), MakeRow(L"NR", L"N41", {L"1", L"NA", L"3", L"NA"}),
                           TwoLines(MakeRow(L"ENDC-LTE", L"Band1"), L"ENDC-NR")};
  // Two tooltip texts are filled in so that the check for empty ones has something to catch. The
  // two index lists below split the 32 texts between them: 16 must come back as set, 16 must come
  // back empty.
  rows[0].texts[6] = L"rat tip";
  rows[0].texts[25] = L"target tip";
  table->SetRows(rows);
  // SetRows writes the numbers into the caller's own vector, starting at 1, which is why `rows`
  // cannot be const or a temporary here.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].number, i + 1);
  std::vector<Row> back;
  table->GetRows(back);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].number, static_cast<int>(i) + 1);
    for (int t : {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17, 24, 26, 28, 30})
      EXPECT_EQ(back[i].texts[t], rows[i].texts[t]) << "row " << i << " text " << t;
    for (int t : {6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23, 25, 27, 29, 31})
      EXPECT_TRUE(back[i].texts[t].IsEmpty()) << "row " << i << " text " << t;
  }
  // "NA" hides the line-1 edits of V2 and V3 but reads back as it was set.
  EXPECT_FALSE(table->GetBar(1)->GetEdit(Bar::kValueV2, 1)->IsVisible());
  EXPECT_FALSE(table->GetBar(1)->GetEdit(Bar::kValueV3, 1)->IsVisible());
  EXPECT_TRUE(table->GetBar(1)->GetEdit(Bar::kValueV1, 1)->IsVisible());
}

TEST_F(PowerTableTest, HeightsCountTwoLineRowsTwice) {
  struct Case {
    int type;
    int twoLineRows;  // of three rows
    int innerHeight;
  };
  // A row takes 40, or 80 with two lines, and the rest is header: 40 for types 2 and 3, 80 for
  // type 4. Type 2 with two double rows gives 80 + 80 + 40 + 40 = 240; type 4 with one gives 80 +
  // 40 + 40 + 80 = 240.
  for (const Case& c : {Case{2, 0, 160}, Case{2, 2, 240}, Case{4, 1, 240}, Case{3, 3, 280}}) {
    table->SetTableType(c.type);
    std::vector<Row> rows(3, MakeRow(L"LTE", L"Band1"));
    // From the second pass on, rows[0] already has two lines. TwoLines overwrites the same slots
    // with the same texts, so the result does not change.
    for (int i = 0; i < c.twoLineRows; ++i) rows[static_cast<size_t>(i)] = TwoLines(rows[0], L"ENDC-NR");
    table->SetRows(rows);
    EXPECT_EQ(table->GetInner()->GetFixedHeight(), c.innerHeight) << "type " << c.type;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(table->GetBar(i)->GetFixedHeight(), i < c.twoLineRows ? 80 : 40) << "type " << c.type << " row " << i;
  }
}

TEST_F(PowerTableTest, TypesShowTheirColumnsInHeaderAndBars) {
  using L = QV_EditList_EX;
  // `line1` is the expected visibility of the upper header line. The lists name cells that must be
  // shown or hidden; a cell in neither list is not checked.
  struct Case {
    int type;
    bool extended;
    bool line1;
    std::vector<L::HeaderCell> shown, hidden;
    std::vector<Bar::Cell> cells, noCells;
  };
  // Type 3 shows the bar's S0 cell while the header's S0 cell stays hidden and kHDefault is shown,
  // so header and bar cells do not match one to one. The last two cases are both type 4: the S
  // columns there depend on the firmware flag alone.
  const Case cases[] = {
      {2, false, false, {L::kHNumber, L::kHV0, L::kHV1, L::kHV2, L::kHV3, L::kHSet}, {L::kHS0, L::kHS3, L::kHDefault, L::kHReset},
       {Bar::kNumber, Bar::kV0, Bar::kV3, Bar::kSet}, {Bar::kS0, Bar::kReset}},
      {3, false, false, {L::kHV0, L::kHDefault, L::kHReset, L::kHSet}, {L::kHV1, L::kHV2, L::kHV3, L::kHS0},
       {Bar::kS0, Bar::kV0, Bar::kSet, Bar::kReset}, {Bar::kS1, Bar::kV1, Bar::kV2, Bar::kV3}},
      {4, false, false, {L::kHV0, L::kHV3, L::kHSet}, {L::kHS0, L::kHS1, L::kHS2, L::kHS3},
       {Bar::kV0, Bar::kV1, Bar::kSet}, {Bar::kS0, Bar::kS3, Bar::kReset}},
      {4, true, true, {L::kHV0, L::kHV3, L::kHS0, L::kHS1, L::kHS2, L::kHS3}, {},
       {Bar::kS0, Bar::kS1, Bar::kS2, Bar::kS3, Bar::kV0, Bar::kSet}, {Bar::kReset}},
  };
  // One table runs through the cases, so a column left over from the previous type fails the
  // hidden checks. The flag is stored before the type and the rows are set, so that both calls see
  // it.
  for (const Case& c : cases) {
    g_bExtSarFirmware.store(c.extended ? 1 : 0);
    std::vector<Row> rows = {MakeRow(L"LTE", L"Band1")};
    table->SetTableType(c.type);
    table->SetRows(rows);
    EXPECT_EQ(table->GetTableType(), c.type);
    EXPECT_EQ(table->GetHeaderLine1()->IsVisible(), c.line1) << c.type << c.extended;
    for (auto h : c.shown) EXPECT_TRUE(table->GetHeaderCell(h)->IsVisible()) << c.type << c.extended << " header " << h;
    for (auto h : c.hidden) EXPECT_FALSE(table->GetHeaderCell(h)->IsVisible()) << c.type << c.extended << " header " << h;
    for (auto k : c.cells) EXPECT_TRUE(table->GetBar(0)->GetCell(k)->IsVisible()) << c.type << c.extended << " cell " << k;
    for (auto k : c.noCells) EXPECT_FALSE(table->GetBar(0)->GetCell(k)->IsVisible()) << c.type << c.extended << " cell " << k;
  }
}
TEST_F(PowerTableTest, RowColoursAndTheExtendedFirmwaresFixedBands) {
  constexpr DWORD kGrey = 0xFF555555, kGreen = 0xFF339900, kOrange = 0xFFFF9900;
  // `frame` is the bar's background, `v0` and `v2` are the line-1 edit colours. `readOnly` and
  // `setShown` are opposites in each case: a row that cannot be edited offers no Set button.
  struct Case {
    const char* what;
    Row row;
    bool extended;
    DWORD frame, v0, v2;
    bool readOnly, setShown;
  };
  // A second line can lift the lock: Band41 alone is read-only, but with an ENDC-NR line it is
  // editable and keeps its orange and green. With ENDC-LTE in the first line the edits turn grey,
  // although the band is the same.
  const Case cases[] = {
      {"fixed LTE band", MakeRow(L"LTE", L"Band41"), true, 0xFF206065, kOrange, kGreen, true, false},
      {"fixed NR band", MakeRow(L"NR", L"N78"), true, 0xFF538363, kOrange, kGreen, true, false},
      {"fixed band with an EN-DC line", TwoLines(MakeRow(L"LTE", L"Band41"), L"ENDC-NR"), true, 0xFF206065, kOrange,
       kGreen, false, true},
      {"special but editable band", MakeRow(L"LTE", L"Band48"), true, 0xFF206065, kOrange, kGreen, false, true},
      {"HPUE band", MakeRow(L"NR-RAN", L"N1 HPUE"), true, 0xFF538363, kOrange, kGreen, false, true},
      {"plain band", MakeRow(L"LTE", L"Band3"), true, 0xFF206065, kGreen, kOrange, false, true},
      {"EN-DC row", TwoLines(MakeRow(L"ENDC-LTE", L"Band41"), L"ENDC-NR"), true, 0xFF154549, kGrey, kGrey, false,
       true},
      {"WCDMA", MakeRow(L"WCDMA", L"Band1"), true, 0xFF336343, kGreen, kOrange, false, true},
      // The fixed bands go by the band alone; the colour by the RAT.
      {"unknown RAT", MakeRow(L"GSM", L"Band41"), true, 0xFF333333, kGreen, kOrange, true, false},
      {"without the extended firmware", MakeRow(L"LTE", L"Band41"), false, 0xFF206065, kGrey, kGrey, false, true},
  };
  table->SetTableType(4);
  for (const Case& c : cases) {
    g_bExtSarFirmware.store(c.extended ? 1 : 0);
    // The type is set again although it is still 4, because the flag may have changed since the
    // last case and the columns depend on both.
    table->SetTableType(4);
    // The same bar shows every case in turn: nothing of one row stays for
    // the next.
    std::vector<Row> rows = {c.row};
    table->SetRows(rows);
    Bar* bar = table->GetBar(0);
    EXPECT_EQ(FrameColour(bar), c.frame) << c.what;
    EXPECT_EQ(EditColour(bar, Bar::kValueV0), c.v0) << c.what;
    EXPECT_EQ(EditColour(bar, Bar::kValueV2), c.v2) << c.what;
    EXPECT_EQ(EditColour(bar, Bar::kValueV1), kGrey) << c.what;
    EXPECT_EQ(bar->GetEdit(Bar::kValueV0, 1)->IsReadOnly(), c.readOnly) << c.what;
    EXPECT_EQ(bar->GetEdit(Bar::kValueV2, 1)->IsReadOnly(), c.readOnly) << c.what;
    EXPECT_EQ(bar->GetSetButton()->IsVisible(), c.setShown) << c.what;
    // The target-power labels take the value columns' colours on the extended firmware.
    const bool coloured = c.extended && c.frame != 0xFF154549;
    // 0xFF154549 is the frame of the EN-DC row, so that row is left out although its flag is set.
    // For the fixed LTE band label 0 is orange and label 2 green; for the EN-DC row and without
    // the flag both stay at 0, no colour.
    EXPECT_EQ(bar->GetSpecLabel(0)->GetBkColor(), coloured ? c.v0 : 0u) << c.what;
    EXPECT_EQ(bar->GetSpecLabel(2)->GetBkColor(), coloured ? c.v2 : 0u) << c.what;
  }
}

// Refreshes without a new table type: the extended firmware's colours
// still follow each bar's row, and numbers past nine read back whole.
TEST_F(PowerTableTest, RefreshesOfOneTypeFollowTheirRows) {
  constexpr DWORD kGreen = 0xFF339900, kOrange = 0xFFFF9900;
  g_bExtSarFirmware.store(1);
  // The one SetTableType call of this test. The colour changes below must come from SetRows
  // itself.
  table->SetTableType(4);
  std::vector<Row> rows(12, MakeRow(L"LTE", L"Band1"));
  rows[0] = MakeRow(L"LTE", L"Band42");
  // The bars as the list holds them (GetBar would apply the type itself).
  auto bar = [&](int i) { return static_cast<Bar*>(table->GetInner()->GetItemAt(2 + i)); };
  table->SetRows(rows);
  EXPECT_EQ(EditColour(bar(0), Bar::kValueV0), kOrange);
  EXPECT_EQ(EditColour(bar(1), Bar::kValueV0), kGreen);
  // The swap moves Band42 from the first row to the second, so orange has to leave bar 0 and
  // appear on bar 1.
  std::swap(rows[0], rows[1]);
  table->SetRows(rows);
  EXPECT_EQ(EditColour(bar(0), Bar::kValueV0), kGreen);
  EXPECT_EQ(EditColour(bar(1), Bar::kValueV0), kOrange);
  std::vector<Row> back;
  table->GetRows(back);
  ASSERT_EQ(back.size(), 12u);
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i].number, static_cast<int>(i) + 1);
}

TEST_F(PowerTableTest, AReusedBarForgetsTheRowBefore) {
  g_bExtSarFirmware.store(1);
  table->SetTableType(4);
  // This row leaves as much behind as it can: two lines, a hidden V2 edit, read-only edits and a
  // NR frame. The second row needs none of it.
  std::vector<Row> first = {TwoLines(MakeRow(L"NR", L"N41", {L"1", L"NA", L"3", L"4"}), L"ENDC-LTE")};
  table->SetRows(first);
  Bar* bar = table->GetBar(0);
  EXPECT_EQ(bar->GetEdit(Bar::kValueV2, 2)->GetPadding().top, 38);
  EXPECT_TRUE(bar->GetEdit(Bar::kValueV2, 2)->IsVisible());
  EXPECT_TRUE(bar->GetEdit(Bar::kValueV0, 1)->IsReadOnly());
  std::vector<Row> second = {MakeRow(L"UNKNOWN", L"B7")};
  table->SetRows(second);
  EXPECT_EQ(bar->GetEdit(Bar::kValueV2, 2)->GetPadding().top, 0);
  EXPECT_FALSE(bar->GetEdit(Bar::kValueV0, 1)->IsReadOnly());
  EXPECT_TRUE(bar->GetSetButton()->IsVisible());
  EXPECT_EQ(FrameColour(bar), 0xFF333333u);
  EXPECT_EQ(bar->GetFixedHeight(), 40);
  std::vector<Row> back;
  table->GetRows(back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].texts[Row::kRat2].IsEmpty());
  EXPECT_TRUE(back[0].texts[Row::kV0_2].IsEmpty());
}

TEST_F(PowerTableTest, AnUnknownTypeKeepsTheTypeAndReappliesIt) {
  table->SetTableType(3);
  std::vector<Row> rows = {MakeRow(L"LTE", L"Band1")};
  table->SetRows(rows);
  Bar* bar = table->GetBar(0);
  // Hidden by hand, against what type 3 asks for. If it is visible again after the call with the
  // unknown type 5, type 3 was applied once more and not merely kept.
  bar->GetCell(Bar::kReset)->SetVisible(false);
  table->SetTableType(5);
  EXPECT_EQ(table->GetTableType(), 3);
  // `bar` is the pointer taken earlier. A new GetBar call could apply the type itself and so hide
  // a missing re-apply.
  EXPECT_TRUE(bar->GetCell(Bar::kReset)->IsVisible());
  EXPECT_TRUE(table->GetHeaderCell(QV_EditList_EX::kHDefault)->IsVisible());
}

TEST_F(PowerTableTest, HeaderTextsFollowTheHeaderIndex) {
  std::array<CStringW, QV_EditList_EX::kHeaderTexts> texts;
  for (int i = 0; i < QV_EditList_EX::kHeaderTexts; ++i) texts[static_cast<size_t>(i)].Format(L"h%d", i);
  table->SetHeaderTexts(texts);
  table->SetHeaderToolTips(texts);
  using L = QV_EditList_EX;
  // The text index has its own order: 3 is kHDefault, and V2 (5) comes before V1 (6). So "h5" must
  // appear over V2.
  const L::HeaderCell byIndex[] = {L::kHNumber, L::kHRat, L::kHBand, L::kHDefault, L::kHV0,
                                   L::kHV2,     L::kHV1,  L::kHV3,   L::kHSet,     L::kHReset};
  for (int i = 0; i < L::kHeaderTexts; ++i) {
    EXPECT_EQ(table->GetHeaderCell(byIndex[i])->GetText(), CDuiString(texts[static_cast<size_t>(i)])) << i;
    EXPECT_EQ(table->GetHeaderCell(byIndex[i])->GetToolTip(), CDuiString(texts[static_cast<size_t>(i)])) << i;
  }
  // The S cells have no place among the header texts, so S0 keeps its own caption after
  // SetHeaderTexts.
  EXPECT_EQ(table->GetHeaderCell(L::kHS0)->GetText(), CDuiString(L"ANT_0"));
}

TEST_F(PowerTableTest, BarsScrolledIntoViewShowTheirRows) {
  table->SetTableType(2);
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) {
    CStringW v;
    // The first value carries the row index: row 39 shows "139", and "1390" once a zero is
    // appended. A bar filled from the wrong row is therefore easy to spot.
    v.Format(L"%d", 100 + i);
    rows.push_back(MakeRow(L"LTE", L"Band1", {v, L"1", L"2", L"3"}));
  }
  table->SetRows(rows);
  Relayout();
  // In view means that the bar's rectangle overlaps the table's. Positions are up to date only
  // after a layout, so Relayout() comes before each use.
  auto inView = [&](Bar* bar) {
    RECT shown{};
    return rect_ops::Intersect(&shown, bar->GetPos(), table->GetPos());
  };
  Bar* last = table->GetBar(39);
  EXPECT_FALSE(inView(last));
  table->EndDown();
  Relayout();
  ASSERT_TRUE(inView(last));
  // Its parts are laid out inside it.
  const RECT bar = last->GetPos(), edit = last->GetEdit(Bar::kValueV0, 1)->GetPos();
  EXPECT_TRUE(edit.top >= bar.top && edit.bottom <= bar.bottom) << edit.top << " in " << bar.top;
  EXPECT_EQ(edit.right - edit.left, 80 - 5 - 7);
  EXPECT_EQ(last->GetEdit(Bar::kValueV0, 1)->GetText(), CDuiString(L"139"));
  // New values reach the bars in view at once, and those out of view when
  // they come back.
  for (Row& row : rows) row.texts[Row::kV0_1] += L"0";
  table->SetRows(rows);
  Relayout();
  EXPECT_EQ(last->GetEdit(Bar::kValueV0, 1)->GetText(), CDuiString(L"1390"));
  table->HomeUp();
  Relayout();
  // Bar 0 was scrolled out when the new values were set, so this is the case of a bar that catches
  // up on its return.
  EXPECT_EQ(table->GetBar(0)->GetEdit(Bar::kValueV0, 1)->GetText(), CDuiString(L"1000"));
  std::vector<Row> back;
  table->GetRows(back);
  ASSERT_EQ(back.size(), 40u);
  // Row 20 lies at 40 + 20 * 40 = 840 in the list. The 560 high table shows 0 to 560 at the top
  // and 1080 to 1640 at the end, so this row is read back without having been in view.
  EXPECT_EQ(back[20].texts[Row::kV0_1], CStringW(L"1200"));
}

TEST_F(PowerTableTest, SetAndResetHandTheEditedRowToThePage) {
  table->SetTableType(3);
  std::vector<Row> rows = {MakeRow(L"LTE", L"Band1", {L"20"}), MakeRow(L"LTE", L"Band3", {L"21"})};
  table->SetRows(rows);
  Relayout();
  Bar* bar = table->GetBar(1);
  // The press gives the edit the focus and End puts the caret behind "21", so typing 7 gives "217"
  // wherever the press landed in the text.
  Press(bar->GetEdit(Bar::kValueV0, 1));
  ASSERT_TRUE(win32::display::InjectKey(VK_END, true));
  ASSERT_TRUE(win32::display::InjectKey(VK_END, false));
  ASSERT_TRUE(win32::display::InjectText(L"7"));
  // The condition is never true, so this pumps messages up to its limit and lets the typed text
  // reach the edit before the button is pressed.
  list_test::Pump([] { return false; }, 30);
  // ReSet is pressed on the second row before Set on the first. The order tells them apart below:
  // BT2 with row number 2 comes first, then BT1 with row number 1.
  Press(bar->GetResetButton());
  Press(table->GetBar(0)->GetSetButton());
  ASSERT_TRUE(list_test::Pump([&] { return window.tableRows.size() == 2; }));
  std::vector<std::wstring> types;
  for (const auto& n : window.seen)
    if (n.sender == table) types.push_back(n.type);
  EXPECT_EQ(types, (std::vector<std::wstring>{L"QV_EditList_BT2_CLICK_EX", L"QV_EditList_BT1_CLICK_EX"}));
  EXPECT_EQ(window.tableRows[0].number, 2);
  // The typed text arrives although SetRows was not called after it, so the page gets what the
  // edit holds and not the value last set.
  EXPECT_EQ(window.tableRows[0].texts[Row::kV0_1], CStringW(L"217"));
  EXPECT_EQ(window.tableRows[0].texts[Row::kBand1], CStringW(L"Band3"));
  EXPECT_EQ(window.tableRows[1].number, 1);
  EXPECT_EQ(window.tableRows[1].texts[Row::kV0_1], CStringW(L"20"));
}

}  // namespace
