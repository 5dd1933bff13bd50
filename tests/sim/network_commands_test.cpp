// The network page's commands on the AT port: the default "endc" network, the
// presets, the firmware's PCC layout, and the per-command fault orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using sim_test::PtyClient;

// Talks to the simulator from two sides: orders set its network, firmware and faults, and AT
// commands on the pty show the effect. Echo goes off before each test, so a whole reply can be
// compared with the text Framed builds. A fresh simulator serves each test, but inside a test the
// orders add up, so the order of steps matters.
class NetworkCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no command goes to a port that did
    // not open.
    ASSERT_TRUE(at.ok());
    at.Command("ATE0\r\n");
  }
  // The reply to one command, echo off.
  std::string Ask(const std::string& command) { return at.Command(command + "\r"); }
  // A reply that ends without a final line within the time given: "".
  std::string AskQuiet(const std::string& command, std::chrono::milliseconds wait) {
    // Written directly because Command would wait its full three seconds for a final result that a
    // muted command does not send.
    at.Write(command + "\r");
    return at.ReadOnce(wait);
  }

  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  // Must stay below simulator, whose port path its initializer reads. Destruction runs in reverse,
  // so the port closes before the simulator goes.
  PtyClient at{simulator.port("AT").path};
};

// Framed("+CGATT: 1") gives "\r\n+CGATT: 1\r\n\r\nOK\r\n", and Framed("") just "\r\nOK\r\n".
// Several lines must come already joined by "\r\n", since one frame goes round them all.
std::string Framed(const std::string& lines, const std::string& result = "OK") {
  return (lines.empty() ? std::string() : "\r\n" + lines + "\r\n") + "\r\n" + result + "\r\n";
}

TEST_F(NetworkCommandsTest, DefaultNetwork) {
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"at+cesq", Framed("+CESQ: 99,99,255,255,20,51,25,67,60")},
      {"at+cops?", Framed("+COPS: 0,0,\"Simnet\",13")},
      {"AT+CIREG?", Framed("+CIREG: 0,1")},
      {"at+cgpaddr= 1", Framed("+CGPADDR: 1,\"10.45.12.7\",\"2409:8900:1A2B:3C4D:0000:0000:0000:0001\"")},
      {"at+cgpaddr=9", Framed("", "+CME ERROR: 50")},
      {"AT+EDMFAPP=6,4",
       Framed("+EDMFAPP: \"LTE PCC\",103,1300,216,0,100,100\r\n+EDMFAPP: \"NR PCC\",5078,627264,123,1,0,500")},
      {"at+gtcainfo?", Framed("PCC:103,0,1300,100,100,2,1,3,2\r\nSCC:2,1,5078,0,627264,500,500,4,1,4,2\r\n"
                              "SCC:1,1,101,0,100,75,255,2,1,255,255")},
      {"at+gtact?", Framed("+GTACT: 17,6,3,101,103,5041,5078")},
      {"at+creg?", Framed("+CREG: 2,1,\"5A1E\",\"08F0B21C\",7")},
      {"at+cgreg?", Framed("+CGREG: 0,1")},
      {"at+cscon?", Framed("+CSCON: 0,1")},
      {"at+gtantmipicfg=4,0,0", Framed("", "+CME ERROR: 50")},
      {"at+gtantmipicfg=0,0,2", Framed("", "+CME ERROR: 50")},
      {"AT+", Framed("", "ERROR")},
  };
  // The comparison is exact, so a stray unsolicited line or a leftover echo would fail the row
  // too.
  for (const auto& c : cases) EXPECT_EQ(Ask(c.command), c.reply) << c.command;

  const std::string cells = Ask("at+gtccinfo?");
  EXPECT_NE(cells.find("+GTCCINFO: 1,9,460,1,5A1E,1A2B3C4D5,627264,123,5078,,20,-90,-11\r\n"), std::string::npos);
  EXPECT_NE(cells.find("+GTCCINFO: 0,2,460,01,1A2B,0123ABD,10738,0,1,0,0,0,0\r\n"), std::string::npos);
  const std::string mipi = Ask("at+gtantmipicfg=1,2,1");
  // Position 2 means the line comes first in the reply, right after the opening "\r\n".
  EXPECT_EQ(mipi.find("+GTANTMIPICFG: 1,2,4,1,0x"), 2u);
  EXPECT_NE(mipi.find("+GTANTMIPICFG: 1,2,7,1,0x"), std::string::npos);
  const std::size_t line = mipi.find("+GTANTMIPICFG: 1,2,5,");
  // Stops here when the line is missing; npos + 15 would wrap round to 14 and the field count
  // below would run on unrelated text.
  ASSERT_NE(line, std::string::npos);
  // "+GTANTMIPICFG: " is 15 characters long, so the fields start after it and end before the
  // line's '\r'.
  const std::string fields = mipi.substr(line + 15, mipi.find('\r', line) - line - 15);
  // 70 commas separate 71 fields, counting from the leading 1,2,5.
  EXPECT_EQ(std::count(fields.begin(), fields.end(), ','), 70);
  EXPECT_NE(fields.find(",79,0x"), std::string::npos);
}

TEST_F(NetworkCommandsTest, PresetsAndFirmware) {
  // Each preset replaces the one before in the running simulator, with the port kept open.
  ASSERT_EQ(simulator.Order("set network none"), "ok");
  EXPECT_EQ(Ask("at+cops?"), Framed("+COPS: 0"));
  EXPECT_EQ(Ask("at+gtccinfo?"), Framed(""));
  EXPECT_EQ(Ask("at+cgcontrdp=0"), Framed(""));
  EXPECT_EQ(Ask("at+cgreg?"), Framed("+CGREG: 0,4"));
  EXPECT_EQ(Ask("AT+CGATT?"), Framed("+CGATT: 0"));
  ASSERT_EQ(simulator.Order("set network umts"), "ok");
  EXPECT_EQ(Ask("at+gtact?"), Framed("+GTACT: 1,2,6,1,8"));
  EXPECT_EQ(Ask("at+gtcainfo?"), Framed(""));
  EXPECT_EQ(Ask("at+cesq"), Framed("+CESQ: 40,0,45,30,255,255,255,255,255"));
  EXPECT_EQ(Ask("AT+CGATT?"), Framed("+CGATT: 1"));
  ASSERT_EQ(simulator.Order("set network lte"), "ok");
  EXPECT_EQ(Ask("at+gtcainfo?"), Framed("PCC:103,0,1300,100,100,2,1,3,2"));
  // The firmware order leaves the lte network in place and changes the PCC layout:
  // "1300,100,100,2" becomes "1300,100,2", one field shorter.
  ASSERT_EQ(simulator.Order("set firmware 89590.1000.00.29.15.00"), "ok");
  EXPECT_EQ(Ask("at+gtcainfo?"), Framed("PCC:103,0,1300,100,2,1,3,2"));
  EXPECT_EQ(Ask("AT+CGMR?"), Framed("+CGMR: \"89590.1000.00.29.15.00\""));
  EXPECT_EQ(simulator.Order("set network gsm"), "error network takes endc, lte, umts or none");
}

TEST_F(NetworkCommandsTest, FailAndAnswerOrders) {
  // The order names the command in upper case and the port sends it in lower case: faults match
  // regardless of case.
  ASSERT_EQ(simulator.Order("fail AT+CSCON? error"), "ok");
  EXPECT_EQ(Ask("at+cscon?"), Framed("", "ERROR"));
  // The closing * matches whatever arguments follow the equals sign, here 0,0,0.
  ASSERT_EQ(simulator.Order("fail at+gtantmipicfg=* cme 13"), "ok");
  EXPECT_EQ(Ask("AT+GTANTMIPICFG=0,0,0"), Framed("", "+CME ERROR: 13"));
  ASSERT_EQ(simulator.Order("fail at+cgpaddr= 1 mute"), "ok");
  EXPECT_EQ(AskQuiet("at+cgpaddr= 1", 300ms), "");
  // Another argument is another command, so it still answers. Finding its line at position 0 also
  // shows that no late reply to the muted command came ahead of it.
  EXPECT_EQ(Ask("at+cgpaddr= 2").find("\r\n+CGPADDR: 2,"), 0u);
  ASSERT_EQ(simulator.Order("fail at+cgpaddr= 1 off"), "ok");
  EXPECT_EQ(Ask("at+cgpaddr= 1").find("\r\n+CGPADDR: 1,"), 0u);
  // The fault was lifted above, so a second off has nothing to remove and is refused.
  EXPECT_EQ(simulator.Order("fail at+cgpaddr= 1 off"), "error no fault on at+cgpaddr= 1");
  EXPECT_EQ(simulator.Order("fail at+cops? sometimes"), "error usage: fail <command> error | cme <n> | mute | off");

  // The doubled backslash sends a literal \n in the order; the simulator turns it into a line
  // break and adds the final OK itself.
  ASSERT_EQ(simulator.Order("answer at+cops? +COPS: 0,0,\"X\",14\\n+COPS: 1"), "ok");
  EXPECT_EQ(Ask("AT+COPS?"), Framed("+COPS: 0,0,\"X\",14\r\n+COPS: 1"));
  ASSERT_EQ(simulator.Order("answer at+cops? off"), "ok");
  EXPECT_EQ(Ask("at+cops?"), Framed("+COPS: 0,0,\"Simnet\",13"));
  // The log lists muted commands too.
  const std::string log = simulator.Order("log at");
  // The tabs show the two commands as neighbouring entries, the muted one first, in the order they
  // were sent.
  EXPECT_NE(log.find("\tat+cgpaddr= 1\tat+cgpaddr= 2"), std::string::npos) << log;
}

}  // namespace
