// The thermal and function commands on the AT port: settings read back after
// a set, the range and form checks, the sensors under hold, pinning and
// absence, the throttling driven by low thresholds, the carriers by preset,
// the RAT mode and band setting, and the adapter's statistics files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using sim_test::PtyClient;

// Starts a whole simulator for each test and reaches it by two routes: AT commands through a
// client on the AT port, and orders that pin sensors, move the thermal clock, switch the network
// or set traffic. A test mostly creates a condition by order and reads its effect at the port or
// in a file. Settings add up within a test, so later expectations depend on earlier steps, but
// each test has its own host root and simulator.
class ThermalCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps gtest from running the test body, so a port that did not open
    // shows up once and not as a row of wrong replies.
    ASSERT_TRUE(at.ok());
    at.Command("ATE0\r\n");
  }
  std::string Ask(const std::string& command) { return at.Command(command + "\r"); }

  // The order of these three matters: the simulator starts inside the host root, and the client
  // needs the port path of the running simulator. Destruction runs the other way, so the root goes
  // last.
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  PtyClient at{simulator.port("AT").path};
};

std::string Framed(const std::string& lines, const std::string& result = "OK") {
  // Without information lines their whole block is left out, so an empty first argument gives just
  // the framed result.
  return (lines.empty() ? std::string() : "\r\n" + lines + "\r\n") + "\r\n" + result + "\r\n";
}

const std::string kOk = Framed("");
// Code 50 is for numbers that are out of range or too few, plain ERROR for text that cannot be
// read as the command's form: a strategy value of 5 gets the first, the letter a the second.
const std::string kCme = Framed("", "+CME ERROR: 50");
const std::string kError = Framed("", "ERROR");

// The rows share one simulator and run in order. In a zone write the value after the zone is a bit
// set with a high and a low threshold for each bit: 5 has two bits and takes four numbers, so
// three are refused. In a sensor write it is a count: 3,2,1,22 puts two sensors, 1 and 22, into
// zone 3.
TEST_F(ThermalCommandsTest, SettingsAreCheckedStoredAndReadBack) {
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"AT+GTTHMLEN?", Framed("+GTTHMLEN: 1")},
      {"at+gtthermal=0", kOk},
      {"AT+GTTHERMAL?", Framed("+GTTHERMAL: 0")},
      {"AT+GTTHERMAL=2", kCme},
      {"AT+GTTHMLTIMER=999", kCme},
      {"AT+GTTHMLTIMER=1000;+CFUN=0", kError},
      {"AT+GTTHMLTIMER=2500", kOk},
      {"AT+GTTHMLTIMER?", Framed("+GTTHMLTIMER: 2500")},
      {"AT+GTTHMLSTRATEGY=4,8,8,1,1,3,3,1,4", kOk},
      {"AT+GTTHMLSTRATEGY=4,8,8,1,1,3,3,1,5", kCme},
      {"AT+GTTHMLSTRATEGY=9,0,0,0,0,0,0,0,0", kCme},
      {"AT+GTTHMLSTRATEGY=4,a,0,0,0,0,0,0,0", kError},
      {"AT+GTSHUTDOWNTEMP=2,99000", kOk},
      {"AT+GTSHUTDOWNTEMP=6,99000", kCme},
      {"AT+GTSHUTDOWNTEMP=2,150001", kCme},
      {"AT+GTZONERDTHD=1", Framed("+GTZONERDTHD: 1,0")},
      {"AT+GTZONEWRTHD=2,5,90000,80000,70000,60000", kOk},
      {"AT+GTZONERDTHD=2", Framed("+GTZONERDTHD: 2,5,90000,80000,70000,60000")},
      {"AT+GTZONEWRTHD=2,5,90000,80000,70000", kCme},
      {"AT+GTZONEWRTHD=2,1,60000,70000", kCme},  // low above high
      {"AT+GTZONEWRTHD=2,0", kCme},
      {"AT+GTZONEWRTHD=2,1,9x,1", kError},
      {"AT+GTSENSORZONE=3,2,1,22", kOk},
      {"AT+GTSENSORZONE=3,2,1", kCme},
      {"AT+GTSENSORZONE=3,1,23", kCme},
      {"AT+GTSENSORZONE=1,", kError},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.command), c.reply) << c.command;

  const std::string strategies = Ask("AT+GTTHMLSTRATEGY?");
  // The refused writes for strategy 4 came after the accepted one, so finding its values here also
  // shows that a refusal changes nothing.
  EXPECT_NE(strategies.find("+GTTHMLSTRATEGY: 4,8,8,1,1,3,3,1,4\r\n"), std::string::npos) << strategies;
  EXPECT_NE(Ask("AT+GTSHUTDOWNTEMP?").find("+GTSHUTDOWNTEMP: 2,99000\r\n"), std::string::npos);
  // Sensors 1 and 22 left their zones for zone 3, whose others went.
  const std::string zones = Ask("AT+GTSENSORZONE?");
  EXPECT_NE(zones.find("+GTSENSORZONE: 3,2,1,22\r\n"), std::string::npos) << zones;
  // A sensor belongs to one zone at a time. This text would be found if 22 still ended the line
  // just before zone 5.
  EXPECT_EQ(zones.find(",22\r\n+GTSENSORZONE: 5"), std::string::npos) << zones;
  // A count of 0 empties the zone, which then has no line at all; a threshold write with 0 is
  // refused instead.
  EXPECT_EQ(Ask("AT+GTSENSORZONE=3,0"), kOk);
  EXPECT_EQ(Ask("AT+GTSENSORZONE?").find("+GTSENSORZONE: 3,"), std::string::npos);
}

TEST_F(ThermalCommandsTest, SensorsHoldPinAbsenceAndThrottling) {
  ASSERT_EQ(simulator.Order("thermal hold on"), "ok");
  const std::string a = Ask("at+gtsenrdtemp=0");
  EXPECT_EQ(a, Ask("at+gtsenrdtemp=0"));  // frozen: no drift, no jitter
  EXPECT_NE(a.find("+GTSENRDTEMP: 23,"), std::string::npos);
  ASSERT_EQ(simulator.Order("sensor 5 45500"), "ok");
  ASSERT_EQ(simulator.Order("sensor 6 absent"), "ok");
  const std::string b = Ask("at+gtsenrdtemp=0");
  EXPECT_NE(b.find("+GTSENRDTEMP: 5,45500\r\n"), std::string::npos) << b;
  // An absent sensor keeps its line and reads -1, so the list does not get shorter.
  EXPECT_NE(b.find("+GTSENRDTEMP: 6,-1\r\n"), std::string::npos) << b;
  EXPECT_EQ(simulator.Order("sensor 24 1"), "error usage: sensor <1-23> <milli-degrees>|absent|free");

  EXPECT_EQ(Ask("at+ethermal?"), Framed("+ETHERMAL: 0,103,21,0,0,100\r\n+ETHERMAL: 1,5078,19,1,0,100"));
  // Sensor 1 is in zone 1; a low threshold there throttles by one level a check.
  ASSERT_EQ(simulator.Order("sensor 1 60000"), "ok");
  // The highs come first, then the lows: 40000 and 50000 going up, 30000 and 46000 coming down.
  // Sensor 1 at 60000 is above both highs, so level 2 can be reached.
  ASSERT_EQ(Ask("AT+GTZONEWRTHD=1,3,40000,50000,30000,46000"), kOk);
  ASSERT_EQ(Ask("AT+GTTHMLTIMER=1000"), kOk);
  ASSERT_EQ(simulator.Order("thermal advance 3"), "ok");
  // Each level takes 3 off the power and 15 off the last value: at level 2, 21 - 6 = 15 and 100 -
  // 30 = 70.
  EXPECT_EQ(Ask("at+ethermal?"), Framed("+ETHERMAL: 0,103,15,0,2,70\r\n+ETHERMAL: 1,5078,13,1,2,70"));
  ASSERT_EQ(simulator.Order("sensor 1 20000"), "ok");  // zone 1 (sensor 5 at 45.5) below the upper low
  ASSERT_EQ(simulator.Order("thermal advance 1"), "ok");
  // Sensor 5 at 45500 is under the low of 46000 but over that of 30000, so the level drops from 2
  // to 1 and the power rises to 18.
  EXPECT_EQ(Ask("at+ethermal?"), Framed("+ETHERMAL: 0,103,18,0,1,85\r\n+ETHERMAL: 1,5078,16,1,1,85"));
  ASSERT_EQ(Ask("AT+GTTHERMAL=0"), kOk);  // throttling off: full power
  EXPECT_NE(Ask("at+ethermal?").find("+ETHERMAL: 0,103,21,"), std::string::npos);
  ASSERT_EQ(simulator.Order("set network none"), "ok");
  // Both lines are sent even without a carrier; an unused one is marked by 255 and -127.
  EXPECT_EQ(Ask("at+ethermal?"), Framed("+ETHERMAL: 255,0,-127,0,0,0\r\n+ETHERMAL: 255,0,-127,0,0,0"));
  ASSERT_EQ(simulator.Order("set network umts"), "ok");
  EXPECT_EQ(Ask("at+ethermal?"), Framed("+ETHERMAL: 0,1,22,0,0,100\r\n+ETHERMAL: 255,0,-127,0,0,0"));
}

TEST_F(ThermalCommandsTest, TemperaturesRiseWithTrafficAndTime) {
  auto reading = [this](int n) {
    const std::string r = Ask("at+gtsenrdtemp=0");
    // The comma ends the sensor number, so that a search for 1 does not stop at 10.
    const std::string key = "+GTSENRDTEMP: " + std::to_string(n) + ",";
    const std::size_t p = r.find(key);
    return p == std::string::npos ? -1 : std::stoi(r.substr(p + key.size()));
  };
  const int before = reading(10);
  ASSERT_EQ(simulator.Order("thermal advance 120"), "ok");
  // Readings are in thousandths of a degree, so the rise must be more than 5 degrees. The sensors
  // are not held here, unlike in the test above.
  EXPECT_GT(reading(10), before + 5000);
}

TEST_F(ThermalCommandsTest, RatModeBandsAndFunctionItems) {
  EXPECT_EQ(Ask("at+gtact=?"),
            Framed("+GTACT: (1,2,4,10,14,16-17,20),(2,3,6),(2,3,6),(),(1,2,4,5,8),(101-103,105,107,108,120,128),(),"
                   "(),(5001,5003,5028,5041,5077-5079)"));
  EXPECT_EQ(Ask("at+gtact?"), Framed("+GTACT: 17,6,3,101,103,5041,5078"));
  EXPECT_EQ(Ask("AT+GTACT=20,6,3,1,101,103,541,5078,5258,104"), kOk);
  // 541 comes back as 5041. 5258 and 104 are not in the supported list and are dropped without an
  // error.
  EXPECT_EQ(Ask("at+gtact?"), Framed("+GTACT: 20,6,3,1,101,103,5041,5078"));
  EXPECT_EQ(Ask("at+gtact=14,3,2"), kOk);  // bands stay
  EXPECT_EQ(Ask("at+gtact?"), Framed("+GTACT: 14,3,2,1,101,103,5041,5078"));
  EXPECT_EQ(Ask("at+gtact=20,6,3,"), kError);
  EXPECT_EQ(Ask("at+gtact=20,6,3,B1"), kError);
  // Mode 9 and preference 4 are well-formed numbers outside the lists above, hence code 50; the
  // trailing comma and B1 fail as text.
  EXPECT_EQ(Ask("at+gtact=9,6,3"), kCme);
  EXPECT_EQ(Ask("at+gtact=20,4,3"), kCme);
  ASSERT_EQ(simulator.Order("set network lte"), "ok");
  EXPECT_EQ(Ask("at+gtact?"), Framed("+GTACT: 2,,,101,103,107"));

  // With ESBP, 7 reads an item and 5 writes it, so the N78 item reads 1, is written, and then
  // reads 0.
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"AT+ESBP=7,\"SBP_HPUE\"", Framed("+ESBP: 1")},
      {"AT+ESBP=7,\"SBP_MODEM_DISABLE_HPUE_FOR_N78\"", Framed("+ESBP: 1")},
      {"AT+ESBP=5,\"SBP_MODEM_DISABLE_HPUE_FOR_N78\",0", kOk},
      {"AT+ESBP=7,\"SBP_MODEM_DISABLE_HPUE_FOR_N78\"", Framed("+ESBP: 0")},
      {"AT+ESBP=7,\"SBP_NOTHING\"", kCme},
      {"AT+BODYSAREN=1", kOk},
      {"AT+BODYSAREN=2", kCme},
      {"AT+BODYSARMODE=1", kOk},
      {"AT+GTTASMODE=2", kOk},
      {"AT+GTTASMODE?", Framed("+GTTASMODE: 2")},
      {"AT+GTSAR3DBFB?", Framed("+GTSAR3DBFB: 1")},
      {"AT+gtbootstrapconfig?",
       Framed("+GTBOOTSTRAPCONFIG: 1\r\nData.host: coaps://bootstrap.simnet.test:5684\r\nData.lifetime: 86400")},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.command), c.reply) << c.command;
  ASSERT_EQ(simulator.Order("set bootstrap_host"), "ok");  // empty: no host line
  EXPECT_EQ(Ask("AT+gtbootstrapconfig?"), Framed("+GTBOOTSTRAPCONFIG: 1\r\nData.lifetime: 86400"));
  ASSERT_EQ(simulator.Order("set sar3dbfb 2"), "ok");
  EXPECT_EQ(Ask("AT+GTSAR3DBFB?"), Framed("+GTSAR3DBFB: 2"));
}

TEST_F(ThermalCommandsTest, AdapterStatisticsFollowTheOrders) {
  const std::filesystem::path folder = simulator.hostRoot() / "sim" / "adapter-statistics";
  auto count = [&folder](const char* name) {
    std::ifstream in(folder / name);
    // Stays 0 if the file cannot be opened. The type must be wider than 32 bits for the totals
    // below.
    unsigned long long v = 0;
    in >> v;
    return v;
  };
  // 296 below 2 to the power of 32, so the traffic that follows carries the counter past the
  // 32-bit limit.
  ASSERT_EQ(simulator.Order("traffic total 4294967000 1000"), "ok");
  EXPECT_EQ(count("rx_bytes"), 4294967000ULL);
  EXPECT_EQ(count("tx_bytes"), 1000ULL);
  ASSERT_EQ(simulator.Order("traffic rate 1000 10"), "ok");
  ASSERT_EQ(simulator.Order("thermal advance 2"), "ok");
  // Two seconds at 1000 bytes/s: 4294967000 + 2000 = 4294969000. It is a lower bound, which leaves
  // room for traffic counted between the orders.
  EXPECT_GE(count("rx_bytes"), 4294969000ULL);
  EXPECT_GE(count("tx_bytes"), 1020ULL);
  EXPECT_EQ(simulator.Order("traffic rate -1 0"), "error rates take 0 to 2000000000 bytes/s");
}

}  // namespace
