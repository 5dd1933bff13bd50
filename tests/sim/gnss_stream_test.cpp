// The GNSS port's NMEA stream: off until AT+GTGPSPOWER=1 (from either port),
// then one epoch a second of "+ELCS: $..." lines with valid checksums, and
// nothing more once powered off.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using sim_test::PtyClient;
using Clock = std::chrono::steady_clock;

bool ChecksumOk(const std::string& sentence) {
  const std::size_t star = sentence.rfind('*');
  if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 != sentence.size()) return false;
  unsigned sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return sentence.compare(star + 1, 2, hex) == 0;
}

class GnssStreamTest : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  PtyClient at{simulator.port("AT").path};
  PtyClient gnss{simulator.port("GNSS").path};
};

TEST_F(GnssStreamTest, StreamsOneValidEpochASecondWhilePowered) {
  ASSERT_TRUE(at.ok() && gnss.ok());
  at.Command("ATE0\r\n");
  ASSERT_EQ(at.Command("AT+GTGPSPOWER=1\r\n"), "\r\nOK\r\n");

  // Gather three epochs' GGA lines with the time each arrived.
  std::string pending;
  std::vector<std::string> ggaTimes;
  std::vector<Clock::time_point> ggaArrivals;
  std::vector<std::string> lines;
  const auto deadline = Clock::now() + 4500ms;
  while (ggaTimes.size() < 3 && Clock::now() < deadline) {
    pending += gnss.ReadOnce(100ms);
    std::size_t nl;
    while ((nl = pending.find("\r\n")) != std::string::npos) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 2);
      lines.push_back(line);
      if (line.rfind("+ELCS: $GPGGA,", 0) == 0) {
        ggaTimes.push_back(line.substr(14, 10));
        ggaArrivals.push_back(Clock::now());
      }
    }
  }
  ASSERT_EQ(ggaTimes.size(), 3u);
  for (const auto& line : lines) {
    ASSERT_EQ(line.rfind("+ELCS: $", 0), 0u) << line;
    EXPECT_TRUE(ChecksumOk(line.substr(7))) << line;
  }
  for (std::size_t i = 1; i < ggaTimes.size(); ++i) {
    EXPECT_NE(ggaTimes[i], ggaTimes[i - 1]) << "time must advance";
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(ggaArrivals[i] - ggaArrivals[i - 1]);
    EXPECT_GT(gap.count(), 600);
    EXPECT_LT(gap.count(), 1400);
  }

  // Powered off from the GNSS port itself: after the reply nothing more comes
  // (an epoch is due every second, so 1.2 s of quiet shows the stream is off).
  gnss.Write("AT+GTGPSPOWER=0\r\n");
  EXPECT_NE(gnss.ReadUntil("AT+GTGPSPOWER=0\r\r\nOK\r\n", 2s).find("\r\nOK\r\n"), std::string::npos);
  EXPECT_EQ(gnss.ReadFor(1200ms), "");
}

}  // namespace
