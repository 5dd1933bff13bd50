// The eSIM side of the AT port: identity queries, the configuration URL with
// its unlock, and the two-step reboot.
#include <gtest/gtest.h>

#include <string>

#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"

namespace {

// Drives the AT engine directly, with no port in between: Send feeds one line and joins the text
// of every output the engine returns, so a test compares whole replies byte for byte. The engine
// works on the fixture's own state, so a test can change the card or the firmware there and see it
// in the next reply. SetUp turns the echo off first, since the expected replies hold no copy of
// the command. It also hooks the reboot request to a counter: a triggered reboot restarts nothing
// here, and a test calls PowerCycle itself.
class EsimCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Send("ATE0");
    state.requestReboot = [this] { ++reboots; };
  }
  std::string Send(const std::string& line) {
    std::string out;
    for (const auto& o : engine.Feed(line + "\r\n")) out += o.text;
    return out;
  }
  static std::string Reply(const std::string& lines) { return "\r\n" + lines + "\r\n\r\nOK\r\n"; }
  static std::string Cme(int n) { return "\r\n+CME ERROR: " + std::to_string(n) + "\r\n"; }

  sim::ModuleState state = sim::ModuleState::Default();
  sim::CommandTable table = sim::BuildAtPortCommands();
  // Members are initialised in declaration order, so this has to stay below table and state, which
  // it is built from.
  sim::AtEngine engine{table, state, "AT"};
  int reboots = 0;
};

TEST_F(EsimCommandsTest, IdentityQueriesAnswerTheCardsValues) {
  const std::string eid = "89086030202200000024000012345678";
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"ati8", Reply("\"89590.1000.00.29.20.00\"")},
      {"AT+EID?", Reply("+EID: " + eid)},
      {"at+gtesimid=1", Reply("+GTESIMID: \"" + eid + "\"")},
      {"at+gtesimid=2", Cme(50)},
      {"at+iccid?", Reply("+ICCID: 89860012345678901234")},
      {"at+gtesimiccid?", Reply("+GTESIMICCID: \"89860012345678901234\"")},
      {"AT+CCID?", Reply("+CCID: \"89860012345678901234\"")},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.reply) << c.command;

  ASSERT_EQ(Send("at+cgsn"), Reply(state.imei));
  state.firmware = "89590.1000.00.30.01.00";
  EXPECT_EQ(Send("ati8"), Reply("\"89590.1000.00.30.01.00\""));
  // An empty list leaves no enabled profile, and the two ICCID queries then differ: one fails with
  // error 10, the other succeeds with empty quotes.
  state.euicc.SetProfiles(sim::TenProfiles());
  state.euicc.SetProfiles({});
  EXPECT_EQ(Send("at+iccid?"), Cme(10));
  EXPECT_EQ(Send("at+gtesimiccid?"), Reply("+GTESIMICCID: \"\""));
}

TEST_F(EsimCommandsTest, ConfigUrlNeedsTheUnlockAndSurvivesARebootOnlySynced) {
  const std::string code = "at@sec:code_verify(3,{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0})";
  const std::string write = "at@nvm:cal_ght_mqtt.config_data.host=\"http://config.example.test/a b \"";
  const std::string query = "at@nvm:cal_ght_mqtt.config_data.host?";
  EXPECT_EQ(Send(query), Reply("\"\""));
  EXPECT_EQ(Send(write), Cme(3));  // locked
  // Only the last byte is wrong here, which gives 16; a code of two bytes is malformed and gives
  // 50. Neither unlocks the write.
  EXPECT_EQ(Send("at@sec:code_verify(3,{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1})"), Cme(16));
  EXPECT_EQ(Send("at@sec:code_verify(3,{0x12, 0x34})"), Cme(50));
  EXPECT_EQ(Send(write), Cme(3));
  EXPECT_EQ(Send(code), "\r\nOK\r\n");
  EXPECT_EQ(Send(write), "\r\nOK\r\n");
  EXPECT_EQ(Send(query), Reply("\"http://config.example.test/a b \""));

  // Not synced: lost over a reboot.
  state.configUrl.PowerCycle();
  EXPECT_EQ(Send(query), Reply("\"\""));
  EXPECT_EQ(Send(write), Cme(3));
  // The power cycle took the unlock along with the URL, so the code has to be sent again before
  // the write.
  ASSERT_EQ(Send(code), "\r\nOK\r\n");
  ASSERT_EQ(Send(write), "\r\nOK\r\n");
  EXPECT_EQ(Send("at@nvm:store_nvm_sync(cal_ght_mqtt)"), "\r\nOK\r\n");

  EXPECT_EQ(Send("at+gttrigcd"), Cme(3));  // not armed
  EXPECT_EQ(reboots, 0);
  EXPECT_EQ(Send("at+gtcd=1"), "\r\nOK\r\n");
  EXPECT_EQ(Send("at+gttrigcd"), "\r\nOK\r\n");
  EXPECT_EQ(reboots, 1);
  state.configUrl.PowerCycle();
  EXPECT_EQ(Send(query), Reply("\"http://config.example.test/a b \""));
  EXPECT_EQ(Send(write), Cme(3));  // the unlock ended with the reboot
}

}  // namespace
