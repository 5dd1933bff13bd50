// The page's dispatch and its RX and antenna path tools: the indices it does
// not look at, the refresh that blanks what the page shows, the path checks
// and commands, and the path replies.
#include "controls/QV_EditList_EX.h"
#include "ota_page_support.h"

namespace {

using namespace ota_test;

// Drives the page from both ends: Feed hands it replies, whose results are read as slot texts or
// as boxes in the sink, and Click presses its buttons, whose results are queued commands or
// journal boxes. Slot texts reach the labels only after PostPageShow and a drain of the paint
// manager. Reading the queue, the sink or the journal also uses up what was read, so each check
// sees only what came since the one before, and the order of the checks matters.
TEST_F(OtaPageTest, UnhandledIndicesAreDroppedAndRefreshBlanksThePage) {
  Feed(moduleInfoOTA::kCmdAntPathRead, Lines({"+GTRXPATHEN: 3,15"}));
  Page().PostPageShow();
  pm.DrainAsyncNotify();
  EXPECT_EQ(Find(L"1_10_RAT_Read_LB")->GetText().str(), L"LTE");
  for (int index : {8, 31, -1, 99}) Feed(index, Lines({"+GTRXPATHEN: 1,1"}, "ERROR"));
  EXPECT_EQ(SlotText(5), L"LTE");
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_TRUE(Taken().empty());

  CStringW rows = L"LTE,BAND 3,184,176;";
  PageSlotSetTxPowerRows(Find(L"1_10_TxPower_EditList_read"), &rows);
  Click(L"1_10_RX_Refresh_BT");
  EXPECT_EQ(Find(L"1_10_RAT_Read_LB")->GetText().str(), L"");
  std::vector<QV_EditListExRow> shown;
  Find<QV_EditList_EX>(L"1_10_TxPower_EditList_read")->GetRows(shown);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+EMCFC=10,1,1,1,100050,\"0\",,"});
  Click(L"1_10_ForceTxPower_Refresh_BT");
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+GTTXRTPO?"});
}

TEST_F(OtaPageTest, RxAndAntennaPathCommands) {
  Select(L"1_10_PCC_SCC_Write_CB", 2);
  // RX 2 is left out on purpose: one missing choice must stop the whole command.
  for (int i : {0, 1, 3}) Select((L"1_10_RX_" + std::to_wstring(i) + L"_Write_CB").c_str(), 1);
  Click(L"1_10_RX_Set_BT");
  EXPECT_EQ(UiBoxes(), std::vector<std::string>{"Please select all options!"});  // RX2 unselected
  EXPECT_TRUE(Taken().empty());
  // Index 0 is "OFF", which counts as a choice; only a combo without a selection is refused.
  Select(L"1_10_RX_2_Write_CB", 0);
  Click(L"1_10_RX_Set_BT");
  // The first digit is the carrier's index, 2 for "SCC 2". The second is a hex mask of the RX
  // paths: all four would give f, and RX 2 being off takes away 4, so 15 - 4 = 11 = b.
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"at+gtlhor=1,0,\"2b\""});

  // The combo indices are translated, not sent as they are: RAT 0 becomes 1 and RAT 2 becomes 15,
  // path 1 becomes 2 and path 4 becomes 15. A null box or command means that none is expected.
  const struct {
    int rat, path;
    const char* box;
    const wchar_t* command;
  } cases[] = {
      {0, 3, "UMTS do not support MIMO.", nullptr},
      {0, 4, nullptr, L"AT+GTRXPATHEN=1, 15"},
      {2, 1, nullptr, L"AT+GTRXPATHEN=15, 2"},
  };
  for (const auto& c : cases) {
    Select(L"1_10_RAT_CB", c.rat);
    Select(L"1_10_ANT_Mode_CB", c.path);
    Click(L"1_10_ANT_Set_BT");
    EXPECT_EQ(UiBoxes(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    EXPECT_EQ(TakenCommands(), c.command ? std::vector<std::wstring>{c.command} : std::vector<std::wstring>{});
  }
  Click(L"1_10_ANT_Read_BT");
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+GTRXPATHEN?"});
}

TEST_F(OtaPageTest, PathReplies) {
  // The rows share the page's slots and run in order. A value without a name is shown as its
  // number, as with RAT 7. The last row, "0f1", expects the texts that the "70" row before it
  // left.
  const struct {
    int index;
    std::string reply;
    std::vector<std::pair<int, const wchar_t*>> slots;
  } cases[] = {
      {moduleInfoOTA::kCmdAntPathRead, Lines({"+GTRXPATHEN: 7,3"}), {{5, L"7"}, {6, L"3"}}},
      {moduleInfoOTA::kCmdAntPathRead, Lines({"+GTRXPATHEN: 3,15"}), {{5, L"LTE"}, {6, L"ALL ANT"}}},
      {moduleInfoOTA::kCmdAntPathRead, Lines({}, "+CME ERROR: 50"), {{5, L"ERROR"}, {6, L"ERROR"}}},
      {moduleInfoOTA::kCmdRxPathReply, Lines({"x", "2f"}), {{0, L"SCC 2"}, {1, L"ON"}, {4, L"ON"}}},
      {moduleInfoOTA::kCmdRxPathReply, Lines({"x", "70"}), {{0, L"SCC 2"}, {1, L"OFF"}, {4, L"OFF"}}},
      {moduleInfoOTA::kCmdRxPathReply, Lines({"x", "0f1"}), {{0, L"SCC 2"}, {1, L"OFF"}}},
  };
  for (const auto& c : cases) {
    Feed(c.index, c.reply);
    for (const auto& [slot, text] : c.slots) EXPECT_EQ(SlotText(slot), text) << c.reply << " slot " << slot;
  }
  // The click blanks the labels, which still hold "ERROR" from the table, and its query is thrown
  // away so that only the reply counts.
  Click(L"1_10_ANT_Read_BT");
  Taken();
  Feed(moduleInfoOTA::kCmdAntPathRead, Lines({}));  // "OK" alone: the labels stay blank
  EXPECT_EQ(SlotText(5), L"");
  Feed(moduleInfoOTA::kCmdAntPathSet, Lines({}));
  // An empty reply counts as a failure, just like an explicit error.
  Feed(moduleInfoOTA::kCmdAntPathSet, "");
  EXPECT_EQ(sink.Take(), (std::vector<std::wstring>{L"Set succeeded!", L"Set failed!"}));
  Feed(moduleInfoOTA::kCmdSetResult, Lines({}, "ERROR"));
  EXPECT_EQ(sink.Take(), std::vector<std::wstring>{L"Set failed!"});
}

}  // namespace
