// The read table's rows back in the module's terms: conversion, the checks
// of typed values, the single-row command, the offsets, file rows shown,
// the default-table keys and the write-table file.
#include <gtest/gtest.h>

#include "module_info/bodysar/ReadRowConversion.h"
#include "module_info/bodysar/WriteTableFile.h"
#include "module_info/sar/SarTableRow.h"

namespace {

// A row by its 1-based texts.
QV_EditListExRow Row(std::initializer_list<std::pair<int, const wchar_t*>> texts, int number = 1) {
  QV_EditListExRow row;
  // Texts that the caller does not list stay empty, which the conversion and the checks treat
  // differently from "NA".
  row.Clear();
  row.number = number;
  // Callers count texts from 1, while assertions index them from 0: the pair {3, a0} is read back
  // as texts[2].
  for (const auto& [n, t] : texts) row.texts[n - 1] = t;
  return row;
}

// Takes the antennas in display order, ANT_0, ANT_2, ANT_1, ANT_3, and not by number. The last two
// default to "NA", meaning not set.
QV_EditListExRow Lte(const wchar_t* band, const wchar_t* a0, const wchar_t* a2, const wchar_t* a1 = L"NA",
                     const wchar_t* a3 = L"NA") {
  return Row({{1, L"LTE"}, {2, band}, {3, a0}, {4, a2}, {5, a1}, {6, a3}});
}

// The LTE half carries a value for ANT_0 alone. The NR half fills texts 13 to 18, again with ANT_2
// ahead of ANT_1.
QV_EditListExRow Endc(const wchar_t* lte, const wchar_t* nr, const wchar_t* a0, const wchar_t* b0,
                      const wchar_t* b2 = L"NA") {
  return Row({{1, L"ENDC-LTE"}, {2, lte}, {3, a0}, {4, L"NA"}, {5, L"NA"}, {6, L"NA"}, {13, L"ENDC-NR"}, {14, nr},
              {15, b0}, {16, b2}, {17, L"NA"}, {18, L"NA"}});
}

TEST(BodySarRowConversionTest, RowsToTableRows) {
  std::vector<SarTableRow> out;
  // Shown values go back to eighths: 26.0 * 8 = 208 and 23.5 * 8 = 188. "Band41 HPUE" loses its
  // suffix and stands for the band, which is why the plain Band41 row beside it yields nothing.
  ASSERT_TRUE(ReadRowsToSarTableRows({Lte(L"Band41 HPUE", L"26.0", L"25.0"), Lte(L"Band41", L"23.0", L"23.0"),
                                      Endc(L"Band2", L"N77", L"23.5", L"26.0"), Lte(L"Band1", L"23.0", L"23", L"", L"")},
                                     out, true));
  ASSERT_EQ(out.size(), 3u) << "the normal-power Band41 row is left out";
  EXPECT_EQ(out[0].band1Name, "Band41");
  EXPECT_EQ(out[0].band1Ant0, "208");
  EXPECT_EQ(out[0].band1Ant2, "200");
  EXPECT_EQ(out[0].band1Ant1, "NA");
  EXPECT_EQ(out[1].rat, "ENDC");
  EXPECT_EQ(out[1].band1Ant0, "188");
  EXPECT_EQ(out[1].band2Value, "0x10000000000000000000");
  // N77 with Band2 converts without a shift, 26.0 * 8 = 208, unlike N77 with Band66 in the set
  // commands below.
  EXPECT_EQ(out[1].band2Ant0, "208");
  EXPECT_EQ(out[2].band1Ant1, "NA") << "an empty ANT_1 is not set";
  EXPECT_EQ(out[2].band1Ant3, "NA");
  EXPECT_TRUE(out[2].Validate());

  // One bad value fails the whole call, and the message names the RAT and band. A minus sign
  // counts as non-numeric too.
  for (const wchar_t* bad : {L"-1.0", L"abc", L"23a"}) {
    out.clear();
    CStringW message;
    EXPECT_FALSE(ReadRowsToSarTableRows({Lte(L"Band3", bad, L"23.0")}, out, false, &message));
    EXPECT_STREQ(message.GetString(), L"LTE: Band3 contains non-numeric characters, please check it!");
  }
}

TEST(BodySarRowConversionTest, ChecksBeforeAWrite) {
  // Two separate rules limit the fraction. 23.25 * 8 = 186 is whole but has two decimals, so it is
  // refused; 23.3 has one decimal but gives 186.4, so it is refused too. With one decimal, just .0
  // and .5 pass. An empty NR value gets the "zero" message, an empty LTE value the "empty" one.
  const struct {
    QV_EditListExRow row;
    const wchar_t* message;  // null: accepted
  } cases[] = {
      {Lte(L"Band1", L"23.5", L"23.0"), nullptr},
      {Lte(L"Band1", L"23", L"23.0"), nullptr},
      {Lte(L"Band1", L"", L"23.0"), L"The parameters is empty. Please reenter."},
      {Lte(L"Band1", L"0", L"23.0"), L"The parameters is zero. Please reenter."},
      {Endc(L"Band3", L"N78", L"23.0", L""), L"The parameters is zero. Please reenter."},
      {Lte(L"Band1", L"23.25", L"23.0"), L"The parameters can only be entered to one digit after the decimal point."},
      {Lte(L"Band1", L"23.0", L"23.3"),
       L"The NO.= 1:Band1's parameters(ANT2 = 23.3) multiplied by 8 must be an integer.Please reenter."},
      {Lte(L"Band1", L"abc", L"23.0"), L"LTE: Band1 contains non-numeric characters, please check it!"},
      {Lte(L"Band1", L"-1", L"23.0"), L"LTE: Band1 contains non-numeric characters, please check it!"},
  };
  for (const auto& c : cases) {
    CStringW message;
    EXPECT_EQ(CheckReadRowValues(c.row, message), c.message == nullptr) << c.row.texts[2].GetString();
    if (c.message) {
      EXPECT_STREQ(message.GetString(), c.message);
    }
  }
}

TEST(BodySarRowConversionTest, RowSetCommands) {
  // ANT_0 and ANT_1 set give mask 1 + 2 = 3. The values follow by antenna number, 23.0 * 8 = 184
  // and 25.0 * 8 = 200, although the row holds ANT_1 after ANT_2.
  EXPECT_STREQ(BuildRowSetCommand(Lte(L"Band1", L"23.0", L"NA", L"25.0"), false).GetString(),
               L"AT+BODYSARCFG=1,\"0x1\",3,184,200");
  // The builder does not apply the one-eighth rule: 22.4 * 8 = 179.2 is sent as 179.
  // CheckReadRowValues is what refuses such a value.
  EXPECT_STREQ(BuildRowSetCommand(Lte(L"Band1", L"22.4", L"NA"), false).GetString(), L"AT+BODYSARCFG=1,\"0x1\",1,179");
  // N77 with Band66 is sent 3.0 lower than shown, so 26.0 becomes 23.0 * 8 = 184. This reverses
  // the 3.0 that the read table adds for the pair, and it holds for both firmware flags.
  for (bool ext : {false, true})
    EXPECT_STREQ(BuildRowSetCommand(Endc(L"Band66", L"N77", L"23.0", L"26.0"), ext).GetString(),
                 L"AT+BODYSARCFG=3,\"0x20000000000000000\",1,184,\"0x10000000000000000000\",1,184");
  EXPECT_STREQ(BuildRowSetCommand(Lte(L"Band41 HPUE", L"26.0", L"25.0"), true).GetString(),
               L"AT+BODYSARCFG=1,\"0x10000000000\",5,208,200");

  // A row read from a table gives exactly the command of its table row.
  std::vector<SarTableRow> table;
  // Two paths must agree: the command built straight from the row, and the one built from the
  // table row it converts to. A change to scaling, mask or value order in just one of them fails
  // here.
  const QV_EditListExRow shown[] = {Lte(L"Band7", L"23.0", L"22.5", L"21.0", L"20.0"),
                                    Endc(L"Band2", L"N77", L"23.0", L"26.0", L"25.0")};
  for (const QV_EditListExRow& row : shown) {
    table.clear();
    ASSERT_TRUE(ReadRowsToSarTableRows({row}, table, false));
    EXPECT_EQ(std::string(CStringA(BuildRowSetCommand(row, false).GetString()).GetString()), BuildSarCfgCommand(table[0]));
  }
}

TEST(BodySarRowConversionTest, Offsets) {
  // The value comes in as eighths and is replaced by its shown form, lowered by the offset. The
  // offset's sign is ignored and its fraction dropped: 2.9 counts as 2, so 23.0 becomes 21.0.
  // Results are held between 8.0 and the limit, and the return is false when that changes them: 70
  // / 8 - 1 = 7.75 becomes 8.0.
  const struct {
    const wchar_t* value;
    const wchar_t* offset;
    int limit;
    const wchar_t* result;
    bool ok;
  } cases[] = {{L"184", L"1", 208, L"22.0", true}, {L"184", L"-1", 208, L"22.0", true},
               {L"70", L"1", 208, L"8.0", false},  {L"220", L"0", 208, L"26.0", false},
               {L"NA", L"3", 184, L"NA", true},    {L"184", L"2.9", 208, L"21.0", true}};
  for (const auto& c : cases) {
    CStringW v = c.value;
    EXPECT_EQ(ApplySarOffset(v, c.offset, c.limit), c.ok) << c.value;
    EXPECT_STREQ(v.GetString(), c.result);
  }

  // The single-band rows are the source for the EN-DC halves. The 1.0 values in the Band66 pair
  // are fillers that must be replaced, and the last pair has no Band7 row to draw on.
  std::vector<QV_EditListExRow> rows = {Lte(L"Band66", L"23.0", L"23.0"), Row({{1, L"NR"}, {2, L"N77"}, {3, L"26.0"},
                                                                              {4, L"26.0"}, {5, L"NA"}, {6, L"NA"}}),
                                        Endc(L"Band66", L"N77", L"1.0", L"1.0", L"1.0"),
                                        Endc(L"Band7", L"N77", L"22.5", L"22.5")};
  AutoOffsetRows(rows, L"3");
  EXPECT_EQ(rows[2].texts[2], L"20.0");
  EXPECT_EQ(rows[2].texts[14], L"23.0") << "N77 with Band66 may reach 26.0, here 26.0 - 3";
  // Offset 0 brings N77 back to 26.0, so each run starts from the single-band rows and offsets do
  // not add up over runs.
  AutoOffsetRows(rows, L"0");
  EXPECT_EQ(rows[2].texts[14], L"26.0");
  EXPECT_EQ(rows[3].texts[2], L"22.5") << "no Band7 row: the half keeps its texts";
  EXPECT_EQ(rows[3].texts[14], L"23.0") << "N77 with Band7 stops at 23.0";
  AutoOffsetRows(rows, L"20");
  // 23.0 - 20 = 3.0 lies under the floor, so 8.0 is shown.
  EXPECT_EQ(rows[2].texts[2], L"8.0");
}

TEST(BodySarRowConversionTest, FileRowsShown) {
  SarTableRow band41;
  band41.rat = band41.band1Sta = "LTE";
  band41.band1Name = "Band41";
  band41.band1Value = "0x10000000000";
  band41.band1Ant0 = "208";
  band41.band1Ant2 = "180";
  SarTableRow pair;
  pair.rat = "ENDC";
  pair.band1Name = "Band3";
  pair.band2Name = "N8";
  // Band26 with N78 is a pair that gets no row, so three file rows give two shown rows.
  SarTableRow never = pair;
  never.band1Name = "Band26";
  never.band2Name = "N78";
  auto plain = FileRowsToReadRows({band41, pair, never}, false);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].texts[1], L"Band41");
  EXPECT_EQ(plain[0].texts[2], L"26.0");
  EXPECT_EQ(plain[0].texts[3], L"22.5");
  EXPECT_EQ(plain[0].texts[4], L"NA");
  EXPECT_EQ(plain[1].texts[13], L"N8");
  // Again two rows, but different ones: Band41 gives an HPUE and a normal row, and Band3 with N8
  // gives none on the extended firmware. The HPUE row shows 208 / 8 = 26.0 as 25.0.
  auto ext = FileRowsToReadRows({band41, pair}, true);
  ASSERT_EQ(ext.size(), 2u);
  EXPECT_EQ(ext[0].texts[1], L"Band41 HPUE");
  EXPECT_EQ(ext[0].texts[2], L"25.0");
  EXPECT_EQ(ext[1].texts[1], L"Band41");
  EXPECT_EQ(ext[1].texts[28], L"TBD");
}

TEST(BodySarRowConversionTest, DefaultTableKeys) {
  std::map<CStringW, CStringW> values;
  SarTableRow single;
  single.rat = single.band1Sta = "LTE";
  single.band1Name = "Band1";
  single.band1Ant0 = "184";
  // The value for ANT_1 is set but must not appear in the map, since an LTE row stores ANT_0 and
  // ANT_2 alone.
  single.band1Ant1 = "190";
  single.band1Ant2 = "186";
  AddDefaultRow(values, false, single, false);
  SarTableRow pair;
  pair.rat = "ENDC";
  pair.band1Sta = "LTE";
  pair.band1Name = "Band2";
  pair.band2Sta = "NR";
  pair.band2Name = "N77";
  pair.band1Ant0 = pair.band1Ant2 = "184";
  pair.band2Ant0 = pair.band2Ant1 = pair.band2Ant2 = pair.band2Ant3 = "208";
  AddDefaultRow(values, true, pair, false);
  // A pair's key names the half's RAT and band, then both bands, then a number: 0 to 3 for the LTE
  // half, 4 to 7 for the NR half. N77 beside Band2 is stored 24 eighths (3.0) higher: 208 + 24 =
  // 232. Comparing whole maps also catches extra keys.
  const std::map<CStringW, CStringW> expected = {
      {L"LTE,LTE,Band1,0", L"184"},           {L"LTE,LTE,Band1,2", L"186"},
      {L"ENDC,LTE,Band2,Band2,N77,0", L"184"}, {L"ENDC,LTE,Band2,Band2,N77,2", L"184"},
      {L"ENDC,NR,N77,Band2,N77,4", L"232"},    {L"ENDC,NR,N77,Band2,N77,5", L"232"},
      {L"ENDC,NR,N77,Band2,N77,6", L"232"},    {L"ENDC,NR,N77,Band2,N77,7", L"232"}};
  EXPECT_EQ(values, expected);
}

TEST(BodySarRowConversionTest, WriteTableFile) {
  // An empty table still has a fixed head of 85 bytes and a tail of 32. The substr below cuts with
  // the same two sizes, so a change to head or tail must be made in both places.
  EXPECT_EQ(WriteTableXmlBytes({}).size(), 85u + 32u);
  // The fields are given as tech, power, band. Numbering starts at 1, and '&', '<' and '>' are
  // escaped in the text.
  const std::string bytes = WriteTableXmlBytes({{L"LTE", L"23", L"Band1"}, {L"A&B", L"<1>", L"x"}});
  EXPECT_EQ(bytes.substr(85, bytes.size() - 85 - 32),
            "        <data seq_no=1>\r\n            <tech>LTE</tech>\r\n            <power>23</power>\r\n"
            "            <band>Band1</band>\r\n        </data>\r\n"
            "        <data seq_no=2>\r\n            <tech>A&amp;B</tech>\r\n            <power>&lt;1&gt;</power>\r\n"
            "            <band>x</band>\r\n        </data>\r\n");
  CStringW error;
  // The write has to fail because the folder is missing, so this relies on C:\nowhere not
  // existing.
  EXPECT_FALSE(WriteTableXmlFile(L"C:\\nowhere\\a.xml", {}, error));
}

}  // namespace
