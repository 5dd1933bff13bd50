// The signal report: the summary, the seven value labels, the two level bars
// and their texts, by the RAT mode and the PS state of earlier replies.
#include "network_page_support.h"

namespace {

using namespace network_test;

TEST(NetworkSignal, AllNull) {
  SetRatAndPs("+GTACT: 17,6,3,103", "+CGREG: 0,1");
  Feed(0, Reply({"+CESQ: 99,99,255,255,255,255,255,255,255"}));
  EXPECT_EQ(Text(0), L"rssi(NULL)  rscp(NULL)  rsrq(NULL)  rsrp(NULL)  ss_rsrq(NULL)  ss_rsrp(NULL)  ss_sinr(NULL)  ");
  for (int slot = 29; slot <= 35; ++slot) EXPECT_EQ(Text(slot), L"NULL") << slot;
  EXPECT_EQ(Number(24), 0);
  EXPECT_EQ(Number(25), 0);
  EXPECT_EQ(Text(26), L"*G *dbm");
  EXPECT_EQ(Text(27), L"*G *dbm");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RecordText(0), L"Signal Strength:ss_sinr(NULL)\r\n");
}

TEST(NetworkSignal, LevelsAndTexts) {
  const struct {
    const char* gtact;
    const char* cgreg;
    const char* cesq;
    const wchar_t* lteText;
    int lteLevel;
    const wchar_t* nrText;
    int nrLevel;
  } cases[] = {
      {"+GTACT: 2,3,6", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,51,255,255,255", L"4G -90dbm", 5, L"*G *dbm", 0},
      {"+GTACT: 2,3,6", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,50,255,255,255", L"4G -91dbm", 4, L"*G *dbm", 0},
      {"+GTACT: 2,3,6", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,39,255,255,255", L"4G -102dbm", 4, L"*G *dbm", 0},
      {"+GTACT: 2,3,6", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,38,255,255,255", L"4G -103dbm", 3, L"*G *dbm", 0},
      {"+GTACT: 2,3,6", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,22,255,255,255", L"4G -119dbm", 2, L"*G *dbm", 0},
      {"+GTACT: 2,3,6", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,21,255,255,255", L"4G -120dbm", 1, L"*G *dbm", 0},
      // rsrp 0 is not shown as a value but still lights the bar.
      {"+GTACT: 2,3,6", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,0,255,255,255", L"4G -141dbm", 1, L"*G *dbm", 0},
      {"+GTACT: 14,6,3", "+CGREG: 0,1", "+CESQ: 99,99,255,255,255,255,255,67,60", L"*G *dbm", 0, L"5G -90dbm", 5},
      {"+GTACT: 17,6,3", "+CGREG: 0,5", "+CESQ: 99,99,255,255,20,51,25,67,60", L"4G -90dbm", 5, L"5G -90dbm", 5},
      // Automatic names neither LTE nor NR; a PS state other than YES keeps both dark.
      {"+GTACT: 10,6,3", "+CGREG: 0,1", "+CESQ: 99,99,255,255,20,51,25,67,60", L"*G *dbm", 0, L"*G *dbm", 0},
      {"+GTACT: 17,6,3", "+CGREG: 0,2", "+CESQ: 99,99,255,255,20,51,25,67,60", L"*G *dbm", 0, L"*G *dbm", 0},
  };
  for (const auto& c : cases) {
    SetRatAndPs(c.gtact, c.cgreg);
    Feed(0, Reply({c.cesq}));
    SCOPED_TRACE(std::string(c.gtact) + " " + c.cgreg + " " + c.cesq);
    EXPECT_EQ(Text(26), c.lteText);
    EXPECT_EQ(Number(24), c.lteLevel);
    EXPECT_EQ(Text(27), c.nrText);
    EXPECT_EQ(Number(25), c.nrLevel);
  }
}

TEST(NetworkSignal, ValuesAndSummary) {
  SetRatAndPs("+GTACT: 17,6,3", "+CGREG: 0,1");
  Feed(0, Reply({"+CESQ: 40,0,45,30,20,51,25,67,60"}));
  const wchar_t* labels[] = {L"-71", L"-76", L"-9.5", L"-90", L"-30.5", L"-90", L"7.0"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(29 + i), labels[i]) << i;
  EXPECT_EQ(Text(0),
            L"   rssi-(-71 dBm)           rscp-(-76 dBm)        rsrq-(-9.5 dBm)        rsrp-(-"
            L"90 dBm)        ss_rsrq-(-30.5 dBm)        ss_rsrp-(-90 dBm)        ss_sinr-(7.0 dBm)     ");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RecordText(0), L"Signal Strength:   ss_sinr-(7.0 dBm)   \r\n");
}

// A field outside its range (including one too large for an int, which the
// text conversion saturates) is shown as not known and never lights a bar;
// the other fields keep their values.
TEST(NetworkSignal, FieldsOutsideTheirRangesAreNotKnown) {
  const struct {
    const char* cesq;
    int slot;  // the value label of the field that is out of range
  } cases[] = {
      {"+CESQ: 64,0,45,30,20,51,25,67,60", 29},
      {"+CESQ: -2147483649,0,45,30,20,51,25,67,60", 29},
      {"+CESQ: 40,0,97,30,20,51,25,67,60", 30},
      {"+CESQ: 40,0,45,30,35,51,25,67,60", 31},
      {"+CESQ: 40,0,45,30,-2147483649,51,25,67,60", 31},
      {"+CESQ: 40,0,45,30,20,98,25,67,60", 32},
      {"+CESQ: 40,0,45,30,20,-1,25,67,60", 32},
      {"+CESQ: 40,0,45,30,20,-2147483649,25,67,60", 32},
      {"+CESQ: 40,0,45,30,20,51,128,67,60", 33},
      {"+CESQ: 40,0,45,30,20,51,25,99999999999,60", 34},
      {"+CESQ: 40,0,45,30,20,51,25,67,-2147483649", 35},
  };
  const wchar_t* known[] = {L"-71", L"-76", L"-9.5", L"-90", L"-30.5", L"-90", L"7.0"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cesq);
    SetRatAndPs("+GTACT: 17,6,3", "+CGREG: 0,1");
    Feed(0, Reply({c.cesq}));
    for (int slot = 29; slot <= 35; ++slot)
      EXPECT_EQ(Text(slot), slot == c.slot ? L"NULL" : known[slot - 29]) << slot;
    EXPECT_NE(Text(0).find(L"(NULL)"), std::wstring::npos);
    if (c.slot == 32) {
      EXPECT_EQ(Text(26), L"*G *dbm");
      EXPECT_EQ(Number(24), 0);
    }
    if (c.slot == 34) {
      EXPECT_EQ(Text(27), L"*G *dbm");
      EXPECT_EQ(Number(25), 0);
    }
  }
}

TEST(NetworkSignal, WrongFieldCountsChangeNothing) {
  SetRatAndPs("+GTACT: 17,6,3", "+CGREG: 0,1");
  Feed(0, Reply({"+CESQ: 99,99,255,255,20,51,25,67,60"}));
  const std::wstring summary = Text(0);
  for (const char* cesq : {"+CESQ: 99,99,255,255,20,40,25,67", "+CESQ: 99,99,255,255,20,40,25,67,60,1"}) {
    Feed(0, Reply({cesq}));
    EXPECT_EQ(Text(0), summary) << cesq;
    EXPECT_EQ(Text(26), L"4G -90dbm") << cesq;
    EXPECT_EQ(Text(32), L"-90") << cesq;
  }
  Feed(0, Reply({}, "ERROR"));
  EXPECT_EQ(Text(0), summary);
}

// The highest value of each range still counts.
TEST(NetworkSignal, TheTopOfEachRangeIsKnown) {
  SetRatAndPs("+GTACT: 17,6,3", "+CGREG: 0,1");
  Feed(0, Reply({"+CESQ: 63,99,96,255,34,97,127,127,127"}));
  const wchar_t* labels[] = {L"-48", L"-25", L"-2.5", L"-44", L"20.5", L"-30", L"40.5"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(29 + i), labels[i]) << i;
  EXPECT_EQ(Text(26), L"4G -44dbm");
  EXPECT_EQ(Text(27), L"5G -30dbm");
}

}  // namespace
