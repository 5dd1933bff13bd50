// The GNSS receiver's model on the GNSS port: settings and certificates kept
// between commands, the fix model by start mode, and the fault orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using sim_test::PtyClient;
using Clock = std::chrono::steady_clock;

class GnssModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gnss.ok());
    gnss.Command("ATE0\r\n");
  }
  // The reply to a command, without the NMEA lines streamed around it.
  std::string Ask(const std::string& command) {
    const std::string all = gnss.Command(command + "\r\n");
    std::string reply;
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t nl = all.find("\r\n", start);
      if (nl == std::string::npos) nl = all.size();
      const std::string line = all.substr(start, nl - start);
      if (line.rfind("+ELCS: ", 0) != 0 && !line.empty()) reply += line + "|";
      start = nl + 2;
    }
    return reply;
  }
  // Waits for the next GGA line and tells whether it holds a fix.
  bool NextGgaHasFix(std::string* line = nullptr) {
    std::string pending;
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
      pending += gnss.ReadOnce(100ms);
      const std::size_t at = pending.find("+ELCS: $GPGGA,");
      if (at == std::string::npos) continue;
      const std::size_t nl = pending.find("\r\n", at);
      if (nl == std::string::npos) continue;
      const std::string gga = pending.substr(at + 7, nl - at - 7);
      if (line) *line = gga;
      // Field 6 is the fix quality.
      std::size_t field = 0, pos = 0;
      while (field < 6 && pos != std::string::npos) {
        pos = gga.find(',', pos);
        if (pos != std::string::npos) ++pos;
        ++field;
      }
      return pos != std::string::npos && gga[pos] >= '1' && gga[pos] <= '6';
    }
    ADD_FAILURE() << "no GGA line";
    return false;
  }
  // Time from a power-on after deleting the aiding data to the first fix.
  double SecondsToFix(int mode) {
    Ask("AT+GTGPSPOWER=0");
    Ask("AT+GTGPSDELAID=" + std::to_string(mode));
    Ask("AT+GTGPSPOWER=1");
    const auto start = Clock::now();
    for (int epoch = 0; epoch < 20; ++epoch)
      if (NextGgaHasFix()) return std::chrono::duration<double>(Clock::now() - start).count();
    return -1;
  }

  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  PtyClient gnss{simulator.port("GNSS").path};
};

TEST_F(GnssModelTest, SettingsRoundTripAndBadArgumentsAreRefused) {
  const std::pair<std::string, std::string> steps[] = {
      {"AT+GTGPSCFG?", "+GTGPSCFG: 0,1|+GTGPSCFG: 2,3|+GTGPSCFG: 3,0|OK|"},
      {"AT+GTGPSCFG=0,0", "OK|"},
      {"AT+GTGPSCFG=2,7", "OK|"},
      {"AT+GTGPSCFG=3,1", "OK|"},
      {"AT+GTGPSCFG?", "+GTGPSCFG: 0,0|+GTGPSCFG: 2,7|+GTGPSCFG: 3,1|OK|"},
      {"AT+GTGPSCFG=3,2", "+CME ERROR: 50|"},
      {"AT+GTGPSCFG=1,0", "+CME ERROR: 50|"},
      {"AT+GTGPSEPO=2", "OK|"},
      {"AT+GTGPSEPO?", "+GTGPSEPO: 2|OK|"},
      {"AT+GTGPSEPO=3", "+CME ERROR: 50|"},
      {"AT+GTAGPSSERV=\"supl.example.org\",7276", "OK|"},
      {"AT+GTAGPSSERV?", "+GTAGPSSERV: \"supl.example.org\",7276|OK|"},
      {"AT+GTAGPSSERV=\"\",",  "+CME ERROR: 50|"},
      {"AT+GTGPSDELAID=3", "+CME ERROR: 50|"},
      {"AT+GTGPSPOWER?", "+GTGPSPOWER: 0|OK|"},
  };
  for (const auto& [command, reply] : steps) EXPECT_EQ(Ask(command), reply) << command;
}

TEST_F(GnssModelTest, CertificatesAreKeptInNinePlaces) {
  const std::string body(2000, 'A');
  const std::pair<std::string, std::string> steps[] = {
      {"AT+GTGPSCERT?", "OK|"},
      {"AT+GTGPSCERT=1,3,8,\"TUlJQmtU\"", "OK|"},
      {"AT+GTGPSCERT=1,9,2000,\"" + body + "\"", "OK|"},
      {"AT+GTGPSCERT?", "+GTGPSCERT: 3|+GTGPSCERT: 9|OK|"},
      {"AT+GTGPSCERT=1,4,9,\"TUlJQmtU\"", "+CME ERROR: 50|"},     // length does not match
      {"AT+GTGPSCERT=1,4,8,\"TUlJ*mtU\"", "+CME ERROR: 50|"},     // not Base64
      {"AT+GTGPSCERT=1,10,8,\"TUlJQmtU\"", "+CME ERROR: 50|"},    // no such place
      {"AT+GTGPSCERT=1,5,2004,\"" + body + "AAAA\"", "+CME ERROR: 50|"},
      {"AT+GTGPSCERT=0,3", "OK|"},
      {"AT+GTGPSCERT=0,3", "+CME ERROR: 50|"},  // already free
      {"AT+GTGPSCERT?", "+GTGPSCERT: 9|OK|"},
  };
  for (const auto& [command, reply] : steps) EXPECT_EQ(Ask(command), reply) << command.substr(0, 40);
}

TEST_F(GnssModelTest, TheFirstFixComesLaterTheColderTheStart) {
  ASSERT_EQ(simulator.Order("gnss ttff 3500 2200 600"), "ok");
  const double cold = SecondsToFix(0);
  const double hot = SecondsToFix(2);
  const double warm = SecondsToFix(1);
  // Each is seen at the first epoch after its time, so within a second of it.
  EXPECT_GT(cold, 3.2);
  EXPECT_LT(cold, 5.0);
  EXPECT_GT(warm, 2.0);
  EXPECT_LT(warm, 3.6);
  EXPECT_LT(hot, 2.0);
  EXPECT_GT(cold, warm);
  EXPECT_GT(warm, hot);
}

TEST_F(GnssModelTest, FaultOrdersTakeTheFixAwayAndSpoilASentence) {
  ASSERT_EQ(simulator.Order("gnss ttff 0 0 0"), "ok");
  Ask("AT+GTGPSPOWER=1");
  EXPECT_TRUE(NextGgaHasFix());
  ASSERT_EQ(simulator.Order("gnss fix off"), "ok");
  NextGgaHasFix();  // an epoch already on its way
  EXPECT_FALSE(NextGgaHasFix());
  ASSERT_EQ(simulator.Order("gnss fix on"), "ok");
  EXPECT_TRUE(NextGgaHasFix());

  // The order lands between epochs: one of the next two GGA lines is spoiled,
  // and the one after it is sound again.
  auto checksumOk = [](const std::string& line) {
    const std::size_t star = line.rfind('*');
    if (star == std::string::npos || star + 3 != line.size()) return false;
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return line.compare(star + 1, 2, hex) == 0;
  };
  for (const char* order : {"gnss corrupt checksum", "gnss corrupt truncate"}) {
    ASSERT_EQ(simulator.Order(order), "ok");
    std::string line;
    int spoiled = 0;
    for (int i = 0; i < 3; ++i) {
      NextGgaHasFix(&line);
      if (!checksumOk(line)) {
        ++spoiled;
        if (std::string(order).find("truncate") != std::string::npos) {
          EXPECT_EQ(line.find('*'), std::string::npos) << line;
        }
      }
    }
    EXPECT_EQ(spoiled, 1) << order;
  }
  EXPECT_EQ(simulator.Order("gnss corrupt everything"), "error usage: gnss ttff <cold> <warm> <hot> | gnss fix on|off | gnss corrupt checksum|truncate");
}

}  // namespace
