// The SAR table model: band tables, row checks, the module command with its
// reductions, module lines into rows, and complementary values.
#include <gtest/gtest.h>

#include "controls/ExtSarFirmware.h"
#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarTableLines.h"
#include "module_info/sar/SarTableRow.h"

namespace {

// Checks the SAR table model with tables of cases. Single builds a one-band row and Endc extends
// it with an NR half; these rows feed validation, command building and complementary values, and
// serve as expected results when reply fields are parsed back. ExtFlag holds a global firmware
// flag for one scope and puts it back to 0, so a case run under 1 cannot change the next. The
// default value map is global too: the last test loads it, reads it through GetComplementaryValue
// and ends by loading an empty one.
struct ExtFlag {
  explicit ExtFlag(int on) { g_bExtSarFirmware.store(on); }
  ~ExtFlag() { g_bExtSarFirmware.store(0); }
};

// Antennas left out of the list keep the row's default, which the command builder counts as
// absent. The mask comes from a lookup, so a name unknown to that RAT leaves "NA" as the mask.
SarTableRow Single(const char* rat, const char* band, std::initializer_list<const char*> ants) {
  SarTableRow row;
  row.rat = rat;
  row.band1Sta = rat;
  row.band1Name = band;
  row.band1Value = LookupBandMask(rat, band);
  int k = 0;
  for (const char* a : ants) row.Band1Ant(k++) = a;
  return row;
}

SarTableRow Endc(const char* lte, const char* nr, std::initializer_list<const char*> ants1,
                 std::initializer_list<const char*> ants2) {
  // The row starts as plain LTE so that band 1's mask is found in the LTE table; a lookup under
  // "ENDC" would give "NA". The RAT is changed only afterwards.
  SarTableRow row = Single("LTE", lte, ants1);
  row.rat = "ENDC";
  row.band2Sta = "NR";
  row.band2Name = nr;
  row.band2Value = LookupBandMask("NR", nr);
  int k = 0;
  for (const char* a : ants2) row.Band2Ant(k++) = a;
  return row;
}

TEST(SarBandTablesTest, SizesMasksAndLookups) {
  // The name maps are larger than the mask maps because several names can lead to one mask, as n78
  // and N78 do, and some names have no way back, as Band29.
  EXPECT_EQ(WCDMA_ValueMap2Band().size(), 5u);
  EXPECT_EQ(LTE_ValueMap2Band().size(), 28u);
  EXPECT_EQ(LTE_Band2ValueMap().size(), 62u);
  EXPECT_EQ(NR_ValueMap2Band().size(), 24u);
  EXPECT_EQ(NR_Band2ValueMap().size(), 48u);
  EXPECT_EQ(RAT_Name2ValueMap().size(), 6u);
  EXPECT_EQ(LTE_LowBandList().size(), 12u);

  // Band n is bit n-1 written as hex text: band 7 gives 1 shifted by 6, 0x40. Band 66 needs bit
  // 65, which no 64-bit integer holds, so masks stay strings.
  EXPECT_EQ(SarBandBitmask(1), "0x1");
  EXPECT_EQ(SarBandBitmask(7), "0x40");
  EXPECT_EQ(SarBandBitmask(66), "0x20000000000000000");
  EXPECT_EQ(SarBandBitmask(84), "0x800000000000000000000");
  EXPECT_EQ(*SarFind(NR_ValueMap2Band(), "0x800000000000000000000"), "N84");
  // Keys are compared as text: the same number with one more leading zero is not found.
  EXPECT_EQ(SarFind(NR_ValueMap2Band(), "0x0800000000000000000000"), nullptr);
  EXPECT_EQ(*SarFind(WCDMA_Band2ValueMap(), "WCDMA_VIII_900"), "0x80");

  // Band 29 has a name but its mask names no band.
  EXPECT_EQ(*SarFind(LTE_Band2ValueMap(), "Band29"), "0x10000000");
  EXPECT_EQ(SarFind(LTE_ValueMap2Band(), "0x10000000"), nullptr);
  EXPECT_EQ(SarFind(LTE_Band2ValueMap(), "band1"), nullptr);
  EXPECT_EQ(*SarFind(NR_Band2ValueMap(), "n78"), "0x20000000000000000000");
  EXPECT_EQ(*SarFind(NR_Band2ValueMap(), "N78"), "0x20000000000000000000");
  // Names and numbers do not round-trip: ENDC-NR becomes 3, and 3 comes back as ENDC.
  EXPECT_EQ(*SarFind(RAT_Name2ValueMap(), "ENDC-NR"), "3");
  EXPECT_EQ(*SarFind(RAT_Value2NameMap(), "3"), "ENDC");

  EXPECT_EQ(LookupBandMask("LTE", "Band7"), "0x40");
  EXPECT_EQ(LookupBandMask("ENDC", "Band7"), "NA");
  EXPECT_EQ(LookupBandMask("NR", "Band7"), "NA");
}

TEST(SarTableRowTest, Validate) {
  SarTableRow nrInLte = Single("LTE", "Band1", {});
  nrInLte.band1Sta = "NR";
  nrInLte.band1Name = "N41";
  nrInLte.band1Value = "0x10000000000";
  SarTableRow band29 = Single("LTE", "Band29", {});
  SarTableRow mismatch = Single("LTE", "Band3", {});
  // A known mask under the wrong name: 0x1 belongs to Band1, while the row says Band3.
  mismatch.band1Value = "0x1";
  SarTableRow endcNr = Endc("Band2", "N77", {"184"}, {"200"});
  endcNr.rat = "ENDC-NR";
  SarTableRow endcSwapped = Endc("Band2", "N77", {}, {});
  endcSwapped.band1Sta = "NR";
  SarTableRow noRat;
  const struct {
    const char* what;
    SarTableRow row;
    bool valid;
  } cases[] = {
      {"LTE row", Single("LTE", "Band1", {"200"}), true},
      {"band 1 checked by its own Sta", nrInLte, true},
      {"band 29 by name", band29, true},
      {"mask of another band", mismatch, false},
      {"EN-DC by ENDC-NR", endcNr, true},
      {"EN-DC band 1 not LTE", endcSwapped, false},
      {"all NA", noRat, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.row.Validate(), c.valid) << c.what;
}

// The command holds the RAT number, then per band the mask, an antenna bit sum and the present
// values. Antennas 0 to 3 count 1, 2, 4 and 8, so values at 0 and 2 give 5. In EN-DC rows N77 is
// lowered by 24 under both flag values (200 to 176). With the flag at 1, Band5 with N5 loses 8 on
// both halves (200 to 192), but Band17 with N5 on the NR half alone (5 to -3).
TEST(SarTableRowTest, BuildSarCfgCommand) {
  SarTableRow nrInLte = Single("LTE", "Band1", {});
  nrInLte.band1Name = "N41";
  SarTableRow endcNr = Endc("Band2", "N77", {"184"}, {"200", "NA", "192"});
  endcNr.rat = "ENDC-NR";
  SarTableRow badNr = Endc("Band2", "N77", {"184"}, {});
  // Band 2 keeps N77's valid mask, so the expected error can come only from the name.
  badNr.band2Name = "N99";
  const struct {
    int ext;
    SarTableRow row;
    const char* command;
  } cases[] = {
      {0, Single("LTE", "Band1", {"200", "184", "NA", "NA"}), "AT+BODYSARCFG=1,\"0x1\",3,200,184"},
      {0, Single("LTE", "Band1", {"NA", "NA", "NA", "NA"}), "AT+BODYSARCFG=1,\"0x1\",0"},
      {0, Single("LTE", "Band1", {"xNA", "NA1", "7", "NA"}), "AT+BODYSARCFG=1,\"0x1\",4,7"},
      {0, Endc("Band2", "N77", {"184"}, {"200", "NA", "192"}),
       "AT+BODYSARCFG=3,\"0x2\",1,184,\"0x10000000000000000000\",5,176,168"},
      {1, Endc("Band2", "N77", {"184"}, {"200", "NA", "192"}),
       "AT+BODYSARCFG=3,\"0x2\",1,184,\"0x10000000000000000000\",5,176,168"},
      {0, endcNr, "AT+BODYSARCFG=3,\"0x2\",1,184,\"0x10000000000000000000\",5,176,168"},
      {1, Endc("Band5", "N5", {"200", "200", "200", "200"}, {"200", "200", "200", "200"}),
       "AT+BODYSARCFG=3,\"0x10\",15,192,192,192,192,\"0x10\",15,192,192,192,192"},
      {0, Endc("Band5", "N5", {"200"}, {"200"}), "AT+BODYSARCFG=3,\"0x10\",1,200,\"0x10\",1,200"},
      {1, Endc("Band17", "N5", {"5"}, {"5"}), "AT+BODYSARCFG=3,\"0x10000\",1,5,\"0x10\",1,-3"},
      {0, Endc("Band66", "N77", {"200"}, {"208"}),
       "AT+BODYSARCFG=3,\"0x20000000000000000\",1,200,\"0x10000000000000000000\",1,184"},
      {0, Single("WCDMA", "WCDMA_V_850", {"184", "NA", "184"}), "AT+BODYSARCFG=0,\"0x10\",5,184,184"},
      {0, SarTableRow(), "RAT error. Error Code =1"},
      {0, nrInLte, "Band1 error. Error Code =11"},
      {0, Single("LTE", "NA", {}), "Band1 error. Error Code =11"},
      {0, Endc("N5", "N77", {}, {}), "Band1 error. Error Code =22"},
      {0, badNr, "Band2 error. Error Code =22"},
  };
  for (const auto& c : cases) {
    // The flag must be set before the command is built and live until the comparison is done; it
    // drops back to 0 at the end of each pass.
    ExtFlag flag(c.ext);
    EXPECT_EQ(BuildSarCfgCommand(c.row), c.command);
  }
}

// The braces receive two iterators, which cannot convert to strings, so the vector's range
// constructor is chosen and copies the whole list.
std::vector<std::string> Fields(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(SarTableLinesTest, ReplyFieldsToRow) {
  SarTableRow row;
  ASSERT_TRUE(SarReplyFieldsToRow(Fields({"1", "\"0x1\"", "3", "200", "184"}), row));
  EXPECT_EQ(row, Single("LTE", "Band1", {"200", "184", "NA", "NA"}));

  row.Reset();
  // The bit sum 5 is 1 + 4, so the two NR values land on antennas 0 and 2 and the gaps read "NA".
  ASSERT_TRUE(SarReplyFieldsToRow(Fields({"3", "\"0x2\"", "1", "184", "\"0x10000000000000000000\"", "5", "200", "192"}),
                                  row));
  EXPECT_EQ(row, Endc("Band2", "N77", {"184", "NA", "NA", "NA"}, {"200", "NA", "192", "NA"}));

  // An LTE half with four values: the NR half follows them.
  row.Reset();
  ASSERT_TRUE(SarReplyFieldsToRow(
      Fields({"3", "\"0x4\"", "15", "1", "2", "3", "4", "\"0x20000000000000000000\"", "15", "5", "6", "7", "8"}), row));
  EXPECT_EQ(row, Endc("Band3", "N78", {"1", "2", "3", "4"}, {"5", "6", "7", "8"}));

  row.Reset();
  ASSERT_TRUE(SarReplyFieldsToRow(Fields({"2", "0x10000000000", "-1", "1", "2", "3", "4"}), row))
      << "-1 counts as all four antennas";
  EXPECT_EQ(row, Single("NR", "N41", {"1", "2", "3", "4"}));

  // Refused are a bit sum of 16, fewer values than the bits ask for, masks that name no LTE band,
  // RAT 4, a first field still carrying the reply's prefix, and an EN-DC reply whose NR half is
  // cut short.
  const std::vector<std::string> refused[] = {
      Fields({"1", "\"0x1\"", "16", "200"}),     Fields({"1", "\"0x1\"", "3", "200"}),
      Fields({"1", "\"0x10000000\"", "1", "1"}), Fields({"1", "\"0x80000000\"", "1", "1"}),
      Fields({"1", "\"0x200000000000\"", "1", "1"}), Fields({"4", "\"0x1\"", "1", "1"}),
      Fields({"+BODYSARCFG: 1", "\"0x1\"", "1", "1"}), Fields({"1", "\"0x1\"", "1"}),
      Fields({"3", "\"0x2\"", "1", "184", "\"0x10000000000000000000\"", "5", "200"}),
      Fields({"3", "\"0x2\"", "16", "184", "\"0x10000000000000000000\"", "5", "200", "1"}),
  };
  for (const auto& fields : refused) {
    row.Reset();
    EXPECT_FALSE(SarReplyFieldsToRow(fields, row)) << fields[0] << "," << fields[1] << "," << fields[2];
  }
}

TEST(SarTableLinesTest, ComplementaryValues) {
  const SarTableRow n77 = Single("NR", "N77", {"184"});
  const SarTableRow band48 = Single("LTE", "Band48", {"184"});
  const SarTableRow pair = Endc("Band2", "N77", {"184"}, {"184", "NA", "176"});
  const SarTableRow pair48 = Endc("Band48", "N77", {"184"}, {"184"});
  EXPECT_EQ(SarDefaultKeySingle(n77, 0), "NR,NR,N77,0");
  EXPECT_EQ(SarDefaultKeyEndcBand1(pair, 0), "ENDC,LTE,Band2,Band2,N77,0");
  EXPECT_EQ(SarDefaultKeyEndcBand2(pair, 6), "ENDC,NR,N77,Band2,N77,6");

  ASSERT_TRUE(LoadSarDefaultValueMap({{L"NR,NR,N77,0", L"208"}, {L"ENDC,NR,N77,Band2,N77,6", L"200"}}));
  // The result is the default minus the value: 208 - 184 = 24. A value above the default, such as
  // 216, gives "NA" instead of a negative number.
  EXPECT_EQ(GetComplementaryValue("184", 0, n77), "24");
  EXPECT_EQ(GetComplementaryValue("216", 0, n77), "NA");
  // Indexes from 4 up address band 2, so 6 is its antenna 2 and finds the default 200: 200 - 176 =
  // 24.
  EXPECT_EQ(GetComplementaryValue("176", 6, pair), "24");
  EXPECT_EQ(GetComplementaryValue("176", 2, pair), "NA") << "band 1's key is another";
  EXPECT_EQ(GetComplementaryValue("176", 8, pair), "NA");
  ASSERT_TRUE(LoadSarDefaultValueMap({}));
  EXPECT_EQ(GetComplementaryValue("184", 0, n77), "NA") << "the map is replaced whole";

  // A lone N77 row gains 8 and a lone Band48 row 16; the same bands paired in EN-DC stay as they
  // are.
  EXPECT_EQ(AdjustComplementaryValue("24", n77), "32");
  EXPECT_EQ(AdjustComplementaryValue("24", band48), "40");
  EXPECT_EQ(AdjustComplementaryValue("24", pair48), "24");
  EXPECT_EQ(AdjustComplementaryValue("24", Single("LTE", "Band1", {})), "24");
}

}  // namespace
