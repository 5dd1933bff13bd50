// The module's body SAR commands: switches and their refusals, the six parts
// of a table, the write rule, clearing, and the disabled state.
#include <gtest/gtest.h>

#include <string>

#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/body_sar_model.h"
#include "sim/body_sar_orders.h"
#include "sim/module_state.h"

namespace {

// The members are built in the order they are declared, so state and table exist before the engine
// that is constructed from them. The engine works on this state object, which lets a test send a
// command and then look at the SAR tables directly. gtest builds a new fixture for each test, so
// no setting carries over from one test to the next.
class BodySarCommandsTest : public ::testing::Test {
 protected:
  // Echo goes off first because the expected replies below hold no echoed command line.
  void SetUp() override { Send("ATE0"); }
  std::string Send(const std::string& line) {
    std::string out;
    for (const auto& o : engine.Feed(line + "\r\n")) out += o.text;
    return out;
  }
  // Several information lines must already be joined with CR LF by the caller; this adds the outer
  // framing and the final OK once.
  static std::string Reply(const std::string& lines) { return "\r\n" + lines + "\r\n\r\nOK\r\n"; }
  static constexpr const char* kOk = "\r\nOK\r\n";
  static std::string Cme(int n) { return "\r\n+CME ERROR: " + std::to_string(n) + "\r\n"; }
  // Reads the stored table without going through the port, so a row can be checked in a table that
  // is not the one selected for editing.
  std::string Row(int table, std::size_t i) { return state.bodySar.tables[static_cast<std::size_t>(table)][i].Line(); }

  sim::ModuleState state = sim::ModuleState::Default();
  sim::CommandTable table = sim::BuildAtPortCommands();
  sim::AtEngine engine{table, state, "AT"};
};

// The cases run in order on one module, and each query sees what the earlier sets left. Switching
// BODYSAREN off comes last because the mode and table queries then answer error 3, while BODYSAREN
// itself can still be read.
TEST_F(BodySarCommandsTest, SwitchesAndVersion) {
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"AT+BODYSAREN?", Reply("+BODYSAREN: 1")},
      {"AT+BODYSAREN=2", Cme(50)},
      {"AT+BODYSARMODE=2", kOk},
      {"AT+BODYSARMODE?", Reply("+BODYSARMODE: 2")},
      {"AT+BODYSARMODE=3", Cme(50)},
      {"AT+BODYSARON=0", kOk},
      {"AT+BODYSARON?", Reply("+BODYSARON: 0")},
      {"AT+BODYSARTRIGIDX=143", kOk},
      {"AT+BODYSARTRIGIDX?", Reply("+BODYSARTRIGIDX: 143")},
      {"AT+BODYSARTRIGIDX=144", Cme(50)},
      {"AT+BODYSARPROFILE=7", kOk},
      {"AT+BODYSARPROFILE=0,7", kOk},
      {"AT+BODYSARPROFILE?", Reply("+BODYSARPROFILE: 7")},
      {"AT+BODYSARPROFILE=0,8", Cme(50)},
      {"AT+BODYSARVER=\" R2.1 \"", kOk},
      {"AT+BODYSARVER?", Reply("+BODYSARVER: \" R2.1 \"")},
      {"AT+BODYSARVER=\"\"", kOk},
      {"AT+BODYSARVER?", Reply("+BODYSARVER: \"\"")},
      {"AT+BODYSARVER=R2", Cme(50)},
      {"AT+GTTASEN=0", kOk},
      {"AT+GTTASEN?", Reply("+GTTASEN: 0")},
      {"RAT error. Error Code =1", "\r\nERROR\r\n"},
      {"AT+BODYSAREN=0", kOk},
      {"AT+BODYSARMODE?", Cme(3)},
      {"AT+BODYSARCFG?", Cme(3)},
      {"AT+BODYSAREN?", Reply("+BODYSAREN: 0")},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.reply) << c.command;
}

// The row order is part of the contract: 5 rows of kind 0, 28 of kind 1, 24 of kind 2 and 12 of
// kind 3 make 69. Kind 3 therefore starts at index 5 + 28 + 24 = 57. Its rows carry two band
// masks, each with its own antenna mask and values.
TEST_F(BodySarCommandsTest, TablesReadInSixPartsAndTheDefaultTable) {
  const sim::BodySarTable& defaults = sim::BodySarDefaultTable();
  ASSERT_EQ(defaults.size(), 69u);
  EXPECT_EQ(defaults[0].Line(), "0,\"0x1\",5,184,184");
  EXPECT_EQ(defaults[3].Line(), "0,\"0x10\",5,192,192");
  EXPECT_EQ(defaults[5 + 28 + 12].Line(), "2,\"0x10000000000\",15,208,208,208,208");
  EXPECT_EQ(defaults[57].Line(), "3,\"0x2\",5,184,184,\"0x10000000000000000000\",15,208,208,208,208");
  EXPECT_EQ(defaults[64].Line(), "3,\"0x80000\",5,192,192,\"0x8000000\",5,192,192");

  std::string all;
  // The second parameter picks the part that the next BODYSARCFG query returns. Parts 6 and 7 can
  // be selected but lie past the last row, so their reply is a bare OK.
  for (int part = 0; part < 8; ++part) {
    EXPECT_EQ(Send("AT+BODYSARPROFILE=3," + std::to_string(part)), kOk);
    const std::string reply = Send("AT+BODYSARCFG?");
    if (part >= 6) {
      EXPECT_EQ(reply, kOk);
    }
    all += reply;
  }
  std::string expected;
  for (int part = 0; part < 6; ++part) {
    std::string lines;
    // A part is twelve rows. Parts 0 to 4 cover rows 0 to 59, and part 5 starts at 60 and stops at
    // row 68, so the table size has to bound the loop as well.
    for (std::size_t i = static_cast<std::size_t>(part) * 12; i < defaults.size() && i < (part + 1) * 12u; ++i)
      lines += (lines.empty() ? "" : "\r\n") + ("+BODYSARCFG: " + defaults[i].Line());
    expected += Reply(lines);
  }
  expected += std::string(kOk) + kOk;
  EXPECT_EQ(all, expected);
  const std::string format = Send("AT+BODYSARCFG=?");
  // A search with rfind from position 0 can match only at the start, so this checks how the reply
  // begins and leaves the rest open.
  EXPECT_EQ(format.rfind("\r\n+BODYSARCFG: 0,\"0x1\",5,184,184\r\n", 0), 0u);
}

// The antenna mask says which values follow, one for each set bit: 5 is binary 101, so antennas 0
// and 2 take two values. A write may name fewer antennas than the row has, but none outside it,
// and values run from 0 to 255.
TEST_F(BodySarCommandsTest, WriteRuleAndClearing) {
  ASSERT_EQ(Send("AT+BODYSARPROFILE=5"), kOk);
  const struct {
    const char* row;
    bool accepted;
  } cases[] = {
      {"1,\"0x1\",5,100,101", true},
      {"1,\"0x1\",1,90", true},  // antenna 0 only
      {"1,\"0x1\",0", true},
      {"1,\"0x1\",15,1,2,3,4", false},  // bits outside the row's mask
      {"1,\"0x1\",5,100", false},        // a value short
      {"1,\"0x1\",5,100,256", false},
      {"1,\"0x1\",5,100,-1", false},
      {"1,\"0x10000000\",1,1", false},  // band 29: no row
      {"4,\"0x1\",1,1", false},
      {"1,0x1,1,1", false},
      {"3,\"0x4\",5,170,171,\"0x20000000000000000000\",15,1,2,3,4", true},
      {"3,\"0x4\",5,170,171,\"0x10000000000000000000\",15,1,2,3,4", false},  // Band3 + N77: no row
  };
  for (const auto& c : cases)
    EXPECT_EQ(Send(std::string("AT+BODYSARCFG=") + c.row), c.accepted ? std::string(kOk) : Cme(50)) << c.row;
  // Traced through the accepted writes: 100,101 is stored, then mask 1 replaces antenna 0 with 90,
  // and mask 0 changes nothing. The refused writes leave no trace, so 90,101 remains.
  EXPECT_EQ(Row(5, 5), "1,\"0x1\",5,90,101");
  // Index 61 is the fifth row of kind 3. Its second band mask has bit 77 set, which does not fit
  // in a 64-bit integer.
  EXPECT_EQ(Row(5, 5 + 28 + 24 + 4), "3,\"0x4\",5,170,171,\"0x20000000000000000000\",15,1,2,3,4");
  EXPECT_EQ(Row(0, 5), "1,\"0x1\",5,184,184") << "only the table being edited";

  ASSERT_EQ(Send("AT+BODYSARPROFILE=6"), kOk);
  ASSERT_EQ(Send("AT+BODYSARCFG=1,\"0x1\",1,7"), kOk);
  // Clearing by number acts on table 5 although table 6 is the one selected, and the edit in table
  // 6 survives it.
  EXPECT_EQ(Send("AT+BODYSARCLEAR=5"), kOk);
  EXPECT_EQ(Row(5, 5), "1,\"0x1\",5,184,184");
  EXPECT_EQ(Row(6, 5), "1,\"0x1\",5,7,184");
  EXPECT_EQ(Send("AT+BODYSARCLEAR"), kOk);
  EXPECT_EQ(Row(6, 5), "1,\"0x1\",5,184,184");
  EXPECT_EQ(Send("AT+BODYSARCLEAR=144"), Cme(50));
}

// These keys change the same state without an AT command line. Profile 143 is the highest
// accepted, and a version may hold blanks but not a quote, the character that encloses it in the
// BODYSARVER reply.
TEST(BodySarSettingsTest, KeysAreBounded) {
  sim::ModuleState state = sim::ModuleState::Default();
  EXPECT_EQ(sim::SetBodySarValue(state, "sar_profile", "143"), "");
  EXPECT_EQ(state.bodySar.profile, 143);
  EXPECT_NE(sim::SetBodySarValue(state, "sar_profile", "144"), "");
  EXPECT_NE(sim::SetBodySarValue(state, "sar_mode", "x"), "");
  EXPECT_EQ(sim::SetBodySarValue(state, "sar_version", "V 2"), "");
  EXPECT_EQ(state.bodySar.version, "V 2");
  EXPECT_NE(sim::SetBodySarValue(state, "sar_version", "a\"b"), "");
}

}  // namespace
