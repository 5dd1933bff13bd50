// The continuous RX and push TX start records made from the page's texts,
// byte by byte, and the inputs refused before any library call.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "metacore/meta_frame.h"
#include "module_info/meta_rf/MetaRfRequests.h"

namespace {

using metacore::GetU16;
using metacore::GetU32;

// The full text is compared, so it must match the program's message to the letter. The downlink
// bounds are in kHz and are themselves refused.
const CStringW kRangeBand1Dl =
    L"The input channel or frequency value is not in the 2110000-2170000kHz range,and the boundary value is "
    L"invalid, please refer to the 3GPP protocol to re-enter!";

// Gives inputs that are accepted as they stand, with 2140000 inside the range of BAND 1, so that a
// test changes only the value it is about. The initializers must stay in the order of the struct's
// fields.
ContinuousRxInputs Rx(const wchar_t* bandwidth, const wchar_t* cal, const wchar_t* frequency = L"2140000") {
  return {L"HPM", bandwidth, L"BAND 1", L"512", cal, frequency};
}

// Fills in a complete TDD request around the three values that vary. A test that needs another
// field changed edits the returned struct.
PushTxInputs Tx(const wchar_t* band, const wchar_t* frequency, const wchar_t* power) {
  PushTxInputs in;
  in.band = band;
  in.frequency = frequency;
  in.power = power;
  in.route = L"52";
  in.duplex = L"TDD";
  in.tddConfig = L"2";
  in.tddSubframe = L"7";
  in.pcell = L"503";
  in.bandwidth = L"100 RB";
  in.vrbStart = L"3";
  in.vrbLength = L"97";
  in.modulationIndex = 2;
  in.nsIndex = 38;
  return in;
}

TEST(ContinuousRxRecord, FieldsAndTheThreeCalTypeLayouts) {
  struct Case {
    const wchar_t* bandwidth;
    const wchar_t* cal;
    std::uint32_t bandwidthKhz;
    std::uint8_t single;
    std::uint32_t path;
    // Expected bytes 24 to 35 of the record. Elements not listed are zero, so the two Partial-On
    // cases also require eight zero bytes after the four given.
    std::array<std::uint8_t, 12> fixed;
  };
  const Case cases[] = {
      {L"1.4M", L"Partial-On Path0", 1400, 1, 0, {0x83, 0x07, 0x83, 0x07}},
      {L"15M", L"Partial-On Path1", 15000, 1, 1, {0x83, 0x07, 0x83, 0x07}},
      {L"20M", L"Simultaneously", 20000, 0, 3, {16, 16, 16, 16, 0x83, 0x07, 0x83, 0x07, 0x83, 0x07, 0x83, 0x07}},
      {L"3M", L"Other", 3000, 1, 3, {}},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 40> r;
    // The buffer starts out dirty, so a byte that the builder leaves unwritten shows up as 0xEE
    // where zero is expected.
    r.fill(0xEE);
    ASSERT_TRUE(BuildContinuousRxRequest(Rx(c.bandwidth, c.cal), r).ok) << c.cal;
    EXPECT_EQ(GetU32(r.data()), 0u);
    EXPECT_EQ(GetU32(r.data() + 4), 0u);  // HPM
    EXPECT_EQ(GetU32(r.data() + 8), c.bandwidthKhz) << c.bandwidth;
    EXPECT_EQ(GetU16(r.data() + 12), 1);
    EXPECT_EQ(GetU16(r.data() + 14), 512);
    // Only "Simultaneously" clears this byte. An unlisted text such as "Other" keeps it at 1 but
    // shares path value 3 and leaves the fixed bytes zero.
    EXPECT_EQ(r[16], c.single) << c.cal;
    EXPECT_EQ(r[17] | r[18] | r[19], 0);
    EXPECT_EQ(GetU32(r.data() + 20), c.path) << c.cal;
    std::array<std::uint8_t, 12> fixed;
    std::copy(r.begin() + 24, r.begin() + 36, fixed.begin());
    EXPECT_EQ(fixed, c.fixed) << c.cal;
    EXPECT_EQ(GetU32(r.data() + 36), 2140000u);
  }
  std::array<std::uint8_t, 40> r{};
  ContinuousRxInputs lpm = Rx(L"5M", L"Partial-On Path0");
  lpm.powerMode = L"LPM";
  ASSERT_TRUE(BuildContinuousRxRequest(lpm, r).ok);
  EXPECT_EQ(GetU32(r.data() + 4), 1u);
}

TEST(ContinuousRxRecord, RefusedInputs) {
  struct Case {
    ContinuousRxInputs in;
    CStringW message;
  };
  // One empty text is enough for refusal, and it gives a different message from a frequency out of
  // range.
  ContinuousRxInputs empty = Rx(L"5M", L"Simultaneously");
  empty.compRoute = L"";
  // Both bounds are refused, as is a value above them. Text that is not a number and digits too
  // long for an integer end in the same range message and need no message of their own.
  const Case cases[] = {
      {Rx(L"5M", L"Simultaneously", L"2110000"), kRangeBand1Dl},
      {Rx(L"5M", L"Simultaneously", L"2170000"), kRangeBand1Dl},
      {Rx(L"5M", L"Simultaneously", L"2200000"), kRangeBand1Dl},
      {Rx(L"5M", L"Simultaneously", L"abc"), kRangeBand1Dl},
      {Rx(L"5M", L"Simultaneously", L"99999999999999999999"), kRangeBand1Dl},
      {empty, L"Please select all parameters!"},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 40> r{};
    const MetaRequestCheck check = BuildContinuousRxRequest(c.in, r);
    EXPECT_FALSE(check.ok) << c.in.frequency.str();
    EXPECT_EQ(check.message, c.message) << c.in.frequency.str();
  }
  // Strictly inside the bounds passes; BAND 32 likewise.
  std::array<std::uint8_t, 40> r{};
  EXPECT_TRUE(BuildContinuousRxRequest(Rx(L"5M", L"Simultaneously", L"2110001"), r).ok);
  EXPECT_TRUE(BuildContinuousRxRequest(Rx(L"5M", L"Simultaneously", L"2169999"), r).ok);
  ContinuousRxInputs band32 = Rx(L"5M", L"Simultaneously", L"1452000");
  band32.band = L"BAND 32";
  // 1452000 is the lower bound of BAND 32 and is refused like those of BAND 1, while 1495999 below
  // passes.
  EXPECT_FALSE(BuildContinuousRxRequest(band32, r).ok);
  band32.frequency = L"1495999";
  EXPECT_TRUE(BuildContinuousRxRequest(band32, r).ok);
}

TEST(PushTxRecord, FieldsByteByByte) {
  std::array<std::uint8_t, 84> r;
  // The expected record is zero except where set below, so with this fill the builder must also
  // clear the unused bytes up to the 84th.
  r.fill(0xEE);
  ASSERT_TRUE(BuildPushTxRequest(Tx(L"BAND 1", L"1950000kHz", L"23"), r).ok);
  std::array<std::uint8_t, 84> expected{};
  expected[0] = 1;
  expected[4] = 1;
  expected[6] = 1;     // band
  expected[8] = 2;     // TDD configuration
  expected[9] = 7;     // special subframe
  // The "kHz" suffix is accepted, and the field counts in steps of 100 kHz: 1950000 / 100 = 19500
  // = 0x4C2C, low byte first.
  expected[10] = 0x2C;  // 19500
  expected[11] = 0x4C;
  // 503 = 0x01F7, low byte first.
  expected[12] = 0xF7;  // PCell 503
  expected[13] = 0x01;
  expected[14] = 5;  // 100 RB
  expected[15] = 3;
  expected[16] = 97;
  expected[17] = 2;     // 64QAM
  // Power is stored in steps of 1/256, so 5888 = 0x1700 gives 0x00 and then 0x17.
  expected[18] = 0x00;  // 23 x 256 = 5888
  expected[19] = 0x17;
  expected[20] = 38;  // NS 39
  expected[22] = 1;
  expected[24] = 52;
  EXPECT_EQ(r, expected);
}

TEST(PushTxRecord, PowerDuplexFrequencyAndEmptyTexts) {
  // Each raw value is the power times 256, fractions and negative values included: 23.5 x 256 =
  // 6016 and -10 x 256 = -2560.
  for (const auto& [power, raw] : {std::pair{L"23", 5888}, std::pair{L"-10", -2560}, std::pair{L"23.5", 6016}}) {
    std::array<std::uint8_t, 84> r{};
    ASSERT_TRUE(BuildPushTxRequest(Tx(L"BAND 1", L"1950000", power), r).ok);
    // The field is read back as unsigned, so the cast to a signed 16-bit type is needed for the
    // negative case to compare equal.
    EXPECT_EQ(static_cast<std::int16_t>(GetU16(r.data() + 18)), raw) << power;
  }
  // FDD leaves the TDD fields 0 whatever the TDD combos show.
  PushTxInputs fdd = Tx(L"BAND 1", L"1950000", L"0");
  fdd.duplex = L"FDD";
  std::array<std::uint8_t, 84> r{};
  ASSERT_TRUE(BuildPushTxRequest(fdd, r).ok);
  // Byte 7 is 1 for FDD and 0 for TDD. The inputs still carry TDD configuration 2 and subframe 7,
  // which must not reach bytes 8 and 9.
  EXPECT_EQ(r[7], 1);
  EXPECT_EQ(r[8] | r[9], 0);
  // Any other duplex text, an empty one too, is TDD.
  PushTxInputs none = Tx(L"BAND 1", L"1950000", L"0");
  none.duplex = L"";
  ASSERT_TRUE(BuildPushTxRequest(none, r).ok);
  EXPECT_EQ(r[7], 0);
  EXPECT_EQ(r[8], 2);
  EXPECT_EQ(r[9], 7);
  // Empty bandwidth and VRB texts do not stop the start: their fields are 0.
  PushTxInputs blank = Tx(L"BAND 1", L"1950000", L"0");
  blank.bandwidth = blank.vrbStart = blank.vrbLength = L"";
  ASSERT_TRUE(BuildPushTxRequest(blank, r).ok);
  EXPECT_EQ(r[14] | r[15] | r[16], 0);
  // Above 3276.7 MHz the frequency field holds the low 16 bits.
  ASSERT_TRUE(BuildPushTxRequest(Tx(L"BAND 42", L"3500000", L"23.5"), r).ok);
  // 3500000 / 100 = 35000 is more than a signed 16-bit value can hold, so the field has to be read
  // as unsigned.
  EXPECT_EQ(GetU16(r.data() + 10), 35000);
  EXPECT_EQ(r[6], 42);
}

TEST(PushTxRecord, RefusedInputs) {
  // This message belongs to the power value; a bad frequency gives the range message and an empty
  // route the one about selecting all parameters.
  const CStringW input = L"Please correct the input data for parameter.";
  const CStringW range1 =
      L"The input channel or frequency value is not in the 1920000-1980000kHz range,and the boundary value is "
      L"invalid, please refer to the 3GPP protocol to re-enter!";
  struct Case {
    PushTxInputs in;
    CStringW message;
  };
  PushTxInputs noRoute = Tx(L"BAND 1", L"1950000", L"1");
  noRoute.route = L"";
  // The scaled power must fit a signed 16-bit field. -128.1 x 256 is about -32794, just below the
  // minimum of -32768, and 1e308 overflows a double once it is multiplied. "nan" and "inf" must be
  // refused too, as neither has an integer value to store.
  const Case cases[] = {
      {Tx(L"BAND 1", L"1920000", L"1"), range1},
      {Tx(L"BAND 1", L"1980000", L"1"), range1},
      {Tx(L"BAND 1", L"abc", L"1"), range1},
      {Tx(L"BAND 1", L"1950000", L"128"), input},    // 32768 does not fit
      {Tx(L"BAND 1", L"1950000", L"-128.1"), input},
      {Tx(L"BAND 1", L"1950000", L"nan"), input},
      {Tx(L"BAND 1", L"1950000", L"inf"), input},
      {Tx(L"BAND 1", L"1950000", L"1e308"), input},
      {noRoute, L"Please select all parameters!"},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 84> r{};
    const MetaRequestCheck check = BuildPushTxRequest(c.in, r);
    EXPECT_FALSE(check.ok) << c.in.frequency.str() << " " << c.in.power.str();
    EXPECT_EQ(check.message, c.message) << c.in.frequency.str() << " " << c.in.power.str();
  }
  std::array<std::uint8_t, 84> r{};
  EXPECT_TRUE(BuildPushTxRequest(Tx(L"BAND 1", L"1950000", L"-128"), r).ok);  // -32768 fits
  // The upper bound of BAND 25 is 1915000 and is refused itself, so 1914999 is the highest whole
  // kHz value that passes.
  EXPECT_TRUE(BuildPushTxRequest(Tx(L"BAND 25", L"1914999", L"1"), r).ok);
  EXPECT_FALSE(BuildPushTxRequest(Tx(L"BAND 25", L"1915000", L"1"), r).ok);
}

}  // namespace
