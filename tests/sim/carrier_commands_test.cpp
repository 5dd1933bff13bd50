// The carrier-mode commands against the module's carrier model: the replies of
// the queries, the sets that are read back, and the refusals while locked or
// with a manual carrier.
#include <gtest/gtest.h>

#include <string>

#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"

namespace {

// Commands go through a real AtEngine on a default module, so parsing and reply framing are tested
// along with the carrier rules. The engine is declared last because it is constructed from the
// table and the state.
class CarrierCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { Send("ATE0"); }
  std::string Send(const std::string& line) {
    std::string out;
    for (const auto& o : engine.Feed(line + "\r\n")) out += o.text;
    return out;
  }
  static std::string Reply(const std::string& lines) { return "\r\n" + lines + "\r\n\r\nOK\r\n"; }

  sim::ModuleState state = sim::ModuleState::Default();
  sim::CommandTable table = sim::BuildAtPortCommands();
  sim::AtEngine engine{table, state, "AT"};
};

// 65535 stands where a carrier number would be when none is locked or manually selected.
TEST_F(CarrierCommandsTest, FreshModuleIsInAutomaticSelection) {
  EXPECT_EQ(Send("AT+GTLOCKCAR?"), Reply("+GTLOCKCAR: 0,65535"));
  EXPECT_EQ(Send("AT+GTMSELCAR?"), Reply("+GTMSELCAR: 65535"));
  EXPECT_EQ(Send("AT+GTASELCAR?"), Reply("+GTASELCAR: 1"));
  EXPECT_EQ(Send("AT+GTFDCAR?"), Reply("+GTFDCAR: 10001"));
}

// The steps form one sequence, and moving one changes what later ones meet. The lock on 12345
// makes manual and automatic selection answer error 3 until "0,65535" releases it. Then manual
// carrier 20 blocks a return to automatic selection until 65535 clears it.
TEST_F(CarrierCommandsTest, SetsAreReadBackAndRulesHold) {
  const std::string ok = "\r\nOK\r\n";
  const std::string badParameters = "\r\n+CME ERROR: 50\r\n";
  const std::string notAllowed = "\r\n+CME ERROR: 3\r\n";
  // Error 50 refuses the values themselves, such as unlocking with a carrier other than 65535 or
  // locking to 0 or 65535. Error 3 refuses a valid value that the current state does not allow.
  const struct {
    const char* set;
    std::string reply;
    const char* query;
    std::string after;
  } steps[] = {
      {"AT+GTLOCKCAR=1,12345", ok, "AT+GTLOCKCAR?", Reply("+GTLOCKCAR: 1,12345")},
      {"AT+GTMSELCAR=20", notAllowed, "AT+GTMSELCAR?", Reply("+GTMSELCAR: 65535")},
      {"AT+GTASELCAR=1", notAllowed, nullptr, ""},
      {"AT+GTLOCKCAR=0,12", badParameters, "AT+GTLOCKCAR?", Reply("+GTLOCKCAR: 1,12345")},
      {"AT+GTLOCKCAR=1,65535", badParameters, nullptr, ""},
      {"AT+GTLOCKCAR=1,0", badParameters, nullptr, ""},
      {"AT+GTLOCKCAR=0,65535", ok, "AT+GTLOCKCAR?", Reply("+GTLOCKCAR: 0,65535")},
      {"AT+GTMSELCAR=20", ok, "AT+GTMSELCAR?", Reply("+GTMSELCAR: 20")},
      {"AT+GTASELCAR=0", ok, "AT+GTASELCAR?", Reply("+GTASELCAR: 0")},
      {"AT+GTASELCAR=1", notAllowed, "AT+GTASELCAR?", Reply("+GTASELCAR: 0")},
      {"AT+GTMSELCAR=65535", ok, "AT+GTMSELCAR?", Reply("+GTMSELCAR: 65535")},
      {"AT+GTMSELCAR=0", badParameters, nullptr, ""},
      {"AT+GTASELCAR=1", ok, "AT+GTASELCAR?", Reply("+GTASELCAR: 1")},
      {"AT+GTASELCAR=2", badParameters, nullptr, ""},
      {"AT+GTFDCAR=20001", ok, "AT+GTFDCAR?", Reply("+GTFDCAR: 20001")},
      {"AT+GTFDCAR=65535", badParameters, "AT+GTFDCAR?", Reply("+GTFDCAR: 20001")},
      {"AT+GTFDCAR=99999999999", badParameters, nullptr, ""},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Send(s.set), s.reply) << s.set;
    // Steps with a null query check the reply alone. Where a query follows a refused set, it shows
    // that the old value was kept.
    if (s.query) {
      EXPECT_EQ(Send(s.query), s.after) << s.set;
    }
  }
}

}  // namespace
