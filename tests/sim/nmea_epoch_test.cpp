// The GNSS receiver's sentences, checked by the rules an NMEA reader applies:
// framing and checksum, field layout of GGA, RMC, GSA (with the system
// identifier) and GSV sequences, time and date, and a steady position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sim/nmea_epoch.h"
#include "sim/nmea_sentence.h"

namespace {

// Splits a checked sentence into its fields (field 0 is the address).
std::vector<std::string> Fields(const std::string& sentence) {
  std::vector<std::string> out;
  const std::string body = sentence.substr(1, sentence.size() - 4);
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = body.find(',', start);
    out.push_back(body.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// '$', body, '*', two upper-case hex digits: the XOR of the body.
::testing::AssertionResult WellFramed(const std::string& s) {
  if (s.size() < 5 || s[0] != '$' || s[s.size() - 3] != '*') return ::testing::AssertionFailure() << "framing: " << s;
  unsigned sum = 0;
  for (std::size_t i = 1; i < s.size() - 3; ++i) sum ^= static_cast<unsigned char>(s[i]);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  if (s.compare(s.size() - 2, 2, hex) != 0) return ::testing::AssertionFailure() << "checksum " << hex << ": " << s;
  if (s.find_first_of("\r\n$", 1) != std::string::npos) return ::testing::AssertionFailure() << "stray bytes: " << s;
  return ::testing::AssertionSuccess();
}

double Degrees(const std::string& value, const std::string& hemisphere) {
  const double v = std::stod(value);
  const double d = std::trunc(std::floor(v) / 100);
  return (d + (v - 100 * d) / 60) * (hemisphere == "N" || hemisphere == "E" ? 1 : -1);
}

TEST(NmeaSentence, ChecksumIsUpperCaseXorOfTheBody) {
  // A well-known GGA example and its checksum.
  EXPECT_EQ(sim::NmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
            "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
  EXPECT_EQ(sim::NmeaChecksum(""), "00");
  EXPECT_EQ(sim::NmeaChecksum("\xFA"), "FA");
}

TEST(NmeaEpoch, EverySentenceIsValidAndLaidOutForTheReader) {
  sim::NmeaEpochBuilder builder(42);
  const std::time_t t = 1735689599;  // 2024-12-31 23:59:59 UTC
  const auto epoch = builder.Build(t);

  std::map<std::string, int> count;
  std::map<std::string, std::vector<std::vector<std::string>>> gsv;  // by talker
  for (const auto& s : epoch) {
    ASSERT_TRUE(WellFramed(s));
    const auto f = Fields(s);
    const std::string type = f[0].substr(2);
    ++count[type];
    if (f[0] == "GPGGA") {
      ASSERT_GE(f.size(), 10u);
      EXPECT_EQ(f[1], "235959.000");
      EXPECT_EQ(f[6], "1");  // GPS fix
      EXPECT_EQ(std::stoi(f[7]), builder.satellitesUsed());
      EXPECT_GT(std::stod(f[8]), 0.0);
    } else if (f[0] == "GPRMC") {
      ASSERT_EQ(f.size(), 13u) << "RMC needs its mode indicator: " << s;
      EXPECT_EQ(f[1], "235959.000");
      EXPECT_EQ(f[2], "A");
      EXPECT_EQ(f[9], "311224");
      EXPECT_EQ(f[12], "A");
    } else if (type == "GSA") {
      ASSERT_EQ(f.size(), 19u) << s;
      EXPECT_TRUE(f[18] == "1" || f[18] == "2" || f[18] == "4") << s;
      EXPECT_FALSE(f[3].empty()) << "no satellite used: " << s;
      EXPECT_GT(std::stod(f[15]), 0.0);
    } else if (type == "GSV") {
      gsv[f[0].substr(0, 2)].push_back(f);
    } else {
      ADD_FAILURE() << "unexpected sentence " << s;
    }
  }
  EXPECT_EQ(count["GGA"], 1);
  EXPECT_EQ(count["RMC"], 1);
  EXPECT_EQ(count["GSA"], 3);

  // GPS and two further constellations, each a complete GSV sequence of
  // several messages whose groups add up to the satellites in view.
  ASSERT_EQ(gsv.size(), 3u);
  for (const char* talker : {"GP", "GL", "BD"}) {
    const auto& seq = gsv[talker];
    ASSERT_GE(seq.size(), 2u) << talker;
    const int inView = std::stoi(seq[0][3]);
    int groups = 0;
    for (std::size_t m = 0; m < seq.size(); ++m) {
      EXPECT_EQ(std::stoi(seq[m][1]), static_cast<int>(seq.size())) << talker;
      EXPECT_EQ(std::stoi(seq[m][2]), static_cast<int>(m + 1)) << talker;
      EXPECT_EQ(std::stoi(seq[m][3]), inView) << talker;
      ASSERT_EQ((seq[m].size() - 4) % 4, 0u) << talker;
      const int here = static_cast<int>(seq[m].size() - 4) / 4;
      EXPECT_TRUE(here == 4 || m + 1 == seq.size()) << talker << " message " << m + 1 << " is short";
      groups += here;
    }
    EXPECT_EQ(groups, inView) << talker;
  }
}

TEST(NmeaEpoch, TimeAdvancesAndThePositionHoldsStill) {
  sim::NmeaEpochBuilder builder(7);
  const std::time_t t0 = 1735689599;  // the next second starts a new day and year
  double lat0 = 0, lon0 = 0;
  bool moved = false;
  for (int k = 0; k < 5; ++k) {
    const auto epoch = builder.Build(t0 + k);
    const auto gga = Fields(epoch.at(0));
    const auto rmc = Fields(epoch.at(1));
    ASSERT_EQ(gga[0], "GPGGA");
    ASSERT_EQ(rmc[0], "GPRMC");
    EXPECT_EQ(gga[1], rmc[1]);
    if (k == 1) {
      EXPECT_EQ(gga[1], "000000.000");
      EXPECT_EQ(rmc[9], "010125");
    }
    const double lat = Degrees(gga[2], gga[3]), lon = Degrees(gga[4], gga[5]);
    if (k == 0) {
      lat0 = lat;
      lon0 = lon;
      EXPECT_NEAR(lat, 48.137, 0.01);
      EXPECT_NEAR(lon, 11.576, 0.01);
      continue;
    }
    // Under a metre from the first fix: 1e-5 degree is about a metre.
    EXPECT_NEAR(lat, lat0, 1e-5);
    EXPECT_NEAR(lon, lon0, 1.5e-5);
    moved = moved || lat != lat0 || lon != lon0;
  }
  EXPECT_TRUE(moved) << "the fix should jitter a little";
}

}  // namespace
