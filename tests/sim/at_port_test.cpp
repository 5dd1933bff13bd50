// The AT port of a running simulator, driven through its pty: echo, the
// identity replies the workbench parses, unknown commands, and state changed
// by the "set" order.
#include <gtest/gtest.h>

#include <string>

#include "pty_client.h"
#include "sim/module_state.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using sim_test::PtyClient;

class AtPortTest : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  PtyClient at{simulator.port("AT").path};
  const sim::ModuleState state = sim::ModuleState::Default();
};

TEST_F(AtPortTest, EchoesCommandsUntilAte0) {
  ASSERT_TRUE(at.ok());
  EXPECT_EQ(at.Command("AT\r\n"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(at.Command("ATE0\r\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(at.Command("ATE1\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT\r\n"), "AT\r\r\nOK\r\n");
}

TEST_F(AtPortTest, AnswersTheIdentityQueriesInTheirReplyShapes) {
  ASSERT_TRUE(at.ok());
  at.Command("ATE0\r\n");
  struct Case {
    const char* command;
    std::string reply;
  } cases[] = {
      // Quoted values: the workbench takes the first quoted value.
      {"AT+CGMI?", "\r\n+CGMI: \"Quvenda\"\r\n\r\nOK\r\n"},
      {"AT+CGMM?", "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n"},
      {"AT+CGMR?", "\r\n+CGMR: \"" + state.firmware + "\"\r\n\r\nOK\r\n"},
      {"AT+CGSN?", "\r\n+CGSN: \"" + state.imei + "\"\r\n\r\nOK\r\n"},
      {"AT+CFSN?", "\r\n+CFSN: \"" + state.serial + "\"\r\n\r\nOK\r\n"},
      {"AT+GTCUSTDATAVER?", "\r\n+GTCUSTDATAVER: \"" + state.custDataVersion + "\"\r\n\r\nOK\r\n"},
      // The variant code starts after the blank and the quote: "5001".
      {"AT+GTCFGELEMVER?", "\r\n+GTCFGELEMVER: \"5001.1000.00.08\"\r\n\r\nOK\r\n"},
      // The hardware version is the line before OK, its quotes removed.
      {"ATI9", "\r\n\"V1.00\"\r\n\r\nOK\r\n"},
      // A number after the colon; the service mode is the first comma field.
      {"AT+GTPCIOTEN?", "\r\n+GTPCIOTEN: 1\r\n\r\nOK\r\n"},
      {"AT+GTDEVMODE?", "\r\n+GTDEVMODE: 1,0\r\n\r\nOK\r\n"},
      {"AT+GTGPSPOWER?", "\r\n+GTGPSPOWER: 0\r\n\r\nOK\r\n"},
      {"AT+NOSUCH?", "\r\nERROR\r\n"},
      {"HELLO", "\r\nERROR\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(at.Command(std::string(c.command) + "\r\n"), c.reply) << c.command;
}

TEST_F(AtPortTest, SetOrderChangesWhatTheModuleAnswers) {
  ASSERT_TRUE(at.ok());
  at.Command("ATE0\r\n");
  EXPECT_EQ(simulator.Order("set imei 490154203237518"), "ok");
  EXPECT_EQ(simulator.Order("set cfgelemver 5045.2000.01"), "ok");
  EXPECT_EQ(simulator.Order("set manufacturer Quvenda Wireless"), "ok");
  EXPECT_EQ(simulator.Order("set iot_service 2"), "ok");
  EXPECT_EQ(at.Command("AT+CGSN?\r\n"), "\r\n+CGSN: \"490154203237518\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT+GTCFGELEMVER?\r\n"), "\r\n+GTCFGELEMVER: \"5045.2000.01\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT+CGMI?\r\n"), "\r\n+CGMI: \"Quvenda Wireless\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT+GTPCIOTEN?\r\n"), "\r\n+GTPCIOTEN: 2\r\n\r\nOK\r\n");
}

TEST_F(AtPortTest, GnssPortEchoesAndAnswersOnlyItsOwnCommands) {
  PtyClient gnss(simulator.port("GNSS").path);
  ASSERT_TRUE(gnss.ok());
  EXPECT_EQ(gnss.Command("AT+GTGPSPOWER?\r\n"), "AT+GTGPSPOWER?\r\r\n+GTGPSPOWER: 0\r\n\r\nOK\r\n");
  EXPECT_EQ(gnss.Command("ATE0\r\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(gnss.Command("AT+CGMI?\r\n"), "\r\nERROR\r\n");
  // Echo is per port: the AT port still echoes.
  EXPECT_EQ(at.Command("AT\r\n"), "AT\r\r\nOK\r\n");
}

}  // namespace
