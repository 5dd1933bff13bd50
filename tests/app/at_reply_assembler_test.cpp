// A reply as a real module sends it: the echo, unsolicited lines between and
// inside replies and right after the final result line, NUL bytes and noise,
// late answers of a command that timed out. Each input is taken whole, cut
// in two at every point and fed a byte at a time: the outcome is the same
// wherever the read boundaries fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AtReplyAssembler.h"
#include "app/UnsolicitedCodes.h"

namespace {

using Removal = CAtReplyAssembler::Removal;
using Removed = std::vector<std::pair<Removal, std::string>>;

enum class Mode { kReply, kLateAnswer };

struct AssemblyCase {
  const char* name;
  const char* command;
  std::string input;
  bool complete;
  std::string reply;
  std::string leftover;
  Removed removed;
  const char* lateCommand = "";  // the command before, which timed out
  Mode mode = Mode::kReply;
  bool binary = false;
  // Cuts only below this point: the case is about what one write holds.
  std::size_t cutsBelow = std::string::npos;
};

void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

struct Outcome {
  bool complete;
  std::string reply;
  bool empty;
  std::string leftover;
  Removed removed;
};

Outcome Assemble(const AssemblyCase& c, const std::vector<std::string>& chunks) {
  CAtReplyAssembler reply = c.mode == Mode::kLateAnswer
                                ? CAtReplyAssembler::LateAnswer(c.command)
                                : CAtReplyAssembler(std::string_view(c.command), std::string_view(c.lateCommand));
  if (c.binary) reply.AcceptBinary();
  bool taken = false;
  for (const std::string& chunk : chunks) taken = reply.Take(chunk);
  Outcome out{reply.Complete(), reply.Reply(), reply.Empty(), reply.Leftover(), {}};
  EXPECT_EQ(taken, out.complete);
  for (const auto& line : reply.TakeRemoved()) out.removed.emplace_back(line.why, line.text);
  return out;
}

class AtReplyAssemblerTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(AtReplyAssemblerTest, TheSameOutcomeWhereverTheReadsCutTheInput) {
  const AssemblyCase& c = GetParam();
  std::vector<std::vector<std::string>> cuts{{c.input}};
  for (std::size_t at = 1; at < c.input.size() && at < c.cutsBelow; ++at)
    cuts.push_back({c.input.substr(0, at), c.input.substr(at)});
  if (c.cutsBelow == std::string::npos) {
    std::vector<std::string> bytes;
    for (const char b : c.input) bytes.emplace_back(1, b);
    cuts.push_back(bytes);
  }
  for (const auto& chunks : cuts) {
    SCOPED_TRACE(chunks.size() == 1 ? std::string("whole")
                 : chunks.size() == 2 ? "cut at " + std::to_string(chunks[0].size())
                                      : std::string("byte by byte"));
    const Outcome out = Assemble(c, chunks);
    EXPECT_EQ(out.complete, c.complete);
    EXPECT_EQ(out.reply, c.reply);
    EXPECT_EQ(out.empty, c.reply.find_first_not_of("\r\n") == std::string::npos);
    EXPECT_EQ(out.leftover, c.leftover);
    EXPECT_EQ(out.removed, c.removed);
    if (HasFailure()) break;
  }
}

const std::string kNul("\0", 1);
const std::string kTwoReplies = "\r\nHW 1.0\r\n\r\nOK\r\n\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Replies, AtReplyAssemblerTest,
    ::testing::Values(
        AssemblyCase{"Tidy", "AT+CGMR?\r\n", "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", true,
                     "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", "", {}},
        AssemblyCase{"EchoDropped", "AT+CGMR?\r\n", "AT+CGMR?\r\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", true,
                     "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", "", {{Removal::kEcho, "AT+CGMR?"}}},
        // The echo comes once: a later line like the command stays.
        AssemblyCase{"ALaterLineLikeTheCommandStays", "AT\r\n", "AT\r\r\nAT\r\nOK\r\n", true, "\r\nAT\r\nOK\r\n", "",
                     {{Removal::kEcho, "AT"}}},
        AssemblyCase{"EchoAfterAUrc", "AT+CGMR?\r\n",
                     "\r\n+QIND: \"csq\",21,99\r\nAT+CGMR?\r\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", true,
                     "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", "",
                     {{Removal::kUnsolicited, "+QIND: \"csq\",21,99"}, {Removal::kEcho, "AT+CGMR?"}}},
        AssemblyCase{"UrcBeforeTheReply", "AT+CGMR?\r\n", "\r\n+CREG: 1\r\n\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", true,
                     "\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n", "", {{Removal::kUnsolicited, "+CREG: 1"}}},
        AssemblyCase{"UrcInsideTheReply", "AT+CGMM?\r\n", "\r\n+CGMM: \"KT590\"\r\n\r\n+QIND: \"act\",\"LTE\"\r\n\r\nOK\r\n",
                     true, "\r\n+CGMM: \"KT590\"\r\n\r\nOK\r\n", "", {{Removal::kUnsolicited, "+QIND: \"act\",\"LTE\""}}},
        AssemblyCase{"UrcAfterTheFinalLine", "ATI9\r\n", "\r\nHW 1.0\r\n\r\nOK\r\n\r\n+CEREG: 2\r\n", true,
                     "\r\nHW 1.0\r\n\r\nOK\r\n", "\r\n+CEREG: 2\r\n", {}},
        AssemblyCase{"TheAskedNameIsKept", "AT+CREG?\r\n", "\r\n+CREG: 0,1\r\n\r\n+CGREG: 1\r\n\r\nOK\r\n", true,
                     "\r\n+CREG: 0,1\r\n\r\nOK\r\n", "", {{Removal::kUnsolicited, "+CGREG: 1"}}},
        AssemblyCase{"StandardUrcsAroundAnAskedOne", "AT+CPIN?\r\n",
                     "\r\n+CTZE: \"+32\",0,\"2026/12/28,05:00:00\"\r\n\r\n+CSCON: 1\r\n\r\n+CPIN: READY\r\n\r\nOK\r\n",
                     true, "\r\n+CPIN: READY\r\n\r\nOK\r\n", "",
                     {{Removal::kUnsolicited, "+CTZE: \"+32\",0,\"2026/12/28,05:00:00\""},
                      {Removal::kUnsolicited, "+CSCON: 1"}}},
        AssemblyCase{"AMessageShownDirectlyGoesWithItsBody", "AT+CGMI?\r\n",
                     "\r\n+CMT: ,24\r\n0791132604000F0040B9113\r\n\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", true,
                     "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", "",
                     {{Removal::kUnsolicited, "+CMT: ,24"}, {Removal::kUnsolicited, "0791132604000F0040B9113"}}},
        AssemblyCase{"OnlyUrcsLeaveAnEmptyReply", "AT+CFSN?\r\n", "\r\n+CREG: 1\r\n\r\nRING\r\n", false, "", "",
                     {{Removal::kUnsolicited, "+CREG: 1"}, {Removal::kUnsolicited, "RING"}}},
        AssemblyCase{"NulBytesDropped", "AT+CGMI?\r\n", "\r\n+CGMI: \"Q" + kNul + "M\"\r\n" + kNul + "\r\nOK\r\n",
                     true, "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", "", {}},
        // A read of NULs alone between a CR and its LF: the LF still ends
        // that line (it is no blank line for the unsolicited one after it
        // to take along), inside the reply and after its final line.
        AssemblyCase{"NulBetweenCrAndLf", "AT+CPIN?\r\n",
                     "\r\n+CPIN: READY\r" + kNul + "\n+CREG: 1\r\n\r\nOK\r" + kNul + kNul + "\n+CREG: 2\r\n", true,
                     "\r\n+CPIN: READY\r\n\r\nOK\r\n", "+CREG: 2\r\n", {{Removal::kUnsolicited, "+CREG: 1"}}},
        AssemblyCase{"ControlBytesAreNoise", "AT+CFSN?\r\n", "\r\n\x01\x1b\x7f\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n", true,
                     "\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n", "", {{Removal::kNoise, "\x01\x1b\x7f"}}},
        // An operator name in UTF-8 is a value; high bytes outside valid
        // UTF-8 (stray, overlong, a surrogate, a cut sequence) are noise.
        AssemblyCase{"Utf8NameBesideBinaryNoise", "AT+COPS?\r\n",
                     "\r\n\x80\xfe\xff\r\n\xc0\xaf\r\n\xed\xa0\x80\r\n+COPS: 0,0,\"T\xc3\xa9l\xc3\xa9 \xce\xa9 \xe4\xb8\xad \xf0\x9f\x93\xb6\",7\r\n"
                     "\xe4\xb8\r\n\r\nOK\r\n",
                     true, "\r\n+COPS: 0,0,\"T\xc3\xa9l\xc3\xa9 \xce\xa9 \xe4\xb8\xad \xf0\x9f\x93\xb6\",7\r\n\r\nOK\r\n", "",
                     {{Removal::kNoise, "\x80\xfe\xff"}, {Removal::kNoise, "\xc0\xaf"}, {Removal::kNoise, "\xed\xa0\x80"}, {Removal::kNoise, "\xe4\xb8"}}},
        AssemblyCase{"ABinaryReplyKeepsEveryByte", "AT+X?\r\n", "\r\n+X: \x01\xfe\xff\r\n\r\nOK\r\n", true,
                     "\r\n+X: \x01\xfe\xff\r\n\r\nOK\r\n", "", {}, "", Mode::kReply, true},
        AssemblyCase{"TabIsNoNoise", "AT+X?\r\n", "\r\n+X:\t1\r\nOK\r\n", true, "\r\n+X:\t1\r\nOK\r\n", "", {}},
        AssemblyCase{"OkInsideAValueIsNoEnd", "AT+CGMR?\r\n", "\r\n+CGMR: \"BOOK_OK\"\r\n", false,
                     "\r\n+CGMR: \"BOOK_OK\"\r\n", "", {}},
        AssemblyCase{"CmeErrorEnds", "AT+CPIN?\r\n", "\r\n+CME ERROR: 10\r\n+CREG: 1\r\n", true,
                     "\r\n+CME ERROR: 10\r\n", "+CREG: 1\r\n", {}},
        AssemblyCase{"UnfinishedLineKeptAtTheEnd", "AT+CSQ\r\n", "\r\n+CSQ: 20,99\r\nO", false,
                     "\r\n+CSQ: 20,99\r\nO", "", {}},
        // After a time-out the late answer of that command may come first.
        AssemblyCase{"LateAnswerWithTheTimedOutCommandsName", "AT+CGMI?\r\n",
                     "\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", true,
                     "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", "", {{Removal::kLate, "+CFSN: \"SN1\""}, {Removal::kLate, "OK"}},
                     "AT+CFSN?\r\n"},
        // Two whole replies in one write: the first is the late one, with or
        // without a name.
        AssemblyCase{"LateAnswerWithoutANameInTheSameWrite", "AT+CGMI?\r\n", kTwoReplies, true,
                     "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", "", {{Removal::kLate, "HW 1.0"}, {Removal::kLate, "OK"}},
                     "ATI9\r\n", Mode::kReply, false, kTwoReplies.find("OK") + 3},
        AssemblyCase{"WithoutATimeOutTheFirstReplyIsTheReply", "AT+CGMI?\r\n", kTwoReplies, true,
                     "\r\nHW 1.0\r\n\r\nOK\r\n", "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", {}},
        AssemblyCase{"NoLateAnswerTheReplyIsKept", "AT+CGMI?\r\n", "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", true,
                     "\r\n+CGMI: \"QM\"\r\n\r\nOK\r\n", "", {}, "AT+CFSN?\r\n"},
        AssemblyCase{"TheSameCommandAgainTakesTheAnswer", "AT+CFSN?\r\n", "\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n", true,
                     "\r\n+CFSN: \"SN1\"\r\n\r\nOK\r\n", "", {}, "AT+CFSN?\r\n"},
        // The rest of a timed-out command's answer, gathered before the next
        // command goes: a final line without any name, or a reply still
        // streaming, ends it; what follows is left over.
        AssemblyCase{"LateFinalLineWithoutAName", "ATI9\r\n", "\r\nOK\r\n\r\n+CGMI: \"QM\"\r\n", true, "",
                     "\r\n+CGMI: \"QM\"\r\n", {{Removal::kLate, "OK"}}, "", Mode::kLateAnswer},
        AssemblyCase{"LateAnswerStillStreaming", "AT+CGDCONT?\r\n",
                     "\"ims\"\r\n+CGDCONT: 2,\"IP\",\"web\"\r\n\r\n+CREG: 1\r\n\r\nOK\r\n\r\n+CEREG: 1\r\n", true, "",
                     "\r\n+CEREG: 1\r\n",
                     {{Removal::kLate, "\"ims\""}, {Removal::kLate, "+CGDCONT: 2,\"IP\",\"web\""},
                      {Removal::kUnsolicited, "+CREG: 1"}, {Removal::kLate, "OK"}},
                     "", Mode::kLateAnswer},
        // Input between commands has no command: nothing ends it, nothing is
        // its echo.
        AssemblyCase{"BetweenCommands", "", "OK\r\n+CMTI: \"SM\",3\r\n", false, "OK\r\n", "",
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
      {"+CTZV: \"+32\"", "AT\r\n", true},
      {"+CTZE: \"+32\",0", "AT+CGMI?\r\n", true},
      {"+CTZEU: \"+32\",0", "AT\r\n", true},
      {"+CSCON: 1", "AT+CGMM?\r\n", true},
      {"+CSCON: 0,1", "at+cscon?\r\n", false},
      {"+CPIN: READY", "AT+CFSN?\r\n", true},
      {"+CPIN: READY", "AT+CPIN?\r\n", false},
      {"+CPINR: SIM PIN,3,3", "AT\r\n", false},
      {"+CIEV: 1,2", "AT\r\n", true},
      {"+CGEV: ME DETACH", "AT\r\n", true},
      {"+CRING: VOICE", "AT\r\n", true},
      {"+CLIP: \"123\",129", "AT\r\n", true},
      {"+CCWA: \"123\",129,1", "AT\r\n", true},
      {"+CUSD: 0", "AT\r\n", true},
      {"+CIREPH: 1", "AT\r\n", true},
      {"+CUSATP: D0", "AT\r\n", true},
      {"+CMTI: \"SM\",1", "AT\r\n", true},
      {"+CMT: ,24", "AT\r\n", true},
      {"+CMTX: 1", "AT\r\n", false},
      {"+CDSI: \"SM\",1", "AT\r\n", true},
      {"+CDS: 25", "AT\r\n", true},
      {"+CBM: 88", "AT\r\n", true},
      {"+QIND: \"act\",\"LTE\"", "AT+CGMM?\r\n", true},
      {"+GTIND: 3", "AT\r\n", true},
      {"+QIND: 1", "AT+QIND?\r\n", false},
      {"+CGMM: \"KT590\"", "AT+CGMM?\r\n", false},
      {"+CREGX: 1", "AT\r\n", false},
      {"+IND: 1", "AT\r\n", false},
      {"OK", "AT\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUnsolicitedLine(c.line, c.command), c.unsolicited) << c.line << " / " << c.command;
  // Only a message shown directly carries a line of its own.
  for (const char* line : {"+CMT: ,24", "+CDS: 25", "+CBM: 88"}) EXPECT_TRUE(UnsolicitedLineHasBody(line)) << line;
  for (const char* line : {"+CMTI: \"SM\",1", "+CREG: 1", "RING"}) EXPECT_FALSE(UnsolicitedLineHasBody(line)) << line;
}

}  // namespace
