// The eSIM page's reply handling without a window: what each reply stores,
// the requests it queues next (taken straight from the engine's main AT
// queue, which no worker empties here), the dual-SIM poll, the URL chain and
// the store of the assistant's card-command replies.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ComThread_Process.h"
#include "module_info/EsimAccessCode.h"
#include "module_info/EsimLpaLastReply.h"
#include "module_info/EsimQueryReport.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"
#include "support/host_root.h"
#include "win32/message_box.h"

namespace {

using namespace std::chrono_literals;
using Page = moduleInfoPCIOT_ESIM;
using Requests = std::vector<std::pair<int, std::wstring>>;

// Drains the main AT queue and checks that each request carries the eSIM page's id. A line end is
// removed only where there is one, so a command queued without it still compares whole.
Requests TakeQueued() {
  Requests out;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) {
    EXPECT_EQ(item.m_nPageId, 115);
    std::wstring command = item.m_strCommand.str();
    if (command.size() >= 2 && command.substr(command.size() - 2) == L"\r\n") command.resize(command.size() - 2);
    out.emplace_back(item.m_nCmdIndex, command);
  }
  return out;
}

// Takes the reply text as it is, so a test can pass an echo, an error or a bare OK. Framed adds
// the usual shape of a success without echo.
CAtRequestItem Reply(int index, const std::wstring& reply) {
  CAtRequestItem item;
  item.m_nPageId = 115;
  item.m_nCmdIndex = index;
  item.m_strResponse = reply.c_str();
  return item;
}

std::wstring Framed(const std::wstring& lines) { return L"\r\n" + lines + L"\r\n\r\nOK\r\n"; }

std::string Journal() {
  std::ifstream in(win32::msgbox::JournalPath());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The page is one instance for the whole run: its fields, shown state and dual-SIM setting outlive
// a test. SetUp drains the queue and puts the page into a state in which it sends nothing unasked.
class EsimPageRepliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeQueued();
    page.SetShown(false);
    // With no wait before the switch, its next command can be read from the queue right after
    // HandleReply returns.
    page.SetDualSimSwitchWait(0ms);
    // A module whose dual-SIM setting is the physical path: no poll.
    page.HandleReply(Reply(Page::kCmdDualSimState, Framed(L"+GTDUALSIM: 0")));
  }
  testing_support::ScopedHostRoot root;  // the box journal lies there
  Page& page = *Page::GetInstance();
};

// The model decides which form of the identity queries goes out. IMEI, EID and ICCID have their
// own index per type, for example 14, 15 or 16 for the IMEI, so that each reply can later be read
// by the rule that fits its format.
TEST_F(EsimPageRepliesTest, ModelReplyRecognisesTheModuleAndRunsTheQueries) {
  const struct {
    std::wstring reply;
    int type;
    Requests identity;  // after the six closes
  } cases[] = {
      {Framed(L"KT590"), 2,
       {{12, L"ati8"}, {13, L"ati9"}, {16, L"at+cgsn"}, {23, L"at+gtesimid=1"}, {26, L"at+gtesimiccid?"},
        {26, L"at+gtesimiccid?"}, {49, L"AT+GTDUALSIM?"}}},
      {L"AT+CGMM\r\r\nKT610\r\n\r\nOK\r\n", 0,
       {{12, L"ati8"}, {13, L"ati9"}, {14, L"at+cgsn?"}, {21, L"AT+EID?"}, {24, L"at+iccid?"}, {24, L"at+iccid?"},
        {49, L"AT+GTDUALSIM?"}}},
      {Framed(L"KT380R+"), 1,
       {{12, L"ati8"}, {13, L"ati9"}, {15, L"at+cgsn"}, {22, L"at+gtesimid=1"}, {25, L"at+gtesimiccid?"},
        {25, L"at+gtesimiccid?"}, {49, L"AT+GTDUALSIM?"}}},
  };
  for (const auto& c : cases) {
    page.HandleReply(Reply(Page::kCmdModel, c.reply));
    EXPECT_EQ(page.ModuleType(), c.type);
    Requests queued = TakeQueued();
    // This must be an ASSERT: the loop and the iterator arithmetic below rely on at least six
    // entries being there.
    ASSERT_EQ(queued.size(), 6 + c.identity.size());
    for (int n = 0; n < 6; ++n)
      EXPECT_EQ(queued[static_cast<std::size_t>(n)],
                std::make_pair(32, L"AT+CSIM=10,\"0070800" + std::to_wstring(n) + L"00\""));
    // The order counts: the six closes come before the identity queries, the ICCID query goes out
    // twice, and the dual-SIM query is last.
    EXPECT_EQ(Requests(queued.begin() + 6, queued.end()), c.identity);
  }
  // An unknown model: type -1, nothing follows; the IMEI query then uses the type-0 form.
  page.HandleReply(Reply(Page::kCmdModel, Framed(L"Z100")));
  EXPECT_EQ(page.ModuleType(), -1);
  EXPECT_TRUE(TakeQueued().empty());
  page.QueryImei();
  // A type of -1 still has to give a usable IMEI query, so it shares index 14 and its command with
  // type 0.
  EXPECT_EQ(TakeQueued(), (Requests{{14, L"at+cgsn?"}}));
  // A failed model query stores nothing new.
  page.HandleReply(Reply(Page::kCmdModel, L"\r\nERROR\r\n"));
  EXPECT_TRUE(TakeQueued().empty());
}

// The stored values are not trimmed alike. Index 16 keeps the line end after the IMEI, and index
// 21 keeps both the blank after the colon and the line end, while quoted values come out bare.
// Code that uses these fields must expect that.
TEST_F(EsimPageRepliesTest, IdentityRepliesFillTheirFieldsWithAndWithoutEcho) {
  const struct {
    int index;
    std::wstring reply;
    const wchar_t* field;
    std::wstring value;
  } cases[] = {
      {12, Framed(L"\"89590.1000.00.29.20.00\""), L"fw", L"89590.1000.00.29.20.00"},
      {12, L"ati8\r\r\n\"89590.1000.00.30.00.00\"\r\n\r\nOK\r\n", L"fw", L"89590.1000.00.30.00.00"},
      {13, Framed(L"\"V1.00\""), L"hw", L"V1.00"},
      {16, Framed(L"865903040123456"), L"imei", L"865903040123456\r\n"},
      {14, Framed(L"+CGSN: \"865903040123457\""), L"imei", L"865903040123457"},
      {23, L"at+gtesimid=1\r\r\n+GTESIMID: \"89086030202200000024000012345678\"\r\n\r\nOK\r\n", L"eid",
       L"89086030202200000024000012345678"},
      {21, Framed(L"+EID: 89086030202200000024000012345679"), L"eid", L" 89086030202200000024000012345679\r\n"},
      {26, Framed(L"+GTESIMICCID: \"8949000000000000001F\""), L"iccid", L"8949000000000000001F"},
  };
  for (const auto& c : cases) {
    page.HandleReply(Reply(c.index, c.reply));
    EXPECT_EQ(std::wstring(page.Field(c.field).GetString()), c.value) << c.index << " " << c.reply.size();
  }
  // A refused query keeps the value it had.
  page.HandleReply(Reply(26, L"\r\n+CME ERROR: 10\r\n"));
  // The value still there is the one stored by the last table row, so this check depends on that
  // row staying last among the ICCID replies.
  EXPECT_EQ(std::wstring(page.Field(L"iccid").GetString()), L"8949000000000000001F");
  // Index 24 takes its own answer only after a card-command read found ICCIDs.
  page.HandleReply(Reply(24, Framed(L"+ICCID: 89860012345678901234")));
  EXPECT_EQ(std::wstring(page.Field(L"iccid").GetString()), L"8949000000000000001F");
}

// The poll needs three things: a setting other than 0, a shown page, and a second gone by since
// the last answer. The sleeps lie on either side of that second, so a change of the pace means
// changing them too.
TEST_F(EsimPageRepliesTest, DualSimPollKeepsOneOutstandingPacedAndSilentWhileHidden) {
  ComThread_Process& engine = *ComThread_Process::GetInstance();
  engine.SetTransport(ComThread_Process::kTransportCom, true);
  page.SetShown(true);
  page.HandleReply(Reply(Page::kCmdFirmware, Framed(L"\"x\"")));
  // One and a half seconds is longer than the pace, so a poll that ignored the setting would show
  // by now.
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(TakeQueued().empty()) << "a setting of 0 is not polled";

  // From here the replies go through the reply thread, which also does the timed polling.
  // WaitUntilRepliesHandled makes sure the answer was taken before the sleeps begin.
  page.OnATResponse(Reply(Page::kCmdDualSimState, Framed(L"+GTDUALSIM: 1")));
  ASSERT_TRUE(page.WaitUntilRepliesHandled(2s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(TakeQueued().empty()) << "no sooner than a second after the answer";
  std::this_thread::sleep_for(900ms);
  // About 1.4 seconds after the answer exactly one query is queued. It stays unanswered, and this
  // holds back any further poll in the next step.
  EXPECT_EQ(TakeQueued(), (Requests{{49, L"AT+GTDUALSIM?"}}));
  // Other replies meanwhile start no second poll.
  for (int i = 0; i < 5; ++i) page.OnATResponse(Reply(Page::kCmdFirmware, Framed(L"\"x\"")));
  ASSERT_TRUE(page.WaitUntilRepliesHandled(2s));
  std::this_thread::sleep_for(1300ms);
  // The five firmware replies and 1.3 seconds would be enough for another poll if the outstanding
  // one were not counted.
  EXPECT_TRUE(TakeQueued().empty());

  // Hidden: the answer leads to nothing until the page is back and a reply comes.
  page.SetShown(false);
  page.OnATResponse(Reply(Page::kCmdDualSimState, Framed(L"+GTDUALSIM: 1")));
  ASSERT_TRUE(page.WaitUntilRepliesHandled(2s));
  std::this_thread::sleep_for(1300ms);
  EXPECT_TRUE(TakeQueued().empty());
  page.SetShown(true);
  // Showing the page alone sends nothing that this test waits for; a reply of any kind gets the
  // thread to look again. More than a second has passed since the last answer, so the poll is due
  // at once and 400 ms are enough.
  page.OnATResponse(Reply(Page::kCmdHardware, Framed(L"\"V1.00\"")));
  ASSERT_TRUE(page.WaitUntilRepliesHandled(2s));
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(TakeQueued(), (Requests{{49, L"AT+GTDUALSIM?"}}));
  // Page and engine are shared with the other tests, so both are put back, or polls could slip
  // into their queues.
  page.SetShown(false);
  engine.SetTransport(ComThread_Process::kTransportCom, false);
}

TEST_F(EsimPageRepliesTest, SwitchToEsimGoesOnWithTheSwitchWhileTheSettingHoldsAZero) {
  page.HandleReply(Reply(Page::kCmdDualSimSwitch, Framed(L"+GTDUALSIM: (0,1)")));
  // The reply "(0,1)" holds a zero, so the switch command follows under the same index, 48. Its
  // own answer comes back to the same handler, where a plain OK without a zero ends the exchange.
  EXPECT_EQ(TakeQueued(), (Requests{{48, L"AT+GTDUALSIM=1"}}));
  EXPECT_NE(Journal().find("It may take a long time, please be patient!"), std::string::npos);
  page.HandleReply(Reply(Page::kCmdDualSimSwitch, L"\r\nOK\r\n"));
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_EQ(std::wstring(page.DualSimReply().GetString()), L"\r\nOK\r\n");
}

TEST_F(EsimPageRepliesTest, UrlChainAdvancesOnOkAndStopsWithABoxOnFailure) {
  page.HandleReply(Reply(Page::kCmdConfigUrl, L"\r\nOK\r\n"));
  page.HandleReply(Reply(Page::kCmdNvmSync, L"\r\nOK\r\n"));
  page.HandleReply(Reply(Page::kCmdRebootStep1, L"\r\nOK\r\n"));
  // Each OK queues just the next command, so three answers give indexes 3, 4 and 5. The queue is
  // read once at the end, which checks their order as well.
  EXPECT_EQ(TakeQueued(),
            (Requests{{3, L"at@nvm:store_nvm_sync(cal_ght_mqtt)"}, {4, L"at+gtcd=1"}, {5, L"at+gttrigcd"}}));
  page.HandleReply(Reply(Page::kCmdRebootStep2, L"\r\nOK\r\n"));
  const std::string boxes = Journal();
  // Boxes are appended to the journal as they are shown, so a smaller position means an earlier
  // box.
  EXPECT_LT(boxes.find("The Module Will Reboot, Please Wait!"), boxes.find("After Module Restart, Please Reconnect MBIM Again!"));
  page.HandleReply(Reply(Page::kCmdCodeVerify, L"\r\n+CME ERROR: 16\r\n"));
  EXPECT_TRUE(TakeQueued().empty());
  // A refused unlock ends the chain with a box; the URL must not be written after it.
  EXPECT_NE(Journal().find("Set Code Verify is FAIL!"), std::string::npos);
  // The unlock answered OK, but the URL edit is empty now.
  page.HandleReply(Reply(Page::kCmdCodeVerify, L"\r\nOK\r\n"));
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_NE(Journal().find("Please enter effect URL!"), std::string::npos);
}

TEST_F(EsimPageRepliesTest, CardCommandRepliesGoWholeIntoTheStore) {
  // The mark has to be taken before the reply is handed over. The store is shared by the whole
  // process, and without the mark an older reply could be taken for this one.
  const std::uint64_t mark = EsimLpaLastReply::Instance().Mark();
  const std::wstring reply = L"AT+CGLA=1,10,\"81C0000010\"\r\r\n+CGLA: 4,\"9000\"\r\n\r\nOK\r\n";
  page.OnATResponse(Reply(Page::kCmdLpa, reply));
  CStringW got;
  ASSERT_TRUE(EsimLpaLastReply::Instance().WaitAfter(mark, 2s, got));
  // The text is kept with echo, line ends and OK, since taking it apart is left to the reader.
  EXPECT_EQ(std::wstring(got.GetString()), reply);
  ASSERT_TRUE(page.WaitUntilRepliesHandled(2s));
  EXPECT_TRUE(TakeQueued().empty());
}

// Exactly eight values with 0x and two hex digits pass. The last bad text has eight fields between
// its commas, but the second is empty, so counting fields alone would not reject it.
TEST(EsimAccessCode, EightByteValuesOrNothing) {
  CStringW code;
  EXPECT_TRUE(ParseEsimAccessCode(L"0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0", code));
  EXPECT_EQ(std::wstring(code.GetString()), L"0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0");
  for (const wchar_t* bad : {L"", L"0x12, 0x34", L"0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x00",
                             L"0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xG0", L"12, 34, 56, 78, 9A, BC, DE, F0",
                             L"0x12,, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE"})
    EXPECT_FALSE(ParseEsimAccessCode(bad, code)) << bad;
}

// Labels are padded on the left to 17 characters. Date and time parts carry no leading zeros
// (2026-3-7 9:5:3), empty values keep their line, and the line end inside the IMEI value must not
// produce a blank line.
TEST(EsimQueryReport, NineLinesEndedByCrLf) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 7;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 3;
  const std::string text = EsimQueryReportText(
      t, {L"KT590", L"", L"", L"89590.1000.00.29.20.00", L"V1.00", L"865903040123456\r\n", L"8908", L"8986"});
  EXPECT_EQ(text,
            "[        Save Time]: 2026-3-7 9:5:3\r\n"
            "[      Module Info]: KT590\r\n"
            "[Installer Version]: \r\n"
            "[   Driver Version]: \r\n"
            "[ Firmware Version]: 89590.1000.00.29.20.00\r\n"
            "[ Hardware Version]: V1.00\r\n"
            "[        IMEI Info]: 865903040123456\r\n"
            "[         EID Info]: 8908\r\n"
            "[       ICCID Info]: 8986\r\n");
  // A folder that does not exist is reported as false; the writer does not create it.
  EXPECT_FALSE(WriteEsimQueryReport(L"/nonexistent-folder/QueryInfo.txt", text));
}

}  // namespace
