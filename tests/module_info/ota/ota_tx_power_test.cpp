// The TX power tables: the default-power chain (one request after each
// reply, one "AT+EFMAXPWR?" at its end, a Refresh in mid-read, the watchdog
// and late replies), the "AT+EFMAXPWR?" lines, the row texts, and the table
// writes with their checks and batches.
#include <chrono>
#include <thread>

#include "controls/QV_EditList_EX.h"
#include "ota_page_support.h"

namespace {

using namespace ota_test;
using namespace std::chrono_literals;

// The length field is counted from the hex text, so "E8" gives +EMCFC: 10,1,1,1,2,"E8". Replies
// whose length doesn't fit have to be written out by hand.
std::string DefaultReply(const char* hex) {
  return Lines({(std::string("+EMCFC: 10,1,1,1,") + std::to_string(std::string(hex).size()) + ",\"" + hex + "\"").c_str()});
}

// Plays the module's side of the default-power chain. The page queues its next request only when
// the last one is answered, so a test moves the chain on by taking a request and answering it.
class OtaTxPowerTest : public OtaPageTest {
 protected:
  // Answers the outstanding default read until the chain stops asking.
  int RunDefaultChain(const char* hex = "B8") {
    int answered = 0;
    // Each answer may queue the next request, so the queue is drained again until it comes back
    // empty. The count returned covers default reads only.
    for (;;) {
      std::vector<CAtRequestItem> items = Taken();
      if (items.empty()) return answered;
      for (CAtRequestItem& i : items) {
        // Anything that isn't a default read is kept unanswered in pending. That is how the
        // closing maximum read can be checked after the chain has ended.
        if (i.m_nCmdIndex != moduleInfoOTA::kCmdDefaultPower) {
          pending.push_back(i);
          continue;
        }
        ++answered;
        Answer(i, DefaultReply(hex));
      }
    }
  }
  QV_EditList_EX* List() { return Find<QV_EditList_EX>(L"1_10_TxPower_EditList_read"); }
  std::vector<QV_EditListExRow> Rows() {
    std::vector<QV_EditListExRow> rows;
    List()->GetRows(rows);
    return rows;
  }
  // Called before a test looks at the list or the buttons: it posts the page show and then runs
  // the queued notifications at once on the test's own thread.
  void FlushToUi() { Page().PostPageShow(); pm.DrainAsyncNotify(); }
  std::vector<CAtRequestItem> pending;
};

TEST_F(OtaTxPowerTest, DefaultReadSendsEachRequestAfterThePreviousReplyThenOneMaximumRead) {
  Page().StartTxPowerDefaultsRead();
  std::vector<CAtRequestItem> first = Taken();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(Commands(first)[0], L"AT+EMCFC=10,1,1,1,100050,\"0\",,");
  Answer(first[0], DefaultReply("E8"));
  std::vector<CAtRequestItem> second = Taken();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(Commands(second)[0], L"AT+EMCFC=10,1,1,1,100050,\"1\",,");
  Answer(second[0], DefaultReply("C0"));
  // Two requests were answered by hand above and the helper answers the other 53. Together they
  // cover slots 0 to 54, the holes included, because a slot without a band is still asked for.
  EXPECT_EQ(RunDefaultChain() + 2, 55);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(Commands(pending)[0], L"AT+EFMAXPWR?");
  const std::vector<TxPowerDefaultRecord> records = Page().DefaultRecords();
  ASSERT_EQ(records.size(), 52u);  // slots 22, 24, 32 add nothing
  EXPECT_EQ(records[0].key, " 1_BAND 1");
  // The reply holds hex and the record holds decimal text: E8 is 14 * 16 + 8 = 232, and C0 is 12 *
  // 16 = 192.
  EXPECT_EQ(records[0].defaultPower.str(), L"232");
  EXPECT_EQ(records[1].defaultPower.str(), L"192");
  // The last slot, 54, ends up at index 51, since the three holes before it add no record.
  EXPECT_EQ(records[51].key, " 7_N 79");
  EXPECT_FALSE(Page().DefaultReadRunning());
  FlushToUi();
  EXPECT_TRUE(Find(L"1_10_read_tx_power_button")->IsEnabled());
}

TEST_F(OtaTxPowerTest, DefaultReplyValueCases) {
  const struct {
    const char* line;
    const wchar_t* value;  // nullptr: no record
  } cases[] = {
      {"+EMCFC: 10,1,1,1,2,\"E8\"", L"232"},
      {"+EMCFC: 10,1,1,1,9,\"e8\"", L"232"},  // n beyond the field: quotes skipped as non-digits
      {"+EMCFC: 10,1,1,1,12,\"FFFFFFFFFFFF\"", L"2147483647"},  // saturates
      {"+EMCFC: 10,1,1,1,2", nullptr},                          // not six fields
  };
  for (const auto& c : cases) {
    // The run of the previous case is still open here. Starting again has to replace it and empty
    // its records, or the single record expected below would be joined by older ones.
    Page().StartTxPowerDefaultsRead();
    std::vector<CAtRequestItem> items = Taken();
    ASSERT_EQ(items.size(), 1u);
    Answer(items[0], Lines({c.line}));
    const std::vector<TxPowerDefaultRecord> records = Page().DefaultRecords();
    if (!c.value) {
      EXPECT_TRUE(records.empty()) << c.line;
    } else {
      ASSERT_EQ(records.size(), 1u) << c.line;
      EXPECT_EQ(records[0].defaultPower.str(), c.value) << c.line;
    }
    // Throws away the request that the answer may have queued, so that the next case finds only
    // its own first request.
    Taken();
  }
}

TEST_F(OtaTxPowerTest, ARefreshInMidReadGivesOneCorrectSetOfRecords) {
  Page().StartTxPowerDefaultsRead();
  std::vector<CAtRequestItem> stale;
  // Nine requests are answered and the tenth is left open, so the old run has both records and an
  // outstanding request when the refresh comes.
  for (int i = 0; i < 10; ++i) {
    std::vector<CAtRequestItem> items = Taken();
    ASSERT_EQ(items.size(), 1u);
    if (i == 9) {
      stale = items;  // outstanding while the page is refreshed
      break;
    }
    Answer(items[0], DefaultReply("B8"));
  }
  // The refresh begins a new run at once, without waiting for the old request to be answered.
  Page().Refresh();
  std::vector<CAtRequestItem> fresh = Taken();
  ASSERT_EQ(fresh.size(), 1u);
  Answer(stale[0], DefaultReply("11"));  // the old run's reply: dropped
  EXPECT_TRUE(Taken().empty());
  Answer(fresh[0], DefaultReply("C0"));
  RunDefaultChain();
  const std::vector<TxPowerDefaultRecord> records = Page().DefaultRecords();
  // The nine records of the old run must be gone, or there would be 61. The stale 11 (17 in
  // decimal) must not show up either: the first record comes from the fresh C0, which is 192.
  ASSERT_EQ(records.size(), 52u);
  EXPECT_EQ(records[0].key, " 1_BAND 1");
  EXPECT_EQ(records[0].defaultPower.str(), L"192");
  // Index and slot still agree at 5, because the first hole is slot 22.
  EXPECT_EQ(records[5].key, " 4_BAND 1");
  EXPECT_EQ(pending.size(), 1u);  // one "AT+EFMAXPWR?"
}

TEST_F(OtaTxPowerTest, TheWatchdogEndsAStalledReadAndALateReplyChangesNothing) {
  // Shortens the wait for a reply to 100 ms so that the stall ends quickly. The five-second limit
  // below only keeps a broken watchdog from hanging the test.
  moduleInfoOTA::SetChainBoundMs(100);
  Page().StartTxPowerDefaultsRead();
  std::vector<CAtRequestItem> items = Taken();
  ASSERT_EQ(items.size(), 1u);
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (Page().DefaultReadRunning() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Page().DefaultReadRunning());
  EXPECT_TRUE(EnabledSoon(L"1_10_read_tx_power_button"));
  // The run is over by now, so this reply may neither queue the next slot nor leave a record.
  Answer(items[0], DefaultReply("B8"));
  EXPECT_TRUE(Taken().empty());
  EXPECT_TRUE(Page().DefaultRecords().empty());
}

// Bands and powers of a line are paired by position: in (1,3),(230,0) band 1 gets 230, and band 3
// gets 0, which is shown as an empty cell. Bands beyond the end of the power list stay empty too.
TEST_F(OtaTxPowerTest, MaximumPowerLinesJoinTheDefaultsIntoRowText) {
  Page().StartTxPowerDefaultsRead();
  RunDefaultChain("B8");
  const struct {
    std::string reply;
    std::vector<std::pair<std::wstring, std::wstring>> rows;  // (band, current) of the rows checked
  } cases[] = {
      {Lines({"+EFMAXPWR: 4,(1,3),(230,0)"}), {{L"BAND 1", L"230"}, {L"BAND 3", L""}}},
      {Lines({"+EFMAXPWR: 4,(1,3,4),(230)"}), {{L"BAND 1", L"230"}, {L"BAND 3", L""}, {L"BAND 4", L""}}},
      {Lines({"+EFMAXPWR: 4,1,3"}), {{L"BAND 1", L""}}},  // no lists: skipped
      {Lines({"+EFMAXPWR: 4,(1"}), {{L"BAND 1", L""}}},
      {"", {{L"BAND 1", L""}}},  // no lines at all
  };
  for (const auto& c : cases) {
    // The cases run on one page, one after the other. The third expects BAND 1 to be empty
    // although the second set it to 230, so each reply has to replace the earlier values and not
    // add to them.
    Feed(moduleInfoOTA::kCmdMaxPower, c.reply);
    FlushToUi();
    const std::vector<QV_EditListExRow> rows = Rows();
    // The row count comes from the defaults, so even a reply that can't be parsed leaves all 52
    // rows in place.
    ASSERT_EQ(rows.size(), 52u);
    for (const auto& [band, current] : c.rows) {
      // Without this flag a band missing from the list would pass unnoticed, as the inner checks
      // would never run.
      bool seen = false;
      for (const auto& r : rows)
        if (r.texts[0].str() == L"LTE" && r.texts[1].str() == band) {
          seen = true;
          EXPECT_EQ(r.texts[QV_EditListExRow::kV0_1].str(), current) << c.reply;
          EXPECT_EQ(r.texts[QV_EditListExRow::kS0].str(), L"184");
        }
      EXPECT_TRUE(seen) << win32::WideToUtf8(band);
    }
    // The tooltips go by RAT, on all four cells.
    const std::wstring text = SlotText(moduleInfoOTA::kTxPowerRowsSlot);
    // Powers are counted in eighths of a dBm, so 200 stands for 25 dBm. The upper limit differs by
    // RAT: 200 for UMTS, 232 for LTE.
    const std::wstring umts = L"@Value: 0-200. Example: 200 = 200/8 = 25dBm";
    EXPECT_EQ(text.rfind(L"UMTS" + umts + L",BAND 1" + umts + L",184" + umts + L",", 0), 0u);
    EXPECT_NE(text.find(L"LTE@Value: 0-232. Example: 232 = 232/8 = 29dBm,BAND 1@Value: 0-232"), std::wstring::npos);
  }
  // The sink is emptied only once, after all five replies, so this also proves that the malformed
  // lines raise no message.
  EXPECT_EQ(sink.Take().size(), 1u);  // "No valid data." for the reply without lines
  Feed(moduleInfoOTA::kCmdMaxPower, Lines({}, "ERROR"));
  EXPECT_FALSE(Page().SlotCopy(moduleInfoOTA::kTxPowerRowsSlot).IsPending());
}

TEST_F(OtaTxPowerTest, RowTextsOfTwoAndThreeCellsAndAnEmptyText) {
  QV_EditList_EX* list = List();
  // Semicolons end rows, commas part cells, and what follows an @ is the cell's tooltip. The
  // middle row has only two cells and is skipped; the last has three and is kept with an empty
  // TxPower.
  CStringW text = L"UMTS@a,BAND 1@a,192@a,10@a;LTE,BAND 3;NR-RAN@b,N 78@b,208@b;";
  PageSlotSetTxPowerRows(list, &text);
  std::vector<QV_EditListExRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].texts[QV_EditListExRow::kV0_1].str(), L"10");
  EXPECT_EQ(rows[1].texts[QV_EditListExRow::kBand1].str(), L"N 78");
  EXPECT_EQ(rows[1].texts[QV_EditListExRow::kS0].str(), L"208");
  EXPECT_EQ(rows[1].texts[QV_EditListExRow::kV0_1].str(), L"");
  CStringW empty;
  // An empty text clears the rows but leaves the table type as it was.
  PageSlotSetTxPowerRows(list, &empty);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(list->GetTableType(), 3);
}

TEST_F(OtaTxPowerTest, SplitAtSignPairCases) {
  const struct {
    const wchar_t* text;
    const wchar_t* first;
    const wchar_t* second;
  } cases[] = {
      {L"a@b@c", L"a", L"b"}, {L"plain", L"plain", L"keep"}, {L"@tip", L"", L"tip"}, {L"end@", L"end", L"keep"}};
  for (const auto& c : cases) {
    // Both outputs start as "keep" to show what is left untouched: the second is written only when
    // some text follows the first @, and a third part, as in a@b@c, is dropped.
    CStringW first = L"keep", second = L"keep";
    SplitAtSignPair(c.text, first, second);
    EXPECT_EQ(first.str(), c.first) << win32::WideToUtf8(c.text);
    EXPECT_EQ(second.str(), c.second) << win32::WideToUtf8(c.text);
  }
}

// A row of the list as a Set or ReSet click hands it over.
DuiLib::TNotifyUI RowClick(const wchar_t* rat, const wchar_t* band, const wchar_t* def, const wchar_t* power) {
  // The row lives on the heap because the message carries just its address and is used after this
  // function has returned.
  auto* row = new QV_EditListExRow();
  row->texts[QV_EditListExRow::kRat1] = rat;
  row->texts[QV_EditListExRow::kBand1] = band;
  row->texts[QV_EditListExRow::kS0] = def;
  row->texts[QV_EditListExRow::kV0_1] = power;
  DuiLib::TNotifyUI msg{};
  msg.wParam = reinterpret_cast<WPARAM>(row);
  return msg;
}

// The order of the checks matters: -8 is a multiple of eight, so it must be caught by the range.
// 201 fails for LTE, being 25 * 8 + 1, and for UMTS, being over 200, but passes for NR-RAN, which
// has no multiple-of-eight rule here.
TEST_F(OtaTxPowerTest, RowSetChecksItsValueAndResetSendsTheDefault) {
  const struct {
    const wchar_t* rat;
    const wchar_t* band;
    const wchar_t* power;
    const char* box;  // nullptr: sent
  } cases[] = {
      {L"UMTS", L"BAND 1", L"201", "The value of UMTS BAND 1 should be between 0 and 200!"},
      {L"NR-RAN", L"N 78", L"201", nullptr},
      {L"LTE", L"BAND 3", L"201", "The value of TxPower should be a multiple of eight!"},
      {L"LTE", L"BAND 3", L"-8", "The value of LTE BAND 3 should be between 0 and 232!"},
      {L"LTE", L"N 78", L"184", "Error: RAT=LTE, Band=N 78"},
      {L"LTE", L"BAND 3", L"", "The parameters is empty. Please reenter."},
  };
  for (const auto& c : cases) {
    DuiLib::TNotifyUI msg = RowClick(c.rat, c.band, L"192", c.power);
    // The handler returns true exactly when the row was sent; a refused row gives one box and no
    // command.
    EXPECT_EQ(Page().OnTxPowerRowSet(msg), c.box == nullptr);
    const std::vector<std::string> boxes = UiBoxes();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
      EXPECT_TRUE(Taken().empty());
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+GTTXPWR=7,78,201"});
    }
  }
  DuiLib::TNotifyUI reset = RowClick(L"LTE", L"BAND 3", L"192", L"184");
  EXPECT_TRUE(Page().OnTxPowerRowReset(reset));
  // The default from the row, 192, is sent, and the 184 typed as TxPower is ignored.
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+EFMAXPWR=4,1,3,192,0"});
}

class OtaWriteBatchTest : public OtaTxPowerTest {
 protected:
  // Fills the list directly, so batch tests need no default read first. The text is copied to a
  // local because the setter takes a pointer to a CStringW.
  void ShowRows(const wchar_t* text) {
    CStringW t = text;
    PageSlotSetTxPowerRows(List(), &t);
  }
};

TEST_F(OtaWriteBatchTest, SetAllAndResetAllSendOneRowAfterEachReply) {
  ShowRows(L"LTE,BAND 1,184,;LTE,BAND 3,184,176;NR-RAN,N 78,208,200;");
  EXPECT_TRUE(Page().SetAllTxPower());
  // The button stays disabled while a batch is running and comes back once it has ended, here
  // through an error.
  EXPECT_FALSE(Find(L"1_10_set_all_tx_power_to_module_button")->IsEnabled());
  std::vector<CAtRequestItem> one = Taken();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(Commands(one)[0], L"AT+GTTXPWR=4,1,184");  // empty TxPower: the default
  Answer(one[0], Lines({}));
  std::vector<CAtRequestItem> two = Taken();
  ASSERT_EQ(Commands(two), std::vector<std::wstring>{L"AT+GTTXPWR=4,3,176"});
  // An ERROR ends the whole batch, and the message names the command that failed, line end
  // included.
  Answer(two[0], Lines({}, "ERROR"));
  EXPECT_TRUE(Taken().empty());  // the third row stays unsent
  EXPECT_EQ(sink.Take(), std::vector<std::wstring>{L"Set failed ! CMD: AT+GTTXPWR=4,3,176\r\n"});
  FlushToUi();
  EXPECT_TRUE(Find(L"1_10_set_all_tx_power_to_module_button")->IsEnabled());

  EXPECT_TRUE(Page().ResetAllTxPower());
  std::vector<std::wstring> sent;
  // Each pass must find exactly one request, which proves that a row waits for the reply to the
  // one before it.
  for (int i = 0; i < 3; ++i) {
    std::vector<CAtRequestItem> items = Taken();
    ASSERT_EQ(items.size(), 1u);
    sent.push_back(Commands(items)[0]);
    Answer(items[0], Lines({}));
  }
  EXPECT_EQ(sent, (std::vector<std::wstring>{L"AT+EFMAXPWR=4,1,1,0,0", L"AT+EFMAXPWR=4,1,3,176,0",
                                             L"AT+EFMAXPWR=7,1,78,200,0"}));
  // Queued only after the last row's reply, so that the list is read back from the module once
  // every reset is done.
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+EFMAXPWR?"});
  EXPECT_EQ(sink.Take(), std::vector<std::wstring>{L"All reset succeed!"});
}

// All rows are checked before the first is sent. The LTE row here is valid, yet it must not go
// out, because UMTS 201 in the second row is above 200.
TEST_F(OtaWriteBatchTest, OneBadRowSendsNothingAndNoRowDoesNothing) {
  ShowRows(L"LTE,BAND 1,184,184;UMTS,BAND 1,192,201;");
  EXPECT_FALSE(Page().SetAllTxPower());
  EXPECT_TRUE(Taken().empty());
  EXPECT_EQ(UiBoxes().size(), 1u);
  // With an empty list both batch calls return false and queue nothing.
  ShowRows(L"");
  EXPECT_FALSE(Page().SetAllTxPower());
  EXPECT_FALSE(Page().ResetAllTxPower());
  EXPECT_TRUE(Taken().empty());
}

TEST_F(OtaWriteBatchTest, AMutedWriteEndsTheBatchWithinTheBoundAndALateReplyIsDropped) {
  moduleInfoOTA::SetChainBoundMs(100);
  ShowRows(L"LTE,BAND 1,184,184;LTE,BAND 3,184,176;");
  ASSERT_TRUE(Page().SetAllTxPower());
  std::vector<CAtRequestItem> one = Taken();
  ASSERT_EQ(one.size(), 1u);
  std::vector<std::wstring> boxes;
  const auto until = std::chrono::steady_clock::now() + 5s;
  // The failure message is the sign that the bound has run out. It has the same form as the one
  // after an ERROR reply.
  while (boxes.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    boxes = sink.Take();
  }
  EXPECT_EQ(boxes, std::vector<std::wstring>{L"Set failed ! CMD: AT+GTTXPWR=4,1,184\r\n"});
  EXPECT_TRUE(EnabledSoon(L"1_10_TxPower_EditList_read"));
  // The batch has already been given up, so even an OK for the first row must not send the second.
  Answer(one[0], Lines({}));
  EXPECT_TRUE(Taken().empty());
}

}  // namespace
