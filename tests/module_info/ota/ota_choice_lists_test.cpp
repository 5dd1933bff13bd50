// The forced-TX panel's choice lists on real combos, so that each builder's
// first-item selection runs the next handler nested inside it.
#include "ota_page_support.h"

namespace {

using namespace ota_test;

// Picks items by their text in the forced-TX combos and compares the refilled lists with exact
// expectations. Control runs from the RAT to the band, and from there to the antenna, channel,
// bandwidth and resource-block lists, so every test starts with Choose. Numbers spells an integer
// range as item texts with both ends included, and counts down when the first bound is the larger:
// Numbers(6, 0) gives "6" to "0".
std::vector<std::wstring> Numbers(int from, int to) {
  std::vector<std::wstring> out;
  for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i) out.push_back(std::to_wstring(i));
  return out;
}

class OtaChoiceListsTest : public OtaPageTest {
 protected:
  // The band combo starts without items in the skin, so the RAT has to be selected before a band
  // text can be found.
  void Choose(const wchar_t* rat, const wchar_t* band) {
    SelectText(L"1_10_ForceTxPower_RAT_CB", rat);
    SelectText(L"1_10_ForceTxPower_Band_CB", band);
  }
};

TEST_F(OtaChoiceListsTest, NrResourceBlocksFollowBandwidthSpacingAndWaveform) {
  Choose(L"NR-RAN", L"N 78");
  EXPECT_EQ(Items(L"1_10_ForceTxPower_ANT_CB"), (std::vector<std::wstring>{L"M", L"M1", L"M2", L"D/G"}));
  EXPECT_EQ(Items(L"1_10_ForceTxPower_Channel_CB"), std::vector<std::wstring>{L"N_78_35500"});
  EXPECT_EQ(Find(L"1_10_ForceTxPower_Channel_LB")->GetText().str(), L"Frequency (KHz)");
  SelectText(L"1_10_RB_BW_CB", L"20MHz");
  SelectText(L"1_10_MCS_RAT_CB", L"DFT-QPSK");
  // The first-RB list is not continuous here: after 99 it jumps straight to 104, so it has 101
  // entries.
  std::vector<std::wstring> first = Numbers(0, 99);
  first.push_back(L"104");
  EXPECT_EQ(Items(L"1_10_1stRB_RAT_CB"), first);
  EXPECT_EQ(Items(L"1_10_RB_RAT_CB"), Numbers(100, 0));
  // The RB list runs downwards, so index 0 stands for the largest allocation, 100.
  EXPECT_EQ(Find<DuiLib::CComboUI>(L"1_10_RB_RAT_CB")->GetCurSel(), 0);

  SelectText(L"1_10_RB_BW_CB", L"10MHz");
  SelectText(L"1_10_MCS_RAT_CB", L"DFT-BPSK");
  first = Numbers(0, 49);
  first.push_back(L"50");
  EXPECT_EQ(Items(L"1_10_1stRB_RAT_CB"), first);

  // The first-RB and RB selections rebuild nothing.
  const std::vector<std::wstring> rb = Items(L"1_10_RB_RAT_CB");
  // Both picks move off the first item, so a handler that refilled either list would be exposed by
  // the two comparisons that follow.
  Select(L"1_10_1stRB_RAT_CB", 3);
  Select(L"1_10_RB_RAT_CB", 2);
  EXPECT_EQ(Items(L"1_10_1stRB_RAT_CB"), first);
  EXPECT_EQ(Items(L"1_10_RB_RAT_CB"), rb);
}

TEST_F(OtaChoiceListsTest, SixtyKilohertzCases) {
  Choose(L"NR-RAN", L"N 1");
  SelectText(L"1_10_SCS_ANT_CB", L"60KHz");
  EXPECT_EQ(Items(L"1_10_RB_BW_CB"), (std::vector<std::wstring>{L"10MHz", L"15MHz", L"20MHz"}));
  Choose(L"NR-RAN", L"N 5");
  const std::vector<std::wstring> bandwidths = Items(L"1_10_RB_BW_CB");
  SelectText(L"1_10_SCS_ANT_CB", L"60KHz");  // no row for N5 at 60 kHz
  EXPECT_EQ(Items(L"1_10_RB_BW_CB"), bandwidths);
  // Going to 10MHz first makes sure that 5MHz is then reached by a real change of selection.
  SelectText(L"1_10_RB_BW_CB", L"10MHz");
  SelectText(L"1_10_RB_BW_CB", L"5MHz");
  EXPECT_TRUE(Items(L"1_10_1stRB_RAT_CB").empty());
  // With no first RB to offer, the RB list still holds a single "0".
  EXPECT_EQ(Items(L"1_10_RB_RAT_CB"), std::vector<std::wstring>{L"0"});
}

TEST_F(OtaChoiceListsTest, LteAndUmtsLists) {
  Choose(L"LTE", L"BAND 3");
  EXPECT_EQ(Items(L"1_10_RB_BW_CB").front(), L"1.4MHz");
  // The band leaves the first bandwidth, 1.4MHz, selected: 6 blocks, hence seven entries from 0 to
  // 6.
  EXPECT_EQ(Items(L"1_10_1stRB_RAT_CB"), Numbers(0, 6));
  EXPECT_EQ(Items(L"1_10_RB_RAT_CB"), Numbers(6, 0));
  EXPECT_FALSE(Find(L"1_10_SCS_ANT_CB")->IsVisible());
  SelectText(L"1_10_RB_BW_CB", L"20MHz");
  EXPECT_EQ(Items(L"1_10_1stRB_RAT_CB").size(), 101u);
  EXPECT_EQ(Items(L"1_10_RB_RAT_CB").size(), 101u);
  EXPECT_EQ(Items(L"1_10_ForceTxPower_ANT_CB"), (std::vector<std::wstring>{L"M", L"M2"}));

  Choose(L"UMTS", L"BAND 1");
  EXPECT_EQ(Items(L"1_10_RB_BW_CB"), std::vector<std::wstring>{L"5MHz"});
  EXPECT_EQ(Items(L"1_10_1stRB_RAT_CB"), std::vector<std::wstring>{L"0"});
  EXPECT_FALSE(Find(L"1_10_1stRB_RAT_CB")->IsVisible());
  EXPECT_FALSE(Find(L"1_10_RB_RAT_CB")->IsVisible());
  EXPECT_EQ(Find(L"1_10_ForceTxPower_Channel_LB")->GetText().str(), L"Channel");

  // A new RAT keeps the antenna items until a band is chosen.
  SelectText(L"1_10_ForceTxPower_RAT_CB", L"NR-RAN");
  EXPECT_EQ(Items(L"1_10_ForceTxPower_ANT_CB"), (std::vector<std::wstring>{L"M", L"M2"}));
  // The channel list, unlike the antenna list, is emptied and disabled at once, so no channel of
  // the previous RAT can be picked.
  EXPECT_TRUE(Items(L"1_10_ForceTxPower_Channel_CB").empty());
  EXPECT_FALSE(Find(L"1_10_ForceTxPower_Channel_CB")->IsEnabled());
}

}  // namespace
