// The field pages without a window: the batches their Refresh queues, where
// each reply goes, the set-and-confirm rule, the attach state, and what their
// snapshots carry. Requests are taken straight from the engine's main AT
// queue, which no worker empties here.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "app/ToolConfigFile.h"
#include "module_info/moduleInfoAuxiliary.h"
#include "module_info/moduleInfoDataCall.h"
#include "module_info/moduleInfoDevice.h"
#include "module_info/moduleInfoSIM.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

using Requests = std::vector<std::pair<int, std::wstring>>;  // command index, command

// Everything queued since the last call, with the line end the queue added.
Requests TakeQueued(int pageId) {
  Requests out;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) {
    EXPECT_EQ(item.m_nPageId, pageId);
    out.emplace_back(item.m_nCmdIndex, item.m_strCommand.str());
  }
  return out;
}

// A finished item as the dispatcher hands it over: the command carries the
// line ends of both pushes.
CAtRequestItem Reply(int pageId, int index, const std::wstring& command, const std::wstring& reply) {
  CAtRequestItem item;
  item.m_nPageId = pageId;
  item.m_nCmdIndex = index;
  item.m_strCommand = (command + L"\r\n\r\n").c_str();
  item.m_strResponse = reply.c_str();
  return item;
}

const std::wstring kOk = L"\r\nOK\r\n";
const std::wstring kError = L"\r\nERROR\r\n";
const std::wstring kCmeError = L"\r\n+CME ERROR: 50\r\n";

template <class Page>
typename Page::Fields Snapshot(Page& page) {
  typename Page::Fields out;
  page.TakeFieldsSnapshot(&out);
  return out;
}

class FieldPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ComThread_Process::GetInstance()->MainAtQueue().Clear(); }
  testing_support::ScopedHostRoot root;
};

TEST_F(FieldPagesTest, RefreshQueuesEachPagesBatchInOrder) {
  moduleInfoDataCall::GetInstance()->Refresh();
  EXPECT_EQ(TakeQueued(103), (Requests{{4, L"AT+CGDCONT?\r\n"},
                                       {1, L"AT+CGATT?\r\n"},
                                       {2, L"AT+XDNS?\r\n"},
                                       {6, L"AT+CGEQOS?\r\n"},
                                       {3, L"AT+MGAUTH?\r\n"}}));
  moduleInfoDevice::GetInstance()->Refresh();
  EXPECT_EQ(TakeQueued(104), (Requests{{1, L"AT+CGMR\r\n"},
                                       {7, L"AT+CCLK?\r\n"},
                                       {9, L"AT+CFUN?\r\n"},
                                       {5, L"AT+CGMI\r\n"},
                                       {6, L"AT+CGMM\r\n"}}));
  moduleInfoAuxiliary::GetInstance()->Refresh();
  EXPECT_EQ(TakeQueued(109), (Requests{{1, L"AT+CLCK=?\r\n"}, {2, L"AT+CGSN?\r\n"}}));
  moduleInfoSIM::GetInstance()->Refresh();
  EXPECT_EQ(TakeQueued(108), (Requests{{3, L"AT+CCID?\r\n"}}));
}

TEST_F(FieldPagesTest, RepliesLandInTheirFieldsAndOnlyChangedOnesAreMarked) {
  moduleInfoDevice& device = *moduleInfoDevice::GetInstance();
  const struct {
    int index;
    std::wstring reply;
    int field;
  } cases[] = {
      {1, L"\r\n89590.1000.00.29.20.00\r\n\r\nOK\r\n", 0}, {5, L"\r\nQuvenda\r\n\r\nOK\r\n", 4},
      {6, L"\r\nKT590\r\n\r\nOK\r\n", 5},                  {7, L"\r\n+CCLK: \"24/03/07,09:05:03+32\"\r\n\r\nOK\r\n", 6},
      {9, L"\r\n+CFUN: 1\r\n\r\nOK\r\n", 7},
  };
  for (const auto& c : cases) {
    device.OnATResponse(Reply(104, c.index, L"AT+X", c.reply));
    const DevicePageFields snap = Snapshot(device);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(snap.fields[i].changed, i == c.field ? 1 : 0) << c.index << " field " << i;
    EXPECT_EQ(snap.fields[c.field].text.str(), c.reply) << c.index;  // the whole reply, line ends included
  }
  // Never queried: the defaults stay, unmarked.
  const DevicePageFields snap = Snapshot(device);
  for (int i : {1, 2, 3}) EXPECT_EQ(snap.fields[i].text.str(), L"no support");

  // Two replies before one snapshot: the second is shown.
  moduleInfoSIM& sim = *moduleInfoSIM::GetInstance();
  sim.OnATResponse(Reply(108, 3, L"AT+CCID?", L"first"));
  sim.OnATResponse(Reply(108, 3, L"AT+CCID?", L"second"));
  sim.OnATResponse(Reply(108, 99, L"AT+CCID?", L"unknown index"));
  SimPageFields simSnap = Snapshot(sim);
  EXPECT_EQ(simSnap.fields[2].text.str(), L"second");
  EXPECT_EQ(simSnap.fields[2].changed, 1);
  // The next snapshot carries no marks.
  simSnap = Snapshot(sim);
  for (const auto& f : simSnap.fields) EXPECT_EQ(f.changed, 0);
  // An active-SIM command the module refused shows the error reply.
  sim.OnATResponse(Reply(108, 6, L"AT+GTDUALSIM=2", kCmeError));
  simSnap = Snapshot(sim);
  EXPECT_EQ(simSnap.fields[4].text.str(), kCmeError);
  EXPECT_EQ(simSnap.fields[4].changed, 1);
}

TEST_F(FieldPagesTest, AcceptedSetsQueryAgainAndRefusedOnesDoNot) {
  moduleInfoDevice& device = *moduleInfoDevice::GetInstance();
  moduleInfoAuxiliary& aux = *moduleInfoAuxiliary::GetInstance();
  const struct {
    const char* what;
    std::wstring reply;
    bool accepted;
  } cases[] = {
      {"OK", kOk, true},
      {"ERROR", kError, false},
      {"+CME ERROR", kCmeError, false},
  };
  for (const auto& c : cases) {
    device.OnATResponse(Reply(104, 10, L"AT+CFUN=4", c.reply));
    const Requests cfun = c.accepted ? Requests{{9, L"AT+CFUN?\r\n"}} : Requests{};
    EXPECT_EQ(TakeQueued(104), cfun) << c.what;
    aux.OnATResponse(Reply(109, 3, L"AT+GTIMEIENC=1", c.reply));
    const Requests imei = c.accepted ? Requests{{2, L"AT+CGSN?\r\n"}} : Requests{};
    EXPECT_EQ(TakeQueued(109), imei) << c.what;

    // The clock shown after an accepted setting is the value of the command
    // as sent, after its first "=".
    Snapshot(device);
    device.OnATResponse(Reply(104, 8, L"AT+CCLK=\"25/01/02,03:04:05+00\"", c.reply));
    const DevicePageFields snap = Snapshot(device);
    EXPECT_EQ(snap.fields[6].changed, c.accepted ? 1 : 0) << c.what;
    if (c.accepted) {
      EXPECT_EQ(snap.fields[6].text.str(), L"\"25/01/02,03:04:05+00\"");
    }
  }
  // A clock command without "=" shows the whole command as typed, and the
  // text tools log that the separator is missing.
  const std::filesystem::path folder = root.path() / "C" / "Orvessa";
  std::filesystem::create_directories(folder);
  ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
  CAppLog::GetInstance()->EnableFile();
  device.OnATResponse(Reply(104, 8, L"AT+CCLK", kOk));
  EXPECT_EQ(Snapshot(device).fields[6].text.str(), L"AT+CCLK");
  std::ifstream log(folder / "Orvessa.log");
  const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logText.find("要解析的字符串[AT+CCLK],不包含分隔符[=],解析失败！"), std::string::npos) << logText;
  EXPECT_TRUE(TakeQueued(104).empty());  // a clock setting queues nothing
}

TEST_F(FieldPagesTest, SetOperationsSendTheEditTextUnchanged) {
  // No window: the edits are not found, so each set sends an empty command,
  // which the queue turns into a bare line end.
  moduleInfoDevice::GetInstance()->SetCurrentTime();
  moduleInfoDevice::GetInstance()->SetWorkingMode();
  EXPECT_EQ(TakeQueued(104), (Requests{{8, L"\r\n"}, {10, L"\r\n"}}));
  // The GPS switch queues the bare "AT+" with index 3; the diagnostic one
  // sends nothing.
  moduleInfoAuxiliary::GetInstance()->OnDiagPortPower();
  EXPECT_TRUE(TakeQueued(109).empty());
  moduleInfoAuxiliary::GetInstance()->OnGpsPower();
  EXPECT_EQ(TakeQueued(109), (Requests{{3, L"AT+\r\n"}}));
  // Its ERROR reply changes nothing and queues nothing.
  moduleInfoAuxiliary::GetInstance()->OnATResponse(Reply(109, 3, L"AT+", kError));
  EXPECT_TRUE(TakeQueued(109).empty());
  for (const auto& f : Snapshot(*moduleInfoAuxiliary::GetInstance()).fields) EXPECT_EQ(f.changed, 0);
}

TEST_F(FieldPagesTest, TheAttachStateIsTheValueOfTheCgattLine) {
  const struct {
    std::wstring reply;
    int state;
  } cases[] = {
      {L"\r\n+CGATT: 1\r\n\r\nOK\r\n", 1}, {L"\r\n+CGATT: 0\r\n\r\nOK\r\n", 0}, {kError, 0},
      {L"\r\n+CGATT: 10\r\n\r\nOK\r\n", 0}, {L"+CGATT:1", 1},                     {L"1", 0},
      {L"", 0},
  };
  moduleInfoDataCall& page = *moduleInfoDataCall::GetInstance();
  for (const auto& c : cases) {
    EXPECT_EQ(moduleInfoDataCall::AttachStateOf(c.reply.c_str()), c.state) << c.reply.c_str();
    page.OnATResponse(Reply(103, 1, L"AT+CGATT?", c.reply));
    const DataCallPageFields snap = Snapshot(page);
    EXPECT_EQ(snap.fields[0].changed, 1);
    EXPECT_EQ(snap.fields[0].text.str(), c.state ? L"1" : L"0");
  }
}

TEST_F(FieldPagesTest, DataCallRepliesAreCutAtTheirCommas) {
  moduleInfoDataCall& page = *moduleInfoDataCall::GetInstance();
  page.OnATResponse(Reply(103, 4, L"AT+CGDCONT?",
                          L"\r\n+CGDCONT: 1,\"IPV4V6\",\"cmnet\",\"10.45.12.7\",0,0\r\n"
                          L"+CGDCONT: 2,\"IPV6\",\"ims\",\"0.0.0.0\",0,0\r\n\r\nOK\r\n"));
  page.OnATResponse(Reply(103, 2, L"AT+XDNS?", L"\r\n+XDNS: 1,\"8.8.8.8\",\"8.8.4.4\"\r\n\r\nOK\r\n"));
  DataCallPageFields snap = Snapshot(page);
  EXPECT_EQ(snap.fields[5].text.str(), L"+CGDCONT: 1");  // the context id keeps the prefix
  EXPECT_EQ(snap.fields[4].text.str(), L"\"cmnet\"");     // quotes are kept
  EXPECT_EQ(snap.fields[1].text.str(), L"\"10.45.12.7\"");
  EXPECT_EQ(snap.fields[2].text.str(), L"\"8.8.8.8\"");
  EXPECT_EQ(snap.fields[6].text.str(), L"no support");  // no packet statistics query with one SIM
  EXPECT_EQ(snap.fields[6].changed, 0);
  // A DNS reply without a comma is shown whole.
  page.OnATResponse(Reply(103, 2, L"AT+XDNS?", kError));
  snap = Snapshot(page);
  EXPECT_EQ(snap.fields[2].text.str(), kError);
}

TEST_F(FieldPagesTest, SimRefreshSetsTheModeUnmarkedUnderTheFieldLock) {
  moduleInfoSIM& page = *moduleInfoSIM::GetInstance();
  page.Refresh();
  const SimPageFields snap = Snapshot(page);
  EXPECT_EQ(snap.fields[0].text.str(), L"单卡单待");
  EXPECT_EQ(snap.fields[0].changed, 0);  // the label is set directly
  EXPECT_EQ(snap.fields[4].text.str(), L"no support");
}

}  // namespace
