// The RF test side and the antenna tuner of the AT port: the tables the
// pages read, the writes read back, the CFUN and test-state rules of forced
// TX and the test mode, the NR antenna states, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"
#include "sim/state_settings.h"

namespace {

// Checks the replies of an AT engine that runs inside the test process. A command goes through
// Send into the engine, which works on the same state object the fixture holds, so a test can also
// read a field directly or change a value without the port. gtest builds a new fixture for each
// test: writes last to the end of a test but not into the next. Within a test the order of the
// commands therefore matters, above all for CFUN and EFUN, which decide what the transmit commands
// may do.
class RfCommandsTest : public ::testing::Test {
 protected:
  // With the echo off a reply holds no copy of the command, so it can be compared whole.
  void SetUp() override { Send("ATE0"); }
  std::string Send(const std::string& line) {
    std::string out;
    for (const auto& o : engine.Feed(line + "\r")) out += o.text;
    return out;
  }
  // Line breaks between several information lines must already be in the argument; only the outer
  // frame and the final OK are added.
  static std::string Reply(const std::string& lines) { return "\r\n" + lines + "\r\n\r\nOK\r\n"; }

  sim::ModuleState state = sim::ModuleState::Default();
  sim::CommandTable table = sim::BuildAtPortCommands();
  // Must stay below state and table: members are built in the order of declaration, and the engine
  // is built from both.
  sim::AtEngine engine{table, state, "AT"};
};

const std::string kOk = "\r\nOK\r\n";
// Code 50 answers a wrong parameter, code 3 a command that the present state forbids. The tests
// rely on the difference to tell which check refused.
const std::string kBad = "\r\n+CME ERROR: 50\r\n";
const std::string kNotAllowed = "\r\n+CME ERROR: 3\r\n";

// The rows share one state and run in order. The forced TX rows show that ranges are checked
// before the functionality: with CFUN still 1, a power of 24 gets code 50, while the same command
// with 20 gets code 3 in the forced TX test.
TEST_F(RfCommandsTest, CommandsAnswerAsThePagesSendThem) {
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"AT+EMCFC=10,1,1,1,100050,\"0\",,", Reply("+EMCFC: 10,1,1,1,2,\"C0\"")},
      {"AT+EMCFC=10,1,1,1,100048,\"24\",,", Reply("+EMCFC: 10,1,1,1,2,\"D0\"")},  // LTE band 41
      {"AT+EMCFC=10,1,1,1,100048,\"2\",,", Reply("+EMCFC: 10,1,1,1,2,\"B8\"")},
      {"AT+EMCFC=10,1,1,1,100049,\"17\",,", Reply("+EMCFC: 10,1,1,1,2,\"D0\"")},  // N78
      {"AT+EMCFC=10,1,1,1,100050,\"5\",,", kBad},
      {"AT+EMCFC=10,1,1,1,100048,\"31\",,", kBad},
      {"AT+EMCFC=10,1,1,1,100049", kBad},
      {"AT+GTRXPATHEN?", Reply("+GTRXPATHEN: 3,15")},
      {"AT+GTRXPATHEN=1, 8", kBad},
      {"AT+GTRXPATHEN=3, 7", kBad},
      {"at+gtlhor=1,0,\"0f\"", kOk},
      {"at+gtlhor=1,0,\"7f\"", kBad},
      {"AT+GTTXPWR=4,3,233", kBad},
      {"AT+GTTXPWR=1,1,201", kBad},
      {"AT+GTTXPWR=4,78,184", kBad},
      {"AT+GTTXRTPO?", Reply("+GTTXRTPO: 0")},
      {"AT+GTTXRTPO=1,4,3,17475,24,0", kBad},
      {"AT+GTTXRTPO=1,4,3,17475,23,1", kBad},
      {"AT+ETXANT = 1,2,5,0,0", kBad},
      {"AT+EGMC = 1,\"NrForceTxRx\",1,2,1", kOk},
      {"AT+EWMPOLICY=0", kOk},
      {"AT+ECSRA=2,1,0,1,1,0", kOk},
      {"AT+ERAT=6,4", kOk},
      {"AT+GTNRANTSTATE=0,17", Reply("+GTNRANTSTATE: 17,2")},
      {"AT+GTNRANTSTATE=0,13", kBad},
      {"AT+GTNRANTSTATE=1,17,77,3,1", kBad},
      {"AT+GTANTCTRLMODE?", Reply("+GTANTCTRLMODE: 0")},
      {"AT+GTANTTUNEMODE?", Reply("+GTANTTUNEMODE: 1")},
      {"AT+GTANTPROFILE?", Reply("+GTANTPROFILE: 0")},
      {"AT+GTANTGPOCFG?", Reply("+GTANTGPOCFG: 0,0,0,0")},
      {"AT+GTANTTUNERCFG?", Reply("+GTANTTUNERCFG: 2,1,1")},
      {"AT+GTANTMIPICFG?", Reply("+GTANTMIPICFG: 1,0x1C")},
      {"AT+GTANTPROFILE=8", kBad},
      {"AT+GTANTGPOCFG=0,1,2,0", kBad},
      {"AT+GTANTMIPICFG=1", kBad},
      {"AT+GTANTTUNINGEN=1", kOk},
      {"AT+", "\r\nERROR\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.reply) << c.command;
}

TEST_F(RfCommandsTest, TheMaximumPowerTableShowsTheWrites) {
  const std::string before = Send("AT+EFMAXPWR?");
  // The second list runs parallel to the band list, so 192 belongs to band 1. In the row for 7 the
  // value 200 is the 18th, and so is band 78.
  EXPECT_NE(before.find("+EFMAXPWR: 1,(1,2,4,5,8),(192,0,0,0,0)\r\n"), std::string::npos) << before;
  EXPECT_NE(before.find("+EFMAXPWR: 4,(1,2,3,4,5,7,8,12,13,14,17,18,19,20,25,26,28,29,30,32,34,38,39,40,41,42,43,46,"
                        "48,66,71),(0,0,176,"),
            std::string::npos);
  EXPECT_NE(before.find("+EFMAXPWR: 7,(1,2,3,5,7,8,20,25,28,30,38,40,41,48,66,71,77,78,79),(0,0,0,0,0,0,0,0,0,0,0,0,"
                        "0,0,0,0,0,200,0)"),
            std::string::npos);
  EXPECT_EQ(Send("AT+GTTXPWR=4,3,184"), kOk);
  EXPECT_EQ(Send("AT+EFMAXPWR=7,1,78,0,0"), kOk);
  const std::string after = Send("AT+EFMAXPWR?");
  // The leading bracket ties the match to the start of a value list, which puts 184 in third
  // place, at band 3.
  EXPECT_NE(after.find("),(0,0,184,"), std::string::npos);
  EXPECT_NE(after.find("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)"), std::string::npos);
}

TEST_F(RfCommandsTest, AntennaPathReadsBackTheRatSetLast) {
  EXPECT_EQ(Send("AT+GTRXPATHEN=15, 2"), kOk);
  EXPECT_EQ(Send("AT+GTRXPATHEN=1, 15"), kOk);
  EXPECT_EQ(Send("AT+GTRXPATHEN?"), Reply("+GTRXPATHEN: 1,15"));
  // The query shows just the RAT written last, so the mask kept for 15 has to be read from the
  // state.
  EXPECT_EQ(state.rf.rxPathMask[15], 2);
}

TEST_F(RfCommandsTest, ForcedTxNeedsTheRatsFunctionality) {
  EXPECT_EQ(Send("AT+GTTXRTPO=1,7,78,35500,20,0"), kNotAllowed);  // CFUN 1
  EXPECT_EQ(Send("AT+CFUN=4"), kOk);
  // CFUN 4 opens RAT 7 but not RAT 4. The values are in range, hence code 3 and not 50.
  EXPECT_EQ(Send("AT+GTTXRTPO=1,4,3,17475,20,0"), kNotAllowed);
  EXPECT_EQ(Send("AT+GTTXRTPO=2,7,78,35500,20,0"), kOk);
  EXPECT_EQ(Send("AT+GTTXRTPO=1,7,78,35500,20,0"), kOk);
  EXPECT_EQ(Send("AT+GTTXRTPO?"), Reply("+GTTXRTPO: 1,7,78,35500,20,0"));
  // A stop names its RAT: stopping 4 is accepted but leaves the transmission on 7 running, as the
  // next query shows.
  EXPECT_EQ(Send("AT+GTTXRTPO=0,4"), kOk);
  EXPECT_EQ(Send("AT+GTTXRTPO?"), Reply("+GTTXRTPO: 1,7,78,35500,20,0"));
  EXPECT_EQ(Send("AT+GTTXRTPO=0,7"), kOk);
  EXPECT_EQ(Send("AT+GTTXRTPO?"), Reply("+GTTXRTPO: 0"));
}

TEST_F(RfCommandsTest, TestModeStartsNeedTheTestStateAndTheirRanges) {
  const char* kLte = "AT+ERFTX = 6,0,1,3,3,17475,1,0,0,0,50,0,23,1,0,0";
  EXPECT_EQ(Send("AT+ERFTX = 0,0,1,9613,23"), kNotAllowed);
  EXPECT_EQ(Send(kLte), kNotAllowed);
  // Enters the test state. The two starts refused above with code 3 are accepted further down with
  // the same values.
  EXPECT_EQ(Send("AT+EFUN=0"), kOk);
  EXPECT_EQ(Send("AT+ERFTX = 0,0,1,9612,23"), kBad);  // the range bounds are outside
  EXPECT_EQ(Send("AT+ERFTX = 0,0,1,9888,23"), kBad);
  EXPECT_EQ(Send("AT+ERFTX = 0,0,1,9613,27"), kBad);
  EXPECT_EQ(Send("AT+ERFTX = 0,0,1,9613,23"), kOk);
  EXPECT_EQ(Send("AT+ERFTX = 0, 1"), kOk);
  EXPECT_EQ(Send(kLte), kOk);
  // The start is kept without the blanks around the equals sign.
  EXPECT_EQ(state.rf.lastStart, "AT+ERFTX=6,0,1,3,3,17475,1,0,0,0,50,0,23,1,0,0");
  EXPECT_EQ(Send("AT+ERFTX = 6,0,1,38,3,25950,1,0,0,0,50,0,23,1,0,0"), kBad);  // band 38 is TDD
  // Band 38 is accepted once the three values after 25950 change from 1,0,0 to 0,1,4.
  EXPECT_EQ(Send("AT+ERFTX = 6,0,1,38,3,25950,0,1,4,0,50,0,23,1,0,0"), kOk);
  EXPECT_EQ(Send("AT+ERFTX = 6,0,1,3,-1,17475,1,0,0,0,50,0,23,1,0,0"), kBad);
  EXPECT_EQ(Send("AT+ERFTX = 6,0,0"), kOk);
  EXPECT_EQ(Send("AT+CFUN=1"), kOk);  // any CFUN ends the test state
  EXPECT_EQ(Send("AT+ERFTX = 0,0,1,9613,23"), kNotAllowed);

  const char* kNr = "AT+EGMC=1,\"NrForcedTx\",1,78,100000,3600000,0,273,2,1,23,1";
  EXPECT_EQ(Send(kNr), kNotAllowed);
  // Unlike the ERFTX starts, the NR start needs no EFUN=0; CFUN 4 is enough.
  EXPECT_EQ(Send("AT+CFUN=4"), kOk);
  EXPECT_EQ(Send("AT+EGMC=1,\"NrForcedTx\",1,78,-1,3600000,0,273,2,1,23,1"), kBad);
  // 2147483647 is the largest 32-bit signed number. A range check that added it to the 273 before
  // it would overflow, so this row guards the way the sum is formed.
  EXPECT_EQ(Send("AT+EGMC=1,\"NrForcedTx\",1,78,100000,3600000,0,273,2147483647,1,23,1"), kBad);
  EXPECT_EQ(Send(kNr), kOk);
  EXPECT_EQ(Send("AT+EGMC=1,\"NrForcedTx\", 0"), kOk);
}

TEST_F(RfCommandsTest, NrAntennaStateWritesNvAndTheRebootMakesItLive) {
  bool rebootAsked = false;
  // Records the request only. The effect of the restart comes from the AfterReboot call below, so
  // the test can look at the state on both sides of it.
  state.requestReboot = [&] { rebootAsked = true; };
  EXPECT_EQ(Send("AT+GTNRANTSTATE=1,17,78,3,1"), kOk);
  // Still 2: the write of 3 has gone to NV, and the live value changes at the reboot.
  EXPECT_EQ(Send("AT+GTNRANTSTATE=0,17"), Reply("+GTNRANTSTATE: 17,2"));
  // This route changes the live value at once and leaves NV alone. So 12 reads 4 now and falls
  // back to 2 after the reboot, while 17 goes from 2 to 3.
  EXPECT_EQ(sim::SetStateValue(state, "ntxant41", "4"), "");
  EXPECT_EQ(Send("AT+GTNRANTSTATE=0,12"), Reply("+GTNRANTSTATE: 12,4"));
  EXPECT_NE(sim::SetStateValue(state, "ntxant3", "4"), "");
  EXPECT_NE(sim::SetStateValue(state, "ntxant78", "1"), "");
  EXPECT_EQ(Send("AT+CFUN=15"), kOk);
  EXPECT_TRUE(rebootAsked);
  state.rf.AfterReboot();
  EXPECT_EQ(Send("AT+GTNRANTSTATE=0,17"), Reply("+GTNRANTSTATE: 17,3"));
  EXPECT_EQ(Send("AT+GTNRANTSTATE=0,12"), Reply("+GTNRANTSTATE: 12,2"));
}

TEST_F(RfCommandsTest, TunerSetsAreReadBackAndTheAntennaTableQueryStays) {
  const std::string table = Send("AT+GTANTMIPICFG=0,0,0");
  EXPECT_NE(table.find("OK"), std::string::npos);
  EXPECT_EQ(Send("AT+GTANTMIPICFG=4,0,0"), kBad);
  // The number of values picks the action: two set the tuner, three ask for a table.
  EXPECT_EQ(Send("AT+GTANTMIPICFG=2,0x2A"), kOk);
  EXPECT_EQ(Send("AT+GTANTMIPICFG?"), Reply("+GTANTMIPICFG: 2,0x2A"));
  EXPECT_EQ(Send("AT+GTANTPROFILE=3"), kOk);
  EXPECT_EQ(Send("AT+GTANTPROFILE?"), Reply("+GTANTPROFILE: 3"));
  EXPECT_EQ(Send("AT+GTANTGPOCFG=1,0,1,1"), kOk);
  EXPECT_EQ(Send("AT+GTANTGPOCFG?"), Reply("+GTANTGPOCFG: 1,0,1,1"));
}

}  // namespace
