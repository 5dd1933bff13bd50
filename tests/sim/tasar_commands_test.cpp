// The TA-SAR commands on the AT port: the default state and tables, the
// switches' ranges, the profile that the table commands work on, the row
// rules of a table write, clearing, and the control values set by order.
#include <gtest/gtest.h>

#include <string>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using sim_test::PtyClient;

class TaSarCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(at.ok());
    at.Command("ATE0\r\n");
  }
  std::string Ask(const std::string& command) { return at.Command(command + "\r"); }

  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  PtyClient at{simulator.port("AT").path};
};

std::string Framed(const std::string& lines, const std::string& result = "OK") {
  return (lines.empty() ? std::string() : "\r\n" + lines + "\r\n") + "\r\n" + result + "\r\n";
}

const std::string kDefaultTable =
    "+GTTASCFG: 0,\"0x1\",5,160,152\r\n"
    "+GTTASCFG: 1,\"0x1\",5,100,96\r\n"
    "+GTTASCFG: 1,\"0x10000000000\",15,80,84,88,92\r\n"
    "+GTTASCFG: 2,\"0x20000000000000000000\",5,176,168\r\n"
    "+GTTASCFG: 3,\"0x4\",5,120,112,\"0x20000000000000000000\",5,104,96";

TEST_F(TaSarCommandsTest, DefaultStateAndSwitches) {
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"AT+GTTASEN?", Framed("+GTTASEN: 2")},
      {"AT+GTTASRULE?", Framed("+GTTASRULE: 0")},
      {"AT+GTTASON?", Framed("+GTTASON: 1")},
      {"AT+GTTASMODE?", Framed("+GTTASMODE: 1")},
      {"AT+GTTASPROFILE?", Framed("+GTTASPROFILE: 0")},
      {"AT+GTTASTRIGIDX?", Framed("+GTTASTRIGIDX: 0")},
      {"AT+GTTASVER?", Framed("+GTTASVER: \"V1.0.3\"")},
      {"AT+GTTASCTRL?", Framed("+GTTASCTRL: 16,48,20,100")},
      {"AT+GTTASCFG?", Framed(kDefaultTable)},
      {"AT+GTTASEN=3", Framed("")},
      {"AT+GTTASEN?", Framed("+GTTASEN: 3")},
      {"AT+GTTASEN=4", Framed("", "+CME ERROR: 50")},
      {"AT+GTTASPLMNEN=0", Framed("")},
      {"AT+GTTASON=3", Framed("", "+CME ERROR: 50")},
      {"AT+GTTASTRIGIDX=119", Framed("")},
      {"AT+GTTASTRIGIDX?", Framed("+GTTASTRIGIDX: 119")},
      {"AT+GTTASTRIGIDX=120", Framed("", "+CME ERROR: 50")},
      {"AT+BODYSAREN=0", Framed("")},
      {"AT+GTTASVER=\"V2.OK\"", Framed("")},
      {"AT+GTTASVER?", Framed("+GTTASVER: \"V2.OK\"")},
      {"AT+GTTASPROFILE=130", Framed("", "+CME ERROR: 50")},
      {"AT+GTTASPROFILE=2,6", Framed("")},
      {"AT+GTTASCFG?", Framed("")},
      {"AT+GTTASPROFILE=1", Framed("")},
      {"AT+GTTASCFG?", Framed(kDefaultTable)},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.command), c.reply) << c.command;
}

TEST_F(TaSarCommandsTest, RowsAreCheckedThenReplaceOrAppend) {
  const char* refused[] = {
      "AT+GTTASCFG=4,\"0x1\",5,1,2",                 // no such RAT
      "AT+GTTASCFG=1,\"0x3\",5,1,2",                 // not a power of two
      "AT+GTTASCFG=1,\"0X1\",5,1,2",                 // upper-case X
      "AT+GTTASCFG=0,\"0x4\",5,1,2",                 // WCDMA has no band 3
      "AT+GTTASCFG=1,\"0x1\",7,1,2,3",               // antenna mask 7
      "AT+GTTASCFG=1,\"0x1\",15,1,2,3",              // three values for four antennas
      "AT+GTTASCFG=1,\"0x1\",5,1,2,3",               // one value too many
      "AT+GTTASCFG=1,\"0x1\",5,1,256",               // out of range
      "AT+GTTASCFG=1,\"0x1\",5,1,x",                 // not a number
      "AT+GTTASCFG=3,\"0x4\",5,1,2",                 // EN-DC without band 2
      "AT+GTTASCFG=3,\"0x4\",5,1,2,\"0x1000\",5,1,2",  // band 2 must be NR (13 is LTE only)
  };
  for (const char* c : refused) EXPECT_EQ(Ask(c), Framed("", "+CME ERROR: 50")) << c;
  EXPECT_EQ(Ask("AT+GTTASPROFILE=5"), Framed(""));
  EXPECT_EQ(Ask("AT+GTTASCFG=1,\"0x1\",5,-128,255"), Framed(""));
  EXPECT_EQ(Ask("AT+GTTASCFG=3,\"0x4\",15,1,2,3,4,\"0x20000000000000000000\",5,5,6"), Framed(""));
  EXPECT_EQ(Ask("AT+GTTASCFG=1,\"0x1\",15,9,8,7,6"), Framed(""));  // same RAT and band: replaced
  EXPECT_EQ(Ask("AT+GTTASCFG?"),
            Framed("+GTTASCFG: 1,\"0x1\",15,9,8,7,6\r\n"
                   "+GTTASCFG: 3,\"0x4\",15,1,2,3,4,\"0x20000000000000000000\",5,5,6"));
  EXPECT_EQ(Ask("AT+GTTASCLEAR=5"), Framed(""));
  EXPECT_EQ(Ask("AT+GTTASCFG?"), Framed(""));
  EXPECT_EQ(Ask("AT+GTTASPROFILE=0"), Framed(""));
  EXPECT_EQ(Ask("AT+GTTASCLEAR"), Framed(""));
  EXPECT_EQ(Ask("AT+GTTASCFG?"), Framed(""));
}

TEST_F(TaSarCommandsTest, ControlValuesBySetOrder) {
  EXPECT_EQ(simulator.Order("set tasar_ctrl 10,60,30,200"), "ok");
  EXPECT_EQ(Ask("AT+GTTASCTRL?"), Framed("+GTTASCTRL: 10,60,30,200"));
  EXPECT_NE(simulator.Order("set tasar_ctrl 1,2,3"), "ok");
  EXPECT_EQ(Ask("AT+GTTASCTRL?"), Framed("+GTTASCTRL: 10,60,30,200"));
}

}  // namespace
