// The page's fixed tables at their edges: the bands without a name, the
// slots without a band, the two antenna encodings, the NR antenna-state
// bands, the rows a band property table lacks and the open channel ranges.
#include <gtest/gtest.h>

#include "module_info/ota/OtaBandTables.h"
#include "module_info/ota/OtaCodeTables.h"

namespace {

TEST(OtaTables, EdgesOfTheCodeAndBandTables) {
  // The two LTE tables aren't inverses of each other: 31 names lead to a number, but only 28
  // numbers lead back to a name. Band 29 is one that goes one way only, so code that turns a
  // number into a name has to cope with a missing row.
  EXPECT_FALSE(TableHas(g_TxPwrLteBandName, std::string("29")));
  EXPECT_EQ(TableFind(g_TxPwrLteBandNumber, std::string("BAND 29")), "29");
  EXPECT_EQ(g_TxPwrLteBandNumber.size(), 31u);
  EXPECT_EQ(g_TxPwrLteBandName.size(), 28u);
  EXPECT_EQ(g_MaxPwrBandBySlot.size(), 52u);
  // Slots 22, 24 and 32 are holes in the numbering, so a slot can't serve as an index into the
  // bands. The 52 bands spread over slots 0 to 54.
  for (int slot : {22, 24, 32}) EXPECT_FALSE(TableHas(g_MaxPwrBandBySlot, slot)) << slot;
  EXPECT_EQ(TableFind(g_MaxPwrBandBySlot, 0), "BAND 1");
  EXPECT_EQ(TableFind(g_MaxPwrBandBySlot, 23), "BAND 30");
  EXPECT_EQ(TableFind(g_MaxPwrBandBySlot, 35), "BAND 71");
  EXPECT_EQ(TableFind(g_MaxPwrBandBySlot, 53), "N 78");
  // The same antenna name has a text code and a numeric code that differ: M is "0" in one table
  // and 2 in the other. Only the numeric code leads back to the name.
  EXPECT_EQ(TableFind(g_TxAntCodeText, std::string("M")), "0");
  EXPECT_EQ(TableFind(g_TxAntCode, std::string("M"), -1), 2);
  EXPECT_EQ(TableFind(g_TxAntName, 2), "M");
  EXPECT_FALSE(TableHas(g_TxAntName, 1));
  EXPECT_EQ(g_NrAntStateBand.size(), 4u);
  EXPECT_EQ(TableFind(g_NrAntStateBand, 78, -1), 17);
  EXPECT_FALSE(TableHas(g_NrAntStateBand, 48));

  EXPECT_FALSE(TableHas(g_NrBandwidthList, CStringW(L"N5-60KHz")));
  // A bandwidth and spacing that don't go together are stored as 0, not left out. The fallback of
  // -1 is what lets the check tell a stored 0 from an absent row.
  EXPECT_EQ(TableFind(g_NrMaxRb, CStringW(L"5MHz-60KHz-DFT"), -1), 0);
  EXPECT_EQ(TableFind(g_NrMaxRb, CStringW(L"100MHz-15KHz-CP"), -1), 0);
  EXPECT_EQ(TableFind(g_NrMaxRb, CStringW(L"100MHz-30KHz-DFT"), -1), 273);
  EXPECT_EQ(g_NrMaxRb.size(), 72u);
  EXPECT_EQ(g_BandChannelRange.size(), 52u);
  // Both sides of each end are probed, which pins the comparison: 9613 and 9887 count as inside,
  // 9612 and 9888 do not.
  const CStringW umts1 = TableFind(g_BandChannelRange, CStringW(L"UMTS_1"));
  EXPECT_FALSE(InsideChannelRange(umts1, 9612));
  EXPECT_TRUE(InsideChannelRange(umts1, 9613));
  EXPECT_TRUE(InsideChannelRange(umts1, 9887));
  EXPECT_FALSE(InsideChannelRange(umts1, 9888));
  EXPECT_TRUE(InsideChannelRange(TableFind(g_BandChannelRange, CStringW(L"LTE_3")), 1747500));
  EXPECT_EQ(TableFind(g_LteDefaultChannelKey, CStringW(L"3")).str(), L"Band_3_17475");
  EXPECT_EQ(TableFind(g_NrDefaultChannelKey, CStringW(L"78")).str(), L"N_78_35500");
}

}  // namespace

#include "module_info/ota/RfTestParams.h"

namespace {

// The part after 17475 depends on the duplex mode: band 3 gets 1,0,0, bands 38 and 41 get 0,1,4,
// and band 60, with duplex -1, gets nothing, so its command goes straight on to the resource
// blocks.
TEST(OtaRfTestParams, LteDuplexPartsAndAntennaNumbers) {
  const struct {
    int band, antenna;
    const wchar_t* command;
    int duplex;
  } cases[] = {
      {3, 3, L"AT+ERFTX = 6,0,1,3,3,17475,1,0,0,0,50,0,23,1,3,3", 1},
      {38, 0, L"AT+ERFTX = 6,0,1,38,3,17475,0,1,4,0,50,0,23,1,0,0", 0},
      {60, 0, L"AT+ERFTX = 6,0,1,60,3,17475,0,50,0,23,1,0,0", -1},
      {41, 0, L"AT+ERFTX = 6,0,1,41,3,17475,0,1,4,0,50,0,23,1,2,1", 0},
      {41, 2, L"AT+ERFTX = 6,0,1,41,3,17475,0,1,4,0,50,0,23,1,0,1", 0},
  };
  for (const auto& c : cases) {
    RfTestParams p;
    p.ratWord = L"LTE";
    p.band = c.band;
    p.bandwidth = 3;
    p.frequency = 1747599;  // sent in units of 100 kHz, the rest dropped
    p.firstRb = 0;
    p.rbCount = 50;
    p.modulation = 0;
    p.power = 23;
    p.antenna = c.antenna;
    EXPECT_EQ(p.BuildLteCommand(true).str(), c.command);
    // The test never sets this field; building the LTE command fills it from the band, so it has
    // to be read afterwards.
    EXPECT_EQ(p.duplex, c.duplex);
    // With the RAT word set to LTE, the UMTS builder gives an empty text instead of a command.
    EXPECT_TRUE(p.BuildUmtsCommand(true).IsEmpty());
  }
  RfTestParams nr;
  nr.band = 41;
  nr.antenna = 3;
  EXPECT_EQ(nr.BuildNrAntCommand().str(), L"AT+EGMC = 1,\"NrForceTxRx\",1,4,1");
  nr.band = 48;
  nr.antenna = 0;
  EXPECT_EQ(nr.BuildNrAntCommand().str(), L"AT+EGMC = 1,\"NrForceTxRx\",1,2,1");
  // Antenna 3 exists on band 41, where it is sent as 4, but not on band 48, so the check depends
  // on the band and the antenna together.
  nr.antenna = 3;
  EXPECT_FALSE(nr.NrAntennaDefined());
}

}  // namespace
