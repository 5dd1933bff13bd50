// The data-call, device, SIM and auxiliary commands of the AT port: the exact
// reply of every query, the settings that are read back, the refused ones, and
// the running clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"

namespace {

// Drives an AT engine in process, with no port between, and compares its replies as exact text.
// The fixture builds a default module state, the AT port's commands and an engine over both, anew
// for each test, so a setting made in one test does not reach another. Within a test the commands
// share one engine, which is why the order of the settings rows matters. The clock test runs in
// real time and allows for a slow machine.
class FieldCommandsTest : public ::testing::Test {
 protected:
  // Turns the echo off, or each reply would begin with the command itself.
  void SetUp() override { Send("ATE0"); }
  std::string Send(const std::string& line) {
    std::string out;
    for (const auto& o : engine.Feed(line + "\r\n")) out += o.text;
    return out;
  }
  // Only the outer framing is added: "+CFUN: 1" becomes "\r\n+CFUN: 1\r\n\r\nOK\r\n". An answer of
  // several lines brings its own "\r\n" between them.
  static std::string Reply(const std::string& lines) { return "\r\n" + lines + "\r\n\r\nOK\r\n"; }

  sim::ModuleState state = sim::ModuleState::Default();
  sim::CommandTable table = sim::BuildAtPortCommands();
  // Declared after the table and the state because members are initialised in this order.
  sim::AtEngine engine{table, state, "AT"};
};

TEST_F(FieldCommandsTest, QueriesAnswerTheModulesValues) {
  const struct {
    const char* command;
    std::string reply;
  } cases[] = {
      {"AT+CGATT?", Reply("+CGATT: 1")},
      {"AT+XDNS?", Reply("+XDNS: 1,\"8.8.8.8\",\"8.8.4.4\"\r\n+XDNS: 2,\"2409:8088::a\",\"2409:8088::b\"")},
      {"AT+CGEQOS?", Reply("+CGEQOS: 1,9,0,0,0,0\r\n+CGEQOS: 2,5,0,0,0,0")},
      {"AT+MGAUTH?", Reply("+MGAUTH: 1,0,\"\",\"\"")},
      {"AT+CFUN?", Reply("+CFUN: 1")},
      {"AT+CCID?", Reply("+CCID: \"89860012345678901234\"")},
      {"AT+CLCK=?",
       Reply("+CLCK: (\"SC\",\"AO\",\"OI\",\"OX\",\"AI\",\"IR\",\"AB\",\"AG\",\"AC\",\"PN\",\"PU\",\"PP\",\"PC\",\"FD\")")},
      {"AT+CGMR", Reply("89590.1000.00.29.20.00")},
      {"AT+CGMI", Reply("Quvenda")},
      {"AT+CGMM", Reply("KT590")},
      {"AT+", "\r\nERROR\r\n"},
      {"AT+NOSUCH?", "\r\nERROR\r\n"},
      {"hello", "\r\nERROR\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.reply) << c.command;
}

TEST_F(FieldCommandsTest, SettingsAreReadBackAndBadOnesRefused) {
  const std::string badParameters = "\r\n+CME ERROR: 50\r\n";
  // The rows build on each other: CFUN=7 is refused, and the query must still give the 0 set by
  // the row before.
  const struct {
    const char* set;
    std::string reply;
    const char* query;
    std::string after;
  } cases[] = {
      {"AT+CFUN=4", "\r\nOK\r\n", "AT+CFUN?", Reply("+CFUN: 4")},
      {"AT+CFUN= 0", "\r\nOK\r\n", "AT+CFUN?", Reply("+CFUN: 0")},
      {"AT+CFUN=7", badParameters, "AT+CFUN?", Reply("+CFUN: 0")},
      {"AT+CFUN=", badParameters, "AT+CFUN?", Reply("+CFUN: 0")},
      {"AT+CGATT=0", "\r\nOK\r\n", "AT+CGATT?", Reply("+CGATT: 0")},
      {"AT+CCLK=\"25/12/31,23:59:58-08\"", "\r\nOK\r\n", nullptr, ""},
      {"AT+CCLK=\"25/02/29,10:00:00+00\"", badParameters, nullptr, ""},  // not a leap year
      {"AT+CCLK=\"25/13/01,10:00:00+00\"", badParameters, nullptr, ""},
      {"AT+CCLK=\"25/01/01,24:00:00+00\"", badParameters, nullptr, ""},
      {"AT+CCLK=\"25/01/01,10:00:00+97\"", badParameters, nullptr, ""},
      {"AT+CCLK=25/01/01,10:00:00+00", badParameters, nullptr, ""},  // unquoted
      {"AT+CCLK=\"25/1/01,10:00:00+00\"", badParameters, nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Send(c.set), c.reply) << c.set;
    // The clock rows have no query, since a running clock has no fixed text to compare.
    if (c.query) {
      EXPECT_EQ(Send(c.query), c.after) << c.set;
    }
  }
}

TEST_F(FieldCommandsTest, TheClockRunsFromItsLastSetting) {
  const std::string first = Send("AT+CCLK?");
  // Twelve characters reach just past the year: 2 for "\r\n", 7 for "+CCLK: ", the quote and "24".
  EXPECT_EQ(first.substr(0, 12), "\r\n+CCLK: \"24");
  EXPECT_EQ(first.size(), Reply("+CCLK: \"24/03/07,09:05:03+32\"").size());
  ASSERT_EQ(Send("AT+CCLK=\"25/12/31,23:59:58-08\""), "\r\nOK\r\n");
  // Taken after the reply, so the clock was set no later than this and the sleep below covers two
  // full seconds.
  const auto set = std::chrono::steady_clock::now();
  const std::string now = Send("AT+CCLK?");
  // The exact second can be expected only if the answer came before the clock ticked on to 59.
  if (std::chrono::steady_clock::now() - set < std::chrono::milliseconds(900)) {
    EXPECT_EQ(now, Reply("+CCLK: \"25/12/31,23:59:58-08\""));
  }
  // Two seconds on (however slow this machine), the year has turned; the
  // zone is kept.
  std::this_thread::sleep_until(set + std::chrono::milliseconds(2100));
  const std::string later = Send("AT+CCLK?");
  // The last digit of the seconds is left open: 23:59:58 plus 2.1 s reads 00, a late query 01 or
  // more.
  const std::string head = "\r\n+CCLK: \"26/01/01,00:00:0";
  const std::string tail = "-08\"\r\n\r\nOK\r\n";
  ASSERT_EQ(later.size(), head.size() + 1 + tail.size()) << later;
  EXPECT_EQ(later.substr(0, head.size()), head) << later;
  EXPECT_EQ(later.substr(head.size() + 1), tail) << later;
}

}  // namespace
