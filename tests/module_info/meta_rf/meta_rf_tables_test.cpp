// The META RF page's constant tables: the error codes' texts, the band keys
// of each family and the lists the combos are filled from.
#include <gtest/gtest.h>

#include <string>

#include "module_info/meta_rf/MetaRfTables.h"

namespace {

// Pins the constant tables by sampled look-ups, row counts and one full sweep, with no page or
// module running. The look-ups show how a miss reads: a null row or an empty text for an error
// code, 0 for a band number. Keys match by exact case, so a band is found just under its own
// family's spelling. The sweep proves that the APT route lists share out the ids without gap or
// overlap.
TEST(MetaRfTables, ErrorCodesAndTheirTexts) {
  ASSERT_EQ(MetaErrorTableSize(), 24);
  EXPECT_STREQ(MetaErrorMessage(1), "General error.");
  EXPECT_STREQ(MetaErrorMessage(203), "L1 Status code != SUCCESS ");
  const MetaErrorRow* three = FindMetaError(3);
  const MetaErrorRow* six = FindMetaError(6);
  // Codes 3 and 6 are separate rows with the same texts; both are dereferenced next, so a null
  // must end the test here.
  ASSERT_TRUE(three && six);
  EXPECT_STREQ(three->message, six->message);
  EXPECT_STREQ(three->hint, six->hint);
  EXPECT_EQ(FindMetaError(8), nullptr);
  EXPECT_STREQ(MetaErrorMessage(8), "");
  for (int i = 0; i < MetaErrorTableSize(); ++i)
    for (int j = i + 1; j < MetaErrorTableSize(); ++j) EXPECT_NE(MetaErrorTable()[i].code, MetaErrorTable()[j].code);
}

TEST(MetaRfTables, BandKeysAndTheirValues) {
  EXPECT_EQ(MetaValueOr(RxBandDlRangeMap(), L"BAND 32"), L"1452000-1496000kHz");
  EXPECT_EQ(MetaValueOr(TxBandUlRangeMap(), L"BAND 25"), L"1850000-1915000kHz");
  EXPECT_EQ(MetaValueOr(TxBandRbListMap(), L"BAND 8"), L"6 RB,15 RB,25 RB,50 RB");
  // The families do not mix.
  EXPECT_EQ(RxBandNumberMap().count(L"Band 1"), 0u);
  EXPECT_EQ(g_APTProfile_LTE_BAND_INDEX_MAP_TO_BAND().count(L"BAND 1"), 0u);
  EXPECT_EQ(MetaValueOr(RxBandNumberMap(), L"BAND 1"), 1);
  EXPECT_EQ(MetaValueOr(g_APTProfile_LTE_BAND_INDEX_MAP_TO_BAND(), L"Band 1"), 1);
  EXPECT_EQ(MetaValueOr(RxBandNumberMap(), L"Band 1"), 0);
  // Band 46: two route types with one component route each; band 20 has none.
  EXPECT_EQ(MetaValueOr(RxBandRouteTypeMap(), L"46"), L"Type1,Type2");
  // The key joins "Band ", the bare number used by the route type map, and the type: 46 with Type1
  // gives "Band 46_Type1".
  EXPECT_EQ(MetaValueOr(RxCompRouteMap(), L"Band 46_Type1"), L"23");
  EXPECT_EQ(MetaValueOr(RxCompRouteMap(), L"Band 46_Type2"), L"532");
  EXPECT_EQ(MetaValueOr(RxBandRouteTypeMap(), L"20"), L"Type1");
  EXPECT_EQ(RxCompRouteMap().count(L"Band 20_Type1"), 0u);
}

TEST(MetaRfTables, RowCountsAndRouteCoverage) {
  EXPECT_EQ(RxBandRouteTypeMap().size(), 31u);
  EXPECT_EQ(RxCompRouteMap().size(), 44u);
  EXPECT_EQ(RxBandNumberMap().size(), 31u);
  EXPECT_EQ(RxBandDlRangeMap().size(), 31u);
  EXPECT_EQ(TxBandRouteMap().size(), 28u);
  EXPECT_EQ(TxBandUlRangeMap().size(), 28u);
  EXPECT_EQ(TxBandRbListMap().size(), 29u);
  EXPECT_EQ(RbBandwidthIndexMap().size(), 6u);
  EXPECT_EQ(LteAptBandBwMap().size(), 28u);
  EXPECT_EQ(NrAptBandBwMap().size(), 19u);
  EXPECT_EQ(g_APTProfile_NR_BAND_INDEX_MAP_TO_BAND().size(), 19u);
  // The APT route lists use every route id of their RAT exactly once.
  for (const auto& [map, routes] : {std::pair{&LteAptBandRouteMap(), 106}, std::pair{&NrAptBandRouteMap(), 55}}) {
    std::vector<int> seen(routes, 0);
    for (const auto& [band, list] : *map) {
      // The added comma ends the last id like the others: "0,32" becomes "0,32,", which gives 0,
      // then 32, then an empty rest that stops the loop.
      std::wstring rest = std::wstring(list.GetString()) + L",";
      for (std::size_t at; (at = rest.find(L',')) != std::wstring::npos; rest.erase(0, at + 1)) {
        const int id = std::stoi(rest.substr(0, at));
        // Must come before the id indexes seen, which holds exactly routes entries.
        ASSERT_TRUE(id >= 0 && id < routes) << id;
        ++seen[id];
      }
    }
    for (int id = 0; id < routes; ++id) EXPECT_EQ(seen[id], 1) << id;
  }
}

}  // namespace
