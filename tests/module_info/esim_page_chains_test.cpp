// The eSIM page's card chains without a window, driven by scripted card
// answers: the commands each step queues (channels, class bytes, GET
// RESPONSE on the chain's own channel), the verdict by status word and result
// byte, the closing sweep, one chain at a time, and the bound of a step.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ComThread_Process.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"
#include "support/host_root.h"
#include "win32/message_box.h"

namespace {

using namespace std::chrono_literals;
using Page = moduleInfoPCIOT_ESIM;
using Requests = std::vector<std::pair<int, std::wstring>>;

// Pops until the main AT queue is empty, so each call returns what was queued since the one
// before. The last two characters of a command are cut off unchecked as its line end, which lets
// the tests compare bare command text.
Requests TakeQueued() {
  Requests out;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) {
    std::wstring command = item.m_strCommand.str();
    if (command.size() >= 2) command.resize(command.size() - 2);
    out.emplace_back(item.m_nCmdIndex, command);
  }
  return out;
}

// Builds a successful AT answer around a card response. The length field counts hex digits, not
// bytes: "9000" becomes +CSIM: 4,"9000". The card's verdict lies in the hex alone, since the AT
// layer always says OK here.
CAtRequestItem Csim(int index, const std::string& hex) {
  CAtRequestItem item;
  item.m_nPageId = 115;
  item.m_nCmdIndex = index;
  const std::string reply = "\r\n+CSIM: " + std::to_string(hex.size()) + ",\"" + hex + "\"\r\n\r\nOK\r\n";
  item.m_strResponse = CStringW(reply.c_str());
  return item;
}

// The closing sweep: one MANAGE CHANNEL close for each of the channels 0 to 5, all under index 32.
// A higher channel is not covered and needs a close of its own.
Requests Sweep() {
  Requests r;
  for (int n = 0; n < 6; ++n) r.emplace_back(32, L"AT+CSIM=10,\"0070800" + std::to_wstring(n) + L"00\"");
  return r;
}

// Reads the whole box journal anew at each call. Texts pile up during a test, so a find() also
// sees boxes of earlier steps; a journal that can't be opened reads as empty.
std::string Journal() {
  std::ifstream in(win32::msgbox::JournalPath());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The page and the engine are process-wide instances, so requests left by an earlier test would
// show up in the next one. SetUp therefore drains the queue first.
class EsimPageChainsTest : public ::testing::Test {
 protected:
  void SetUp() override { TakeQueued(); }
  testing_support::ScopedHostRoot root;
  Page& page = *Page::GetInstance();
};

// Follows one chain over channel 4, the first whose class byte has another form: 40 for plain
// commands and C0 for STORE DATA, where channels 0 to 3 add their number to 00 and 80. The line
// end after the ICCID must not count as digits.
TEST_F(EsimPageChainsTest, ActivationOnChannelFourFollowsGetResponseAndACardRefusalIsAFailure) {
  page.StartActivationWith(1, L"8949000000000000001F\r\n");
  EXPECT_TRUE(page.CardBusy());
  EXPECT_EQ(TakeQueued(), (Requests{{43, L"AT+CSIM=20,\"80AA000005A903830107\""}}));
  page.StartActivationWith(0, L"8949000000000000001F");  // a second start starts nothing
  EXPECT_TRUE(TakeQueued().empty());

  page.HandleReply(Csim(43, "9000"));
  EXPECT_EQ(TakeQueued(), (Requests{{44, L"AT+CSIM=10,\"0070000001\""}}));
  // The first byte, 04, is the opened channel and 9000 the status. From here on each command
  // carries that channel in its class byte.
  page.HandleReply(Csim(44, "049000"));
  EXPECT_EQ(TakeQueued(), (Requests{{45, L"AT+CSIM=42,\"40A4040010A0000005591010FFFFFFFF8900000100\""}}));
  // Status 61xx counts as success. After the SELECT its waiting data is not fetched; the chain
  // goes straight on to the profile command. The ICCID goes out with the digits of each byte
  // swapped: 89 49 ... 1F becomes 98 94 ... F1.
  page.HandleReply(Csim(45, "6176"));
  EXPECT_EQ(TakeQueued(), (Requests{{40, L"AT+CSIM=52,\"C0E2910014BF3111A00C5A0A989400000000000000F18101FF00\""}}));
  // Here the data is needed, as it holds the result byte: 6106 means 6 bytes wait, so GET RESPONSE
  // asks for 06 with class 40, on channel 4.
  page.HandleReply(Csim(40, "6106"));
  EXPECT_EQ(TakeQueued(), (Requests{{41, L"AT+CSIM=10,\"40C0000006\""}}));
  // The status word is 9000, yet the result byte before it is 02. The verdict needs both, so this
  // ends as a failure, and the channels are swept all the same.
  page.HandleReply(Csim(41, "BF31038001029000"));  // result 2: not disabled
  EXPECT_EQ(TakeQueued(), Sweep());
  EXPECT_FALSE(page.CardBusy());
  const std::string boxes = Journal();
  EXPECT_NE(boxes.find("[Activate] ESIM Profile Activate Step4 is Fail, Activate Fail"), std::string::npos);
  EXPECT_EQ(boxes.find("Activate Success"), std::string::npos);
}

// Channel 10 gives class 40 + (10 - 4) = 46, and C6 for the profile command. The sweep stops at
// channel 5, so a seventh close with 0A must follow it.
TEST_F(EsimPageChainsTest, DeactivationOnChannelTenClosesItsOwnChannelToo) {
  page.StartActivationWith(0, L"89860012345678901234");
  TakeQueued();
  page.HandleReply(Csim(43, "9000"));
  page.HandleReply(Csim(44, "0A9000"));
  page.HandleReply(Csim(45, "9000"));
  Requests queued = TakeQueued();
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[1].second, L"AT+CSIM=42,\"46A4040010A0000005591010FFFFFFFF8900000100\"");
  EXPECT_EQ(queued[2], (std::make_pair(37, std::wstring(L"AT+CSIM=52,\"C6E2910014BF3211A00C5A0A98680021436587092143"
                                                         L"8101FF00\""))));
  page.HandleReply(Csim(37, "BF32038001009000"));  // direct answer, result 0
  Requests sweep = Sweep();
  sweep.emplace_back(32, L"AT+CSIM=10,\"0070800A00\"");
  EXPECT_EQ(TakeQueued(), sweep);
  EXPECT_NE(Journal().find("[Deactivate] ESIM Profile Deactivate Success!"), std::string::npos);
}

TEST_F(EsimPageChainsTest, FailuresEndTheChainWithOrWithoutTheSweep) {
  const struct {
    // Answers are fed in order as pairs of command index and card response; the last one is the
    // failure under test. The flag beside them tells whether closes must follow.
    std::vector<std::pair<int, std::string>> answers;
    bool sweep;
  } cases[] = {
      {{{43, "6A88"}}, false},                                     // step 1: nothing to close
      {{{43, "9000"}, {44, "149000"}}, true},                       // channel 20 does not exist
      {{{43, "9000"}, {44, "9000"}}, true},                         // no channel byte
      {{{43, "9000"}, {44, "029000"}, {45, "6A82"}}, true},         // no ISD-R
      {{{43, "9000"}, {44, "029000"}, {45, "9000"}, {40, "6985"}}, true},
      {{{43, "9000"}, {44, "029000"}, {45, "9000"}, {40, "BF31038001039000"}}, true},  // policy
  };
  for (const auto& c : cases) {
    // Each case starts a new chain, which works only if the failure before it released the page; a
    // busy page would ignore this start.
    page.StartActivationWith(1, L"8949000000000000001F");
    TakeQueued();
    for (const auto& [index, hex] : c.answers) page.HandleReply(Csim(index, hex));
    Requests queued = TakeQueued();
    EXPECT_FALSE(page.CardBusy());
    if (c.sweep) {
      ASSERT_GE(queued.size(), 6u) << c.answers.back().second;
      // The queue was not drained between the answers, so the commands of the middle steps come
      // first. Only the last six entries are the sweep.
      EXPECT_EQ(Requests(queued.end() - 6, queued.end()), Sweep()) << c.answers.back().second;
    } else {
      // A refusal of the first command comes before a channel was asked for, hence no closes.
      EXPECT_TRUE(queued.empty());
    }
  }
  // An empty choice is told per direction, and nothing is queued.
  page.StartActivationWith(1, L"");
  page.StartActivationWith(0, L"");
  EXPECT_TRUE(TakeQueued().empty());
  const std::string boxes = Journal();
  EXPECT_NE(boxes.find("Current Need Activate Profile Info is Empty, Please Choose Profile First!"), std::string::npos);
  EXPECT_NE(boxes.find("Current Need Deactivate Profile Info is Empty, Please Choose Profile First!"), std::string::npos);
  // A text that is not 20 digits queues nothing.
  page.StartActivationWith(1, L"894900000000000001F");
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_NE(Journal().find("The chosen ICCID must have 20 digits!"), std::string::npos);
}

TEST_F(EsimPageChainsTest, TheIccidQueryStartsOneMethodTwoThatFindsTheCardsIccids) {
  CAtRequestItem iccid;
  iccid.m_nPageId = 115;
  iccid.m_nCmdIndex = 24;
  iccid.m_strResponse = L"\r\n+ICCID: 89860012345678901234\r\n\r\nOK\r\n";
  page.HandleReply(iccid);
  page.HandleReply(iccid);  // the query goes twice
  Requests queued = TakeQueued();
  Requests expected = Sweep();
  expected.emplace_back(27, L"AT+CSIM=20,\"80AA000005A903830107\"");
  // Two equal replies lead to one sweep and one chain start. The second finds the chain running
  // and must add nothing.
  EXPECT_EQ(queued, expected);

  page.HandleReply(Csim(27, "9000"));
  page.HandleReply(Csim(28, "039000"));
  page.HandleReply(Csim(29, "6176"));
  page.HandleReply(Csim(30, "6159"));
  queued = TakeQueued();
  // One command per answer: open channel, SELECT, the profile list request and GET RESPONSE. On
  // channel 3 the classes are 83 and 03, and 6159 asks for 59 hex, that is 89 bytes.
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(queued[2].second, L"AT+CSIM=26,\"83E2910008BF2D055C035A9295\"");
  EXPECT_EQ(queued[3], (std::make_pair(31, std::wstring(L"AT+CSIM=10,\"03C0000059\""))));
  page.HandleReply(Csim(31,
                        "BF2D56A054E3175A0A98680021436587092143920653696D6E6574950102E31A5A0A98680099000000000091"
                        "9209426F6F747374726170950101E31D5A0A989400000000000000F1920C546573742050726F66696C65950100"
                        "9000"));
  EXPECT_EQ(TakeQueued(), Sweep());
  // The list holds three profiles; the field shows the ICCID of the first, with 98 68 00 21 ...
  // swapped back to 89 86 00 12 ...
  EXPECT_EQ(std::wstring(page.Field(L"iccid").GetString()), L"89860012345678901234");
  EXPECT_FALSE(page.CardBusy());
  // Now the plain query's own answer is taken.
  iccid.m_strResponse = L"\r\n+ICCID: 8949000000000000001F\r\n\r\nOK\r\n";
  page.HandleReply(iccid);
  EXPECT_EQ(std::wstring(page.Field(L"iccid").GetString()), L"8949000000000000001F");
  EXPECT_TRUE(TakeQueued().empty());
}

TEST_F(EsimPageChainsTest, AStepWithoutAReplyEndsTheChainWithinItsBound) {
  page.StartActivationWith(1, L"8949000000000000001F");
  page.HandleReply(Csim(43, "9000"));
  TakeQueued();
  // The reply thread watches the bound once it runs.
  CAtRequestItem nudge;
  nudge.m_nPageId = 115;
  nudge.m_nCmdIndex = 999;
  // OnATResponse goes through the reply thread, unlike HandleReply, which works in the caller.
  page.OnATResponse(nudge);
  const auto start = std::chrono::steady_clock::now();
  while (page.CardBusy() && std::chrono::steady_clock::now() - start < Page::kChainStepLimit + 3s)
    std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(page.CardBusy());
  // The step began a little before the clock was started, so the lower bound allows one second
  // less than the limit.
  EXPECT_GE(std::chrono::steady_clock::now() - start, Page::kChainStepLimit - 1s);
  // The sweep has to be queued by the time CardBusy turns false, as the queue is read right after
  // that.
  EXPECT_EQ(TakeQueued(), Sweep());
}

}  // namespace
