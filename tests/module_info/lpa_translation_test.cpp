// The AT translation of the assistant's card texts, through the command
// engine, the result dispatcher and the eSIM page object against the
// simulated module over COM: what each driver text becomes on the AT port,
// how each reply is converted, and that every command takes its own reply.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/lpa_api.h"
#include "lpa_card_road.h"
#include "module_info/LpaAtTranslation.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kSelect = "AT+CSIM=44,\"01A4040010A0000005591010FFFFFFFF890000010000\"\r";
const std::string kSelectNoLe = "AT+CSIM=42,\"01A4040010A0000005591010FFFFFFFF8900000100\"\r";
const std::string kClose = "AT+CSIM=10,\"0070800100\"\r";
const std::string kEid = "AT+CSIM=24,\"81E2910006BF3E035C015A00\"\r";
const std::string kCcho = "AT+CCHO=\"A0000005591010FFFFFFFF8900000100\"";

class LpaTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(road.connected());
    ASSERT_EQ(road.Order("set dualsim 1"), "ok");
    LpaAtTranslationSetSession(0);
    LpaAtTranslationSetReplyBound(kLpaReplyBound);
  }
  void TearDown() override { LpaAtTranslationSetSession(0); }
  // Writes a driver text and gives what the driver then finds.
  std::string Write(const std::string& text) {
    EXPECT_EQ(pciot_lpa_write(text.c_str(), static_cast<std::int32_t>(text.size())), static_cast<std::int32_t>(text.size()));
    return LpaModemReplyBuffer;
  }
  std::vector<std::string> NewCommands() {
    std::vector<std::string> all = road.AtLog();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
    seen = all.size();
    return fresh;
  }

  testing_support::ScopedHostRoot root;
  lpa_road::CardRoad road{root.path(), lpa_road::CardRoad::Transport::kCom};
  std::size_t seen = 0;
};

TEST_F(LpaTranslationTest, OpeningSelectExchangeAndCloseTakeTheirCommands) {
  ASSERT_TRUE(road.WaitCommands(1));
  NewCommands();
  EXPECT_EQ(Write("AT+CSIM=10,\"0070000001\"\r"), "+CSIM: 6,\"019000\"\rOK");
  for (const std::string& select : {kSelect, kSelectNoLe}) {
    const std::string answer = Write(select);
    EXPECT_EQ(answer.substr(0, 12), "+CSIM: 240,\"");
    EXPECT_EQ(answer.substr(answer.size() - 8), "9000\"\rOK");
    EXPECT_EQ(LpaAtTranslationSession(), select == kSelect ? 1 : 2);
  }
  EXPECT_EQ(Write(kEid), "+CSIM: 46,\"BF3E125A10" "89086030202200000024000012345678" "9000\"\r\n\r\nOK\r\n");
  EXPECT_EQ(Write(kClose), "+CSIM: 4,\"9000\"\rOK");
  EXPECT_EQ(LpaAtTranslationSession(), 0);
  EXPECT_EQ(NewCommands(), (std::vector<std::string>{kCcho, kCcho, "AT+CGLA=2,24,\"81E2910006BF3E035C015A00\"", "AT+CCHC=2"}));

  // With no session recorded, a data exchange and a close send nothing.
  EXPECT_EQ(Write(kEid), "\r\nERROR\r\n");
  EXPECT_EQ(Write(kClose), "+CSIM: 4,\"9000\"\rOK");
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(NewCommands().empty());
}

TEST_F(LpaTranslationTest, SessionIdsAreReadFromEveryReplyForm) {
  const struct {
    const char* setup;
    std::int32_t session;
  } cases[] = {
      {"euicc session 1", 1},
      {"euicc ccho prefix on", 1},  // "+CCHO: 1"
      {"euicc session 12", 12},
      {"answer AT+CCHO=* \\n", 0},  // empty information lines
      {"fail AT+CCHO=* error", 0},
      {"fail AT+CCHO=* cme 3", 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(road.Order("euicc session 1"), "ok");
    ASSERT_EQ(road.Order(c.setup), "ok") << c.setup;
    LpaAtTranslationSetSession(0);
    const std::string answer = Write(kSelect);
    EXPECT_EQ(LpaAtTranslationSession(), c.session) << c.setup;
    if (c.session) {
      EXPECT_EQ(answer.substr(0, 12), "+CSIM: 240,\"") << c.setup;
      EXPECT_EQ(Write(kClose), "+CSIM: 4,\"9000\"\rOK") << c.setup;
    } else {
      EXPECT_EQ(answer, "\r\nERROR\r\n\r\n") << c.setup;
    }
    road.Order("fail AT+CCHO=* off");
    road.Order("euicc ccho prefix off");
  }
  // Echo on (the eSIM page turns it on): the id is still found.
  lpa_road::CardRoad::Queue(L"ATE1");
  ASSERT_EQ(road.Order("euicc session 7"), "ok");
  Write(kSelect);
  EXPECT_EQ(LpaAtTranslationSession(), 7);
  EXPECT_EQ(Write(kEid).substr(0, 10), "+CSIM: 46,");
  EXPECT_EQ(Write(kClose), "+CSIM: 4,\"9000\"\rOK");
}

TEST_F(LpaTranslationTest, ErrorsComeAtOnceAndTheLastCglaLineIsTaken) {
  Write(kSelect);
  ASSERT_EQ(LpaAtTranslationSession(), 1);
  ASSERT_EQ(road.Order("answer AT+CGLA=* +CGLA: 4,\"6A82\"\\n+CGLA: 4,\"9000\""), "ok");
  EXPECT_EQ(Write(kEid), "+CSIM: 4,\"9000\"\r\n\r\nOK\r\n");
  for (const char* fault : {"fail AT+CGLA=* error", "fail AT+CGLA=* cme 21"}) {
    ASSERT_EQ(road.Order(fault), "ok");
    const auto start = Clock::now();
    EXPECT_EQ(Write(kEid), "\r\nERROR\r\n") << fault;
    EXPECT_LT(Clock::now() - start, 1s);
  }
  road.Order("fail AT+CGLA=* off");
  // A close the modem refuses: the driver gets ERROR, the session counts as gone.
  ASSERT_EQ(road.Order("fail AT+CCHC=* error"), "ok");
  EXPECT_EQ(Write(kClose), "\r\nERROR\r\n");
  EXPECT_EQ(LpaAtTranslationSession(), 0);
  road.Order("fail AT+CCHC=* off");
}

TEST_F(LpaTranslationTest, EachCommandTakesItsOwnReplyEvenWhenLate) {
  ASSERT_TRUE(lpaInitialize(root.path().c_str()));
  Write(kSelect);
  ASSERT_EQ(LpaAtTranslationSession(), 1);
  // A reply 2 s late is still its own command's.
  ASSERT_EQ(road.Order("delay at 2000"), "ok");
  const auto start = Clock::now();
  EXPECT_EQ(Write(kEid).substr(0, 10), "+CSIM: 46,");
  EXPECT_GE(Clock::now() - start, 1900ms);

  // Held up behind another page's slow commands past the bound: ERROR, and
  // the late reply goes to nobody.
  LpaAtTranslationSetReplyBound(1500ms);
  ASSERT_EQ(road.Order("delay at 800"), "ok");
  lpa_road::CardRoad::Queue(L"AT+CGMI?", 401);
  lpa_road::CardRoad::Queue(L"AT+CGMI?", 401);
  EXPECT_EQ(Write("AT+CSIM=10,\"81C0000010\"\r"), "\r\nERROR\r\n");
  ASSERT_EQ(road.Order("delay at 0"), "ok");
  std::this_thread::sleep_for(1500ms);  // the late reply comes meanwhile
  EXPECT_EQ(Write(kEid).substr(0, 10), "+CSIM: 46,");
  lpaUninitialize();
  std::ifstream in(root.path() / "lpa.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("late reply of card command"), std::string::npos);
}

}  // namespace

namespace {

// The conversion alone: a reply is judged by its final result line.
TEST(LpaReplyConversion, ReplyVerdictsByTheirFinalLine) {
  const struct {
    LpaAtTranslationState state;
    std::string reply;
    const char* out;
  } cases[] = {
      {kLpaStateExchange, "\r\n+CGLA: 4,\"9000\"\r\n\r\nOK\r\n", "+CSIM: 4,\"9000\"\r\n\r\nOK\r\n"},
      {kLpaStateExchange, "\r\n+CGLA: 4,\"9000\"\r\n\r\nERROR\r\n", "\r\nERROR\r\n"},
      {kLpaStateExchange, "\r\n+CGLA: 2,\"OK\"\r\n", "\r\nERROR\r\n"},  // "OK" inside a value is no verdict
      {kLpaStateExchange, "\r\n+CGLA: 4,\"9000\"\r\n\r\nOK\r\n" + std::string(16384, ' '), "\r\nERROR\r\n"},
      {kLpaStateOpening, "\r\n3\r\n\r\nERROR\r\n", "\r\nERROR\r\n\r\n"},
      {kLpaStateOpening, "\r\n123\r\n\r\nOK\r\n", "\r\nERROR\r\n\r\n"},
      {kLpaStateClosing, "\r\n+CME ERROR: 21\r\n", "\r\nERROR\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<char> out(LPA_MODEM_REPLY_BUFFER_SIZE, '\0');
    LpaAtTranslationSetState(c.state);
    pciot_lpa_convert_reply(out.data(), c.reply.c_str());
    EXPECT_STREQ(out.data(), c.out) << c.reply.substr(0, 40);
  }
  LpaAtTranslationSetSession(0);
}

}  // namespace
