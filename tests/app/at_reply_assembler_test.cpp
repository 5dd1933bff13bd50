// A reply as a real module sends it: the echo, unsolicited lines between and
// inside replies and right after the final result line, NUL bytes and noise,
// all in chunks that cut lines anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AtReplyAssembler.h"
#include "app/UnsolicitedCodes.h"

namespace {

using Removal = CAtReplyAssembler::Removal;

struct AssemblyCase {
  const char* name;
  const char* command;
  std::vector<std::string> chunks;
  bool complete;
  std::string reply;
  std::string leftover;
  std::vector<std::pair<Removal, std::string>> removed;
  const char* lateCommand = "";  // the command before, which timed out
};

void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

class AtReplyAssemblerTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(AtReplyAssemblerTest, KeepsOnlyTheCommandsOwnLinesUpToItsFinalResultLine) {
  const AssemblyCase& c = GetParam();
  CAtReplyAssembler reply{std::string_view(c.command), std::string_view(c.lateCommand)};
  bool complete = false;
  for (const std::string& chunk : c.chunks) complete = reply.Take(chunk);
  EXPECT_EQ(complete, c.complete);
  EXPECT_EQ(reply.Complete(), c.complete);
  EXPECT_EQ(reply.Reply(), c.reply);
  EXPECT_EQ(reply.Empty(), c.reply.find_first_not_of("\r\n") == std::string::npos);
  EXPECT_EQ(reply.Leftover(), c.leftover);
  std::vector<std::pair<Removal, std::string>> removed;
  for (const auto& line : reply.TakeRemoved()) removed.emplace_back(line.why, line.text);
  EXPECT_EQ(removed, c.removed);
}

const std::string kNul("\0", 1);

INSTANTIATE_TEST_SUITE_P(
    Replies, AtReplyAssemblerTest,
    ::testing::Values(
        AssemblyCase{"Tidy", "AT+CGMR?\r\n", {"\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n"}, true,
                     "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", "", {}},
        AssemblyCase{"EchoDropped", "AT+CGMR?\r\n", {"AT+CGMR?\r\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n"}, true,
                     "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", "", {{Removal::kEcho, "AT+CGMR?"}}},
        // Only the first line can be the echo.
        AssemblyCase{"ALaterLineLikeTheCommandStays", "AT\r\n", {"AT\r\r\nAT\r\nOK\r\n"}, true, "\r\nAT\r\nOK\r\n",
                     "", {{Removal::kEcho, "AT"}}},
        AssemblyCase{"UrcBeforeTheReply", "AT+CGMR?\r\n", {"\r\n+CREG: 1\r\n", "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n"}, true,
                     "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", "", {{Removal::kUnsolicited, "+CREG: 1"}}},
        AssemblyCase{"UrcInsideTheReplyCutAcrossChunks",
                     "AT+CGMM?\r\n",
                     {"\r\n+CGMM: \"KT590\"\r\n\r\n+QIN", "D: \"act\",\"LTE\"\r\n\r\nO", "K\r\n"},
                     true,
                     "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n",
                     "",
                     {{Removal::kUnsolicited, "+QIND: \"act\",\"LTE\""}}},
        AssemblyCase{"UrcAfterTheFinalLineInTheSameChunk", "ATI9\r\n", {"\r\nHW 1.0\r\n\r\nOK\r\n\r\n+CEREG: 2\r\n"},
                     true, "\r\nHW 1.0\r\n\r\nOK\r\n", "\r\n+CEREG: 2\r\n", {}},
        AssemblyCase{"TheAskedNameIsKept", "AT+CREG?\r\n", {"\r\n+CREG: 0,1\r\n\r\n+CGREG: 1\r\n\r\nOK\r\n"}, true,
                     "\r\n+CREG: 0,1\r\n\r\nOK\r\n", "", {{Removal::kUnsolicited, "+CGREG: 1"}}},
        AssemblyCase{"OnlyUrcsLeaveAnEmptyReply", "AT+CFSN?\r\n", {"\r\n+CREG: 1\r\n\r\nRING\r\n"}, false, "",
                     "", {{Removal::kUnsolicited, "+CREG: 1"}, {Removal::kUnsolicited, "RING"}}},
        AssemblyCase{"NulBytesDropped", "AT+CGMI?\r\n", {"\r\n+CGMI: \"Q" + kNul + "M\"\r\n" + kNul + "\r\nOK\r\n"},
                     true, "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", "", {}},
        AssemblyCase{"NoiseLineDropped", "AT+CFSN?\r\n", {"\r\n\x01\x1b\x7f\xfe\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n"}, true,
                     "\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n", "", {{Removal::kNoise, "\x01\x1b\x7f\xfe"}}},
        AssemblyCase{"TabIsNoNoise", "AT+X?\r\n", {"\r\n+X:\t1\r\nOK\r\n"}, true, "\r\n+X:\t1\r\nOK\r\n", "", {}},
        AssemblyCase{"OkInsideAValueIsNoEnd", "AT+CGMR?\r\n", {"\r\n+CGMR: \"BOOK_OK\"\r\n"}, false,
                     "\r\n+CGMR: \"BOOK_OK\"\r\n", "", {}},
        AssemblyCase{"CmeErrorEnds", "AT+CPIN?\r\n", {"\r\n+CME ERROR: 10\r\n+CREG: 1\r\n"}, true,
                     "\r\n+CME ERROR: 10\r\n", "+CREG: 1\r\n", {}},
        AssemblyCase{"AFinalCrWaitsForNoLf", "AT\r\n", {"\r\nOK\r", "\n"}, true, "\r\nOK\r", "\n", {}},
        AssemblyCase{"UnfinishedLineKeptAtTheEnd", "AT+CSQ\r\n", {"\r\n+CSQ: 20,99\r\nO"}, false,
                     "\r\n+CSQ: 20,99\r\nO", "", {}},
        // After a time-out the late answer of that command comes first.
        AssemblyCase{"LateAnswerOfTheTimedOutCommandTakenOut",
                     "AT+CGMI?\r\n",
                     {"\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n\r\n+CGMI: \"QM\"\r\n", "\r\nOK\r\n"},
                     true,
                     "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n",
                     "",
                     {{Removal::kLate, "+CFSN: \"SN1\""}, {Removal::kLate, "OK"}},
                     "AT+CFSN?\r\n"},
        AssemblyCase{"NoLateAnswerTheReplyIsKept", "AT+CGMI?\r\n", {"\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n"}, true,
                     "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", "", {}, "AT+CFSN?\r\n"},
        AssemblyCase{"TheSameCommandAgainTakesTheAnswer", "AT+CFSN?\r\n", {"\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n"}, true,
                     "\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n", "", {}, "AT+CFSN?\r\n"},
        // Input between commands has no command: nothing ends it, nothing is
        // its echo.
        AssemblyCase{"BetweenCommands", "", {"OK\r\n+CMTI: \"SM\",3\r\n"}, false, "OK\r\n", "",
                     {{Removal::kUnsolicited, "+CMTI: \"SM\",3"}}}),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

TEST(UnsolicitedCodesTest, KnownFormsUnlessTheCommandAskedForThatName) {
  const struct {
    const char* line;
    const char* command;
    bool unsolicited;
  } cases[] = {
      {"RING", "AT+CGMI?\r\n", true},
      {"RINGING", "AT+CGMI?\r\n", false},
      {"+CREG: 1", "AT+CGMI?\r\n", true},
      {"+CREG: 0,1", "AT+CREG?\r\n", false},
      {"+CREG: 0,1", "at+creg=2\r\n", false},
      {"+CREG: 0,1", "AT+CGREG?\r\n", true},
      {"+CGREG: 1", "AT+CREG?;+CGREG?\r\n", false},
      {"+CEREG: 1", "AT\r\n", true},
      {"+C5GREG: 1", "AT\r\n", true},
      {"+CMTI: \"SM\",1", "AT\r\n", true},
      {"+CDSI: \"SM\",1", "AT\r\n", true},
      {"+CLIP: \"123\",129", "AT\r\n", true},
      {"+CUSD: 0", "AT\r\n", true},
      {"+CIEV: 1,2", "AT\r\n", true},
      {"+CGEV: ME DETACH", "AT\r\n", true},
      {"+QIND: \"act\",\"LTE\"", "AT+CGMM?\r\n", true},
      {"+GTIND: 3", "AT\r\n", true},
      {"+QIND: 1", "AT+QIND?\r\n", false},
      {"+CGMM: \"KT590\"", "AT+CGMM?\r\n", false},
      {"+CREGX: 1", "AT\r\n", false},
      {"+IND: 1", "AT\r\n", false},
      {"OK", "AT\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUnsolicitedLine(c.line, c.command), c.unsolicited) << c.line << " / " << c.command;
}

}  // namespace
