// Band, bandwidth, MIMO and preferred-RAT codes turned into texts.
#include <gtest/gtest.h>

#include "module_info/BandNames.h"
#include "module_info/NetworkCodeTables.h"

namespace {

// Checks the pure conversions from module codes to display texts. Band codes are sorted by range,
// bandwidth codes are looked up as exact texts, and number parsing clamps instead of overflowing.
TEST(NetworkCodeTables, BandNames) {
  // The range sets what is subtracted: 103 - 100 gives B3, 578 - 500 and 5078 - 5000 both give
  // N78, and 1 to 99 stay as they are. Gaps such as 400 and trailing text such as 10-1 give NULL.
  const struct {
    const wchar_t* code;
    const wchar_t* name;
  } cases[] = {{L"103", L"B3"},  {L"100", L"B0"},  {L"399", L"B299"}, {L"578", L"N78"},  {L"5078", L"N78"},
               {L"1", L"1"},     {L"99", L"99"},   {L"0", L"NULL"},   {L"400", L"NULL"}, {L"600", L"NULL"},
               {L"4999", L"NULL"}, {L"6000", L"NULL"}, {L"abc", L"NULL"}, {L"", L"NULL"},  {L"-1", L"NULL"},
               {L"10-1", L"NULL"}, {L" 103", L"B3"}, {L"5999", L"N999"}, {L"99999999999", L"NULL"}};
  for (const auto& c : cases) EXPECT_EQ(BandCodeToName(c.code), c.name) << "code '" << CStringA(c.code).GetString() << "'";
}

TEST(NetworkCodeTables, BandwidthAndMimo) {
  EXPECT_EQ(LookupBandwidthText(L"100"), L"20 MHz");
  EXPECT_EQ(LookupBandwidthText(L"255"), L"N/A");
  EXPECT_EQ(LookupBandwidthText(L"500"), L"100 MHz");
  EXPECT_EQ(LookupBandwidthText(L""), L"N/A");
  EXPECT_EQ(LookupBandwidthText(L"7"), L"NULL");
  // A leading space defeats this lookup, although band codes accept one.
  EXPECT_EQ(LookupBandwidthText(L" 100"), L"NULL");

  EXPECT_EQ(NormalizeMimoLayers(L" 2 "), L"2");
  for (const wchar_t* bad : {L"255", L"1255", L"0", L"5", L""}) EXPECT_EQ(NormalizeMimoLayers(bad), L"N/A");
}

TEST(NetworkCodeTables, PreferredRatDefaults) {
  CStringW first = L"x", second = L"y";
  DefaultPreferredRats(L"16", first, second);
  EXPECT_EQ(first, L"6");
  EXPECT_EQ(second, L"2");
  DefaultPreferredRats(L"3", first, second);
  EXPECT_EQ(first, L"6");
  EXPECT_EQ(second, L"2");
  DefaultPreferredRats(L"1", first, second);
  EXPECT_EQ(first + second, L"26");
}

TEST(NetworkCodeTables, TextToIntSaturates) {
  EXPECT_EQ(TextToInt(L" 42abc"), 42);
  EXPECT_EQ(TextToInt(L"abc"), 0);
  EXPECT_EQ(TextToInt(L"99999999999"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(TextToInt(L"-99999999999"), -2147483647 - 1);
  EXPECT_EQ(TextToInt("1.5"), 1);
}

}  // namespace
