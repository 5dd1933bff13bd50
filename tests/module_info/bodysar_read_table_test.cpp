// The read table's text form from the module's lines, with the extended
// firmware flag off and on, and the band names of a refused command.
#include <gtest/gtest.h>

#include "controls/ExtSarFirmware.h"
#include "module_info/bodysar/ReadTableLine.h"

namespace {

// The tip follows a value cell after an '@'. It holds no comma or semicolon, so Cells leaves a
// value and its tip together in one cell.
const std::wstring kTip = L"@Please add/reduce by 0.5dBm per unit for the power edit";

// Cuts at ',' and ';' alike and keeps empty cells, so row boundaries are lost and the tests tell
// rows apart by the cell count.
std::vector<std::wstring> Cells(const CStringW& text) {
  std::vector<std::wstring> cells;
  std::wstring s = text.str();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != L',' && s[i] != L';') continue;
    // A text that ends in a separator gives no extra empty cell at its end: "a,,b;" becomes "a",
    // "", "b".
    if (i < s.size() || start < s.size()) cells.push_back(s.substr(start, i - start));
    start = i + 1;
  }
  return cells;
}

std::vector<CStringW> Lines(std::initializer_list<const wchar_t*> lines) {
  std::vector<CStringW> out;
  for (const wchar_t* l : lines) out.emplace_back(l);
  return out;
}

TEST(BodySarReadTableTest, LinesWithoutTheExtendedFirmware) {
  // Code 0x10 has bit 4 set, which is Band5, and mask 5 (bits 0 and 2) announces values for ANT_0
  // and ANT_2. Values are in eighths: 184 / 8 = 23.0. The 176 for ANT_2 is not shown on this band,
  // hence NA in cell 3.
  const CStringW band5 = ReadTableText(Lines({L" 1,\"0x10\",5,184,176"}), false);
  EXPECT_EQ(Cells(band5), (std::vector<std::wstring>{L"LTE", L"Band5", L"23.0" + kTip, L"NA" + kTip, L"NA" + kTip,
                                                      L"NA" + kTip, L"", L"#", kTip, L"#" + kTip, kTip, L"#" + kTip}));

  // Mask 15 brings four values in the order ANT_0 to ANT_3, while the cells run ANT_0, ANT_2,
  // ANT_1, ANT_3. So the third value, 192, lands in cell 3 as 24.0 and the second, 208, in cell 4
  // as 26.0.
  const CStringW n79 = ReadTableText(Lines({L"2,\"0x40000000000000000000\",15,200,208,192,184"}), false);
  const auto c = Cells(n79);
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[1], L"N79");
  EXPECT_EQ(c[2], L"25.0" + kTip);
  EXPECT_EQ(c[3], L"24.0" + kTip);
  EXPECT_EQ(c[4], L"26.0" + kTip);
  EXPECT_EQ(c[5], L"23.0" + kTip);

  // N77 paired with Band66 is shown 3.0 higher than sent: 160 / 8 = 20.0 appears as 23.0. N78 with
  // Band3 is not raised: 168 / 8 = 21.0.
  const struct {
    const wchar_t* line;
    std::vector<std::wstring> cells;  // RAT, band, then the second band's RAT, band and four cells
  } cases[] = {
      {L"3,\"0x4\",5,176,176,\"0x20000000000000000000\",15,168,168,168,168",
       {L"ENDC-LTE", L"Band3", L"ENDC-NR", L"N78", L"21.0", L"21.0", L"21.0", L"21.0"}},
      {L"3,\"0x20000000000000000\",5,176,176,\"0x10000000000000000000\",5,160,160",
       {L"ENDC-LTE", L"Band66", L"ENDC-NR", L"N77", L"23.0", L"23.0", L"NA", L"NA"}},
      // An LTE half of four values: the NR half follows them.
      {L"3,\"0x4\",15,176,176,176,176,\"0x20000000000000000000\",5,168,168",
       {L"ENDC-LTE", L"Band3", L"ENDC-NR", L"N78", L"21.0", L"21.0", L"NA", L"NA"}},
      {L"3,\"0x4\",5,176,176,\"0x80\",5,160,160", {L"ENDC-LTE", L"Band3", L"ENDC-NR", L"N8", L"20.0", L"NA", L"NA", L"NA"}},
      {L"0,\"0x10\",5,184,184", {L"WCDMA", L"WCDMA_V_850", L"", L"#", L"", L"#" , L"", L"#"}},
  };
  for (const auto& k : cases) {
    const auto cells = Cells(ReadTableText(Lines({k.line}), false));
    ASSERT_EQ(cells.size(), 12u) << CStringA(k.line).GetString();
    std::vector<std::wstring> got = {cells[0], cells[1], cells[6], cells[7]};
    // Dropping the tip leaves the bare value. A cell without '@' stays whole, because find then
    // gives npos and substr takes everything.
    for (int i = 8; i < 12; ++i) got.push_back(cells[i].substr(0, cells[i].find(L'@')));
    EXPECT_EQ(got, k.cells) << CStringA(k.line).GetString();
  }
  EXPECT_EQ(Cells(ReadTableText(Lines({L"0,\"0x10\",5,184,184"}), false))[3], L"NA" + kTip);

  // Each line starts afresh: an LTE line after an EN-DC line has no second band.
  const auto two = Cells(ReadTableText(
      Lines({L"3,\"0x4\",5,176,176,\"0x20000000000000000000\",15,168,168,168,168", L"1,\"0x1\",5,184,184"}), false));
  // Two rows of 12 cells: the second starts at 12, so its second band's RAT is at 12 + 6 = 18.
  ASSERT_EQ(two.size(), 24u);
  EXPECT_EQ(two[12], L"LTE");
  EXPECT_EQ(two[18], L"");
  EXPECT_EQ(two[19], L"#");

  // Lines that give no row.
  EXPECT_TRUE(ReadTableText(Lines({L"1,\"0x1\"", L"4,\"0x1\",5,1,1", L"1,\"0x1\",3,1,1", L"1,\"0x10000000\",5,1,1",
                                   L"ERROR"}),
                            false)
                  .IsEmpty());
  // A value that is not a number does not drop the line; it counts as 0 and shows as 0.0.
  EXPECT_EQ(Cells(ReadTableText(Lines({L"1,\"0x1\",5,abc,184"}), false))[2], L"0.0" + kTip);
}

TEST(BodySarReadTableTest, LinesOnTheExtendedFirmware) {
  const auto n79 = Cells(ReadTableText(Lines({L"2,\"0x40000000000000000000\",15,200,208,192,184"}), true));
  // The 32 cells are two rows of 16 from one line: the HPUE row, then the normal-power row. The
  // four cells added to each row start at 12, so cell 28 is the second row's cell 12.
  ASSERT_EQ(n79.size(), 32u);
  EXPECT_EQ(n79[1], L"N79 HPUE");
  EXPECT_EQ(n79[12], L"24±1.5" + kTip);
  EXPECT_EQ(n79[15], L"24.5+1.5/-2" + kTip);
  EXPECT_EQ(n79[17], L"N79");
  EXPECT_EQ(n79[18], L"25.0" + kTip);
  EXPECT_EQ(n79[19], L"24.0" + kTip);
  EXPECT_EQ(n79[28], L"21±2" + kTip);

  const auto n78 = Cells(ReadTableText(Lines({L"2,\"0x20000000000000000000\",15,208,208,208,208"}), true));
  ASSERT_EQ(n78.size(), 32u);
  // The sent 208 is 26.0. The N78 HPUE row shows ANT_0 1.0 lower, and the normal row shows ANT_0
  // 4.0 and ANT_2 3.0 lower, whereas N79's normal row above keeps its values.
  EXPECT_EQ(n78[2], L"25.0" + kTip);
  EXPECT_EQ(n78[17], L"N78");
  EXPECT_EQ(n78[18], L"22.0" + kTip);
  EXPECT_EQ(n78[19], L"23.0" + kTip);

  const auto band5 = Cells(ReadTableText(Lines({L"1,\"0x10\",5,184,176"}), true));
  ASSERT_EQ(band5.size(), 16u);
  EXPECT_EQ(band5[3], L"NA" + kTip);
  EXPECT_EQ(band5[12], L"24±1" + kTip);
  // ANT_2 is NA here, and its added cell has no text before the tip.
  EXPECT_EQ(band5[13], kTip);

  const auto wcdma = Cells(ReadTableText(Lines({L"0,\"0x10\",5,184,184"}), true));
  EXPECT_EQ(wcdma[1], L"Band5");
  EXPECT_EQ(wcdma[3], L"NA" + kTip);

  const auto band1 = Cells(ReadTableText(Lines({L"1,\"0x1\",5,184,184"}), true));
  EXPECT_EQ(band1[3], L"22.5" + kTip) << "LTE ANT_2 23.0 shows as 22.5";

  EXPECT_TRUE(ReadTableText(Lines({L"3,\"0x4\",5,176,176,\"0x80\",5,160,160"}), true).IsEmpty()) << "Band3 + N8";
  // Both halves are raised by 1.0: 176 / 8 = 22.0 shows as 23.0 and 160 / 8 = 20.0 as 21.0.
  const auto low = Cells(ReadTableText(Lines({L"3,\"0x10\",5,176,176,\"0x80\",5,160,160"}), true));
  EXPECT_EQ(low[2], L"23.0" + kTip) << "Band5's LTE half +1.0";
  EXPECT_EQ(low[8], L"21.0" + kTip) << "N8's NR half +1.0";
}

TEST(BodySarReadTableTest, RowsAndRefusedCommands) {
  const CStringW text = ReadTableText(Lines({L"1,\"0x10\",5,184,176"}), false);
  // The row splits each value cell at '@': cell 2 gives its value to texts[2] and its tip to
  // texts[8]. The second band's cells move up by 6, so the "#" of cell 7 is in texts[13].
  const auto rows = ReadTableRows(text + L"a,b;", false);
  ASSERT_EQ(rows.size(), 1u) << "a line of two cells is left out";
  EXPECT_EQ(rows[0].texts[2], L"23.0");
  EXPECT_EQ(rows[0].texts[8], L"Please add/reduce by 0.5dBm per unit for the power edit");
  EXPECT_EQ(rows[0].texts[3], L"NA");
  EXPECT_EQ(rows[0].texts[13], L"#");
  EXPECT_TRUE(ReadTableRows(text, true).empty()) << "the extended firmware needs 16 cells";

  const struct {
    const wchar_t* command;
    const wchar_t* band1;
    const wchar_t* band2;
  } cases[] = {
      {L"AT+BODYSARCFG=3,\"0x4\",5,176,176,\"0x20000000000000000000\",15,168,168,168,168\r\n", L"Band3", L"N78"},
      {L"AT+BODYSARCFG=3,\"0x4\",15,1,2,3,4,\"0x20000000000000000000\",5,168,168", L"Band3", L"N78"},
      {L"AT+BODYSARCFG=1,\"0x1\",5,184,184", L"Band1", L""},
      {L"AT+BODYSARCFG?", L"", L""},
  };
  for (const auto& c : cases) {
    QV_EditListExRow row;
    // The row starts cleared, so the query, which names no bands, must leave both names empty.
    row.Clear();
    ParseSarCfgCommand(c.command, row);
    EXPECT_EQ(row.texts[1], c.band1);
    EXPECT_EQ(row.texts[13], c.band2);
  }
}

}  // namespace
