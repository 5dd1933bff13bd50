// The AT interpreter on its own: how bytes become command lines, echo, and
// the replies of the port tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"

namespace {

using sim::AtEngine;

// Everything the engine sends back for the input, echo and replies in order.
std::string Exchange(AtEngine& engine, const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& p : pieces)
    for (const auto& o : engine.Feed(p)) out += o.text;
  return out;
}

class AtEngineTest : public ::testing::Test {
 protected:
  sim::ModuleState state = sim::ModuleState::Default();
  sim::CommandTable at = sim::BuildAtPortCommands();
  sim::CommandTable gnss = sim::BuildGnssPortCommands();
};

TEST_F(AtEngineTest, GathersLinesHoweverTheBytesArrive) {
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::string expected;  // with echo off
  } cases[] = {
      {"CR LF in one write", {"AT\r\n"}, "\r\nOK\r\n"},
      {"byte by byte", {"A", "T", "\r", "\n"}, "\r\nOK\r\n"},
      {"two commands in one write", {"AT\r\nAT+FOO\r\n"}, "\r\nOK\r\n\r\nERROR\r\n"},
      {"CR alone ends the line", {"AT\rAT\r"}, "\r\nOK\r\n\r\nOK\r\n"},
      {"bare LF ends a line with text", {"at+gtgpspower=0\n", "AT\r\n"}, "\r\nOK\r\n\r\nOK\r\n"},
      {"blank and empty lines get no answer", {"\r\n\r\n  \r\n"}, ""},
      {"a line split across writes", {"AT+CG", "MM?\r\n"}, "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n"},
      {"name case is ignored", {"at+cgmm?\r\n"}, "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n"},
      {"surrounding blanks are ignored", {"  AT  \r"}, "\r\nOK\r\n"},
  };
  for (const auto& c : cases) {
    AtEngine engine(at, state, "AT");
    engine.Feed("ATE0\r");
    EXPECT_EQ(Exchange(engine, c.input), c.expected) << c.what;
  }
}

TEST_F(AtEngineTest, EchoesUntilAte0AndAgainAfterAte1) {
  AtEngine engine(at, state, "AT");
  EXPECT_EQ(Exchange(engine, {"AT\r\n"}), "AT\r\r\nOK\r\n");
  EXPECT_EQ(Exchange(engine, {"ATE0\r\n"}), "ATE0\r\r\nOK\r\n");  // the line that turns echo off is still echoed
  EXPECT_EQ(Exchange(engine, {"AT\r\n"}), "\r\nOK\r\n");
  EXPECT_EQ(Exchange(engine, {"ATE1\r\n"}), "\r\nOK\r\n");
  EXPECT_EQ(Exchange(engine, {"AT+FOO\r\n"}), "AT+FOO\r\r\nERROR\r\n");

  // Echo belongs to one port's session, not to the module.
  AtEngine other(gnss, state, "GNSS");
  EXPECT_EQ(Exchange(other, {"AT\r"}), "AT\r\r\nOK\r\n");
}

TEST_F(AtEngineTest, OverlongLineIsDiscardedAndAnsweredError) {
  AtEngine engine(at, state, "AT");
  engine.Feed("ATE0\r");
  const std::string longLine = "AT+CGMI?" + std::string(AtEngine::kMaxLineLength, 'x') + "\r";
  EXPECT_EQ(Exchange(engine, {longLine}), "\r\nERROR\r\n");
  EXPECT_EQ(Exchange(engine, {"AT\r"}), "\r\nOK\r\n");  // nothing of it is left over
}

TEST_F(AtEngineTest, GnssPowerIsModuleStateSharedByThePorts) {
  AtEngine atPort(at, state, "AT");
  AtEngine gnssPort(gnss, state, "GNSS");
  atPort.Feed("ATE0\r");
  gnssPort.Feed("ATE0\r");

  struct Case {
    AtEngine* port;
    const char* command;
    std::string reply;
  } cases[] = {
      {&gnssPort, "AT+GTGPSPOWER?\r", "\r\n+GTGPSPOWER: 0\r\n\r\nOK\r\n"},
      {&atPort, "AT+GTGPSPOWER=1\r", "\r\nOK\r\n"},
      {&gnssPort, "AT+GTGPSPOWER?\r", "\r\n+GTGPSPOWER: 1\r\n\r\nOK\r\n"},
      {&gnssPort, "AT+GTGPSPOWER=2\r", "\r\n+CME ERROR: 50\r\n"},
      {&gnssPort, "AT+GTGPSPOWER=\r", "\r\n+CME ERROR: 50\r\n"},
      {&atPort, "AT+GTGPSPOWER?\r", "\r\n+GTGPSPOWER: 1\r\n\r\nOK\r\n"},
      // The GNSS port has no identity commands.
      {&gnssPort, "AT+CGMI?\r", "\r\nERROR\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Exchange(*c.port, {c.command}), c.reply) << c.command;
  EXPECT_TRUE(state.gnssPower);
}

TEST_F(AtEngineTest, IdentityCommandsRejectFormsTheyDoNotHave) {
  AtEngine engine(at, state, "AT");
  engine.Feed("ATE0\r");
  for (const char* c : {"AT+CGMI=1\r", "AT+CFSN\r", "AT+GTPCIOTEN\r", "AT+GTDEVMODE=1\r", "ATI9?\r", "ATE0=1\r"})
    EXPECT_EQ(Exchange(engine, {c}), "\r\nERROR\r\n") << c;
  // The standard plain forms give the bare value.
  EXPECT_EQ(Exchange(engine, {"AT+CGSN\r"}), "\r\n" + state.imei + "\r\n\r\nOK\r\n");
}

TEST(ModuleState, DefaultImeiHasAValidLuhnDigit) {
  // A published example IMEI and its check digit.
  EXPECT_EQ(sim::LuhnCheckDigit("49015420323751"), '8');
  const std::string imei = sim::ModuleState::Default().imei;
  ASSERT_EQ(imei.size(), 15u);
  EXPECT_EQ(imei.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(sim::LuhnCheckDigit(imei.substr(0, 14)), imei[14]);
}

}  // namespace
