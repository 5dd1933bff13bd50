// The TA-SAR page's UI-thread side: the set commands and their queue order,
// the list rows' checks and conversion, the single-row command, the EN-DC
// offset, the write of a table file with its one-command-per-reply progress,
// and the bounds of the waits that hold a control disabled.
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/AtRequestTagged.h"
#include "module_info/TaSarTableFile.h"
#include "tasar_page_support.h"
#include "win32/systime.h"

namespace {

using namespace tasar_test;

// Cells are given in list order, which is antenna 0, 2, 1, 3, not 0 to 3. {L"10", L"11", L"12",
// L"13"} thus puts 11 on antenna 2 and 12 on antenna 1. Cells not given stay empty, which differs
// from "NA", and the number 1 is the one that appears in the check messages.
QV_EditListExRow ListRow(const wchar_t* rat, const wchar_t* band, std::initializer_list<const wchar_t*> cells,
                         const wchar_t* rat2 = L"", const wchar_t* band2 = L"",
                         std::initializer_list<const wchar_t*> cells2 = {}) {
  QV_EditListExRow r;
  r.number = 1;
  r.texts[QV_EditListExRow::kRat1] = rat;
  r.texts[QV_EditListExRow::kBand1] = band;
  int i = 0;
  for (const wchar_t* c : cells) r.texts[QV_EditListExRow::kV0_1 + i++] = c;
  r.texts[QV_EditListExRow::kRat2] = rat2;
  r.texts[QV_EditListExRow::kBand2] = band2;
  i = 0;
  for (const wchar_t* c : cells2) r.texts[QV_EditListExRow::kV0_2 + i++] = c;
  return r;
}

// Fields come out in the row's own order: RAT, then name, system, mask and antennas 0 to 3 of band
// 1. Band 2 follows in the same way, so a whole row can be compared at once.
std::vector<std::string> Fields(const SarTableRow& r) {
  std::vector<std::string> out;
  for (int k = 0; k < SarTableRow::kFieldCount; ++k) out.push_back(r.At(k));
  return out;
}

class TaSarWriting : public PageTest {};

// Each queued entry reads as its command index and the command without line end. Set commands
// carry -1, while queries carry the index under which their reply is handled. Queued() also
// empties the queue, so each check sees just what was added since the last one.
TEST_F(TaSarWriting, SetCommandsQueueNoEmptyLine) {
  // The firmware version decides whether ISED may be set, so it has to be known before SetEnable
  // is called.
  Feed(26, Reply({"89590.1000.00.29.19.06"}));
  Page().SetEnable(L"FCC");
  std::vector<std::string> q = Queued();
  ASSERT_GE(q.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(q.begin(), q.begin() + 5),
            (std::vector<std::string>{"-1 AT+BODYSAREN=0", "-1 AT+GTTASEN=1", "-1 AT+GTTASRULE=0",
                                      "-1 AT+GTTASPLMNEN=0", "25 AT+GTTASRULE?"}));
  EXPECT_EQ(q[5], "1 AT+GTTASEN?");  // then the query of all states
  EXPECT_EQ(TakeQueued().size(), 0u);
  Page().SetEnable(L"ISED");
  q = Queued();
  // On the older firmware the body SAR switch and the queries still go out, but neither enable nor
  // rule is sent, so the module keeps its regulation and the page asks for it again.
  EXPECT_EQ(std::vector<std::string>(q.begin(), q.begin() + 3),
            (std::vector<std::string>{"-1 AT+BODYSAREN=0", "25 AT+GTTASRULE?", "1 AT+GTTASEN?"}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"ISED is not supported before FW 29.19.07!"});
  Feed(26, Reply({"89590.1000.00.29.19.07"}));
  Page().SetEnable(L"ISED");
  q = Queued();
  // One build later, 29.19.07 instead of 29.19.06, the same choice sends enable 3 and rule 1.
  EXPECT_EQ(std::vector<std::string>(q.begin(), q.begin() + 5),
            (std::vector<std::string>{"-1 AT+BODYSAREN=0", "-1 AT+GTTASEN=3", "-1 AT+GTTASRULE=1",
                                      "-1 AT+GTTASPLMNEN=0", "25 AT+GTTASRULE?"}));
  // No reply has been fed since the choice, so the regulation comes from SetEnable itself.
  EXPECT_EQ(Page().Regulation(), L"ISED");
  // The body SAR switch goes with the body SAR page's id.
  Page().SetEnable(L"");
  const std::vector<CAtRequestItem> items = TakeQueued();
  ASSERT_FALSE(items.empty());
  // The TA-SAR page's own id is 111; 105 makes the reply of this command belong to the other page.
  EXPECT_EQ(items[0].m_nPageId, 105);

  // No choice: only the query.
  Page().SetOn(L"");
  EXPECT_EQ(Queued(), std::vector<std::string>{"2 AT+GTTASON?"});
  Page().SetMode(L"");
  EXPECT_EQ(Queued(), std::vector<std::string>{"3 AT+GTTASMODE?"});
  Page().ActivateTable(L"");
  EXPECT_EQ(Queued(), std::vector<std::string>{"2 AT+GTTASON?"});
  Page().SetOn(L"OFF");
  EXPECT_EQ(Queued(), (std::vector<std::string>{"-1 AT+GTTASON=0", "2 AT+GTTASON?"}));
  Page().SetTriggerTable(L"Table 7");
  // The table number is taken from the text: "Table 7" gives 7.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"-1 AT+GTTASTRIGIDX=7", "5 AT+GTTASTRIGIDX?"}));
  Page().SetLabelRegulationForTest(L"ISED");
  Page().SetProfile(7);
  // The rule goes to the back, the profile batch to the front.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"-1 AT+GTTASPROFILE=7", "4 AT+GTTASPROFILE?", "-1 AT+GTTASRULE=1"}));
  Page().SetProfile(-1);
  // Unlike an empty choice, a negative profile does not even send the query.
  EXPECT_TRUE(Queued().empty());
  // Deactivation goes ahead of what waits; activation under ISED sends 2.
  PushAtRequestTagged(111, 6, L"AT+GTTASVER?", "OK", 0);
  Page().DeactivateTable();
  Page().ActivateTable(L"ISED");
  // Each batch is put in front of the queue but keeps its own order. The version query waited
  // first, the deactivation went ahead of it, and the activation, called last, went ahead of both.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"-1 AT+GTTASON=2", "2 AT+GTTASON?", "-1 AT+GTTASON=0",
                                                "2 AT+GTTASON?", "6 AT+GTTASVER?"}));
  // A version that would leave its quotes is not sent.
  Page().SetVersion(L" V1\"+CFUN=0 ");
  EXPECT_TRUE(Queued().empty());
  // The refusal shows a box, so the user learns why nothing was sent.
  EXPECT_EQ(Shown().size(), 1u);
  Page().SetVersion(L" V2.0 ");
  // Spaces around the text are trimmed before it is put in quotes.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"-1 AT+GTTASVER=\"V2.0\"", "6 AT+GTTASVER?"}));
}

// Conversion multiplies each cell by 8, turns the band name into a mask and reorders the antennas.
// The antenna order is the easiest part to break, so the first row uses four different values.
TEST_F(TaSarWriting, ListRowsToTableRows) {
  Page().SetRegulationForTest(L"FCC");
  std::vector<SarTableRow> rows;
  ASSERT_TRUE(Page().BuildTableRows({ListRow(L"LTE", L"Band41", {L"10", L"11", L"12", L"13"}),
                                     ListRow(L"ENDC-LTE", L"Band3", {L"23.5", L"20.0", L"NA", L"NA"}, L"ENDC-NR",
                                             L"N78", {L"13", L"12", L"NA", L"NA"})},
                                    rows));
  ASSERT_EQ(rows.size(), 2u);
  // 10, 11, 12, 13 become 80, 88, 96, 104, and stand here as 80, 96, 88, 104 because the table row
  // orders antennas 0 to 3. Band n sets bit n - 1: Band41 is bit 40, which is 0x10000000000.
  EXPECT_EQ(Fields(rows[0]), (std::vector<std::string>{"LTE", "Band41", "LTE", "0x10000000000", "80", "96", "88", "104",
                                                       "NA", "NA", "NA", "NA", "NA", "NA", "NA"}));
  // The two list names ENDC-LTE and ENDC-NR become the one RAT "ENDC", with LTE and NR kept as the
  // systems of the bands. 23.5 * 8 = 188, and N78 is bit 77.
  EXPECT_EQ(Fields(rows[1]),
            (std::vector<std::string>{"ENDC", "Band3", "LTE", "0x4", "188", "NA", "160", "NA", "N78", "NR",
                                      "0x20000000000000000000", "104", "NA", "96", "NA"}));
  // What the list conversion builds must also pass the rules of the table file, or an export of it
  // would be refused.
  EXPECT_TRUE(TaSarTableFile::ValidateRow(rows[1]));

  Page().SetRegulationForTest(L"ISED");
  rows.clear();
  ASSERT_TRUE(Page().BuildTableRows({ListRow(L"LTE", L"Band1", {L"23.5", L"20.0", L"NA", L"NA"})}, rows));
  // Under ISED each value is 12 eighths, or 1.5 dB, lower than under FCC: 188 - 12 = 176 and 160 -
  // 12 = 148.
  EXPECT_EQ(rows[0].At(SarTableRow::kBand1Ant0), "176");
  EXPECT_EQ(rows[0].At(SarTableRow::kBand1Ant0 + 2), "148");
  EXPECT_TRUE(Shown().empty());

  // Negative values are refused, on band 2 of an EN-DC row too.
  Page().SetRegulationForTest(L"FCC");
  // -0.5 * 8 is the whole number -4, so it is the sign that gets the row refused, not the step of
  // one eighth. The table file itself does accept negative values.
  for (const QV_EditListExRow& bad :
       {ListRow(L"LTE", L"Band1", {L"-0.5", L"1", L"NA", L"NA"}),
        ListRow(L"ENDC-LTE", L"Band3", {L"1", L"1", L"NA", L"NA"}, L"ENDC-NR", L"N78", {L"-1", L"1", L"NA", L"NA"})}) {
    rows.clear();
    EXPECT_FALSE(Page().BuildTableRows({bad}, rows));
    const std::vector<std::string> boxes = Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(" contains non-numeric characters, please check it!"), std::string::npos);
  }
}

// The same list row goes through the check that shows a message, the text of its command, and the
// sending of that command.
TEST_F(TaSarWriting, RowChecksAndCommand) {
  // A value needs at most one decimal and must be whole after multiplying by 8. 12.5 gives 100 and
  // passes; 12.3 gives 98.4 and fails; 12.25 would give 98 but has two decimals. The second cell
  // is reported as ANT2 and the third as ANT1, following the list's antenna order.
  const struct {
    QV_EditListExRow row;
    const char* message;  // "" passes
  } cases[] = {
      {ListRow(L"LTE", L"Band1", {L"12.5", L"12.0", L"12", L".3"}), ""},
      {ListRow(L"LTE", L"Band1", {L"0.0", L"1", L"NA", L"NA"}), ""},
      {ListRow(L"LTE", L"Band1", {L"", L"1"}), "The parameters is empty. Please reenter."},
      {ListRow(L"LTE", L"Band1", {L"0", L"1"}), "The parameters is zero. Please reenter."},
      {ListRow(L"ENDC-LTE", L"Band3", {L"1", L"1"}, L"ENDC-NR", L"N78", {L"", L"1"}),
       "The parameters is zero. Please reenter."},
      {ListRow(L"LTE", L"Band1", {L"12.25", L"1"}),
       "The parameters can only be entered to one digit after the decimal point."},
      {ListRow(L"LTE", L"Band1", {L"1", L"12.3"}),
       "The NO.= 1:Band1's parameters(ANT2 = 12.3) multiplied by 8 must be an integer.Please reenter."},
      {ListRow(L"ENDC-LTE", L"Band3", {L"1", L"1"}, L"ENDC-NR", L"N78", {L"1", L"1", L"2.7"}),
       "The NO.= 1:N78's parameters(ANT1 = 2.7) multiplied by 8 must be an integer.Please reenter."},
  };
  for (const auto& c : cases) {
    // The return value and the box must agree: true with no box, false with exactly one. Shown()
    // empties its list, so no message carries over to the next case.
    EXPECT_EQ(CheckTaSarListRow(c.row), c.message[0] == 0) << c.message;
    const std::vector<std::string> boxes = Shown();
    EXPECT_EQ(boxes, c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.message;
  }

  const QV_EditListExRow lte = ListRow(L"LTE", L"Band1", {L"23.5", L"20.0", L"NA", L"NA"});
  Page().SetRegulationForTest(L"FCC");
  // The number after the mask has one bit per antenna with a value: antennas 0 and 2 give 1 + 4 =
  // 5. NA cells set no bit and add no number.
  EXPECT_EQ(Page().RowCommand(lte), L"AT+GTTASCFG=1,\"0x1\",5,188,160");
  Page().SetRegulationForTest(L"ISED");
  EXPECT_EQ(Page().RowCommand(lte), L"AT+GTTASCFG=1,\"0x1\",5,176,148");
  Page().SetRegulationForTest(L"FCC");
  // Both bands stand in one command, each with its own mask and antenna bits. For N78 all four
  // antennas are set, giving 15, and the cells 13, 12, 11, 10 are sent as 104, 88, 96, 80 in the
  // order 0 to 3.
  EXPECT_EQ(Page().RowCommand(ListRow(L"ENDC-LTE", L"Band3", {L"15", L"14", L"NA", L"NA"}, L"ENDC-NR", L"N78",
                                      {L"13", L"12", L"11", L"10"})),
            L"AT+GTTASCFG=3,\"0x4\",5,120,112,\"0x20000000000000000000\",15,104,88,96,80");
  // The clicked row is sent after the rule.
  Page().SetLabelRegulationForTest(L"FCC&&CE");
  EXPECT_TRUE(Page().SetRowToModule(new QV_EditListExRow(lte)));
  // The rule has to precede the row because the numbers in the row depend on the regulation.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"-1 AT+GTTASRULE=0", "10 AT+GTTASCFG=1,\"0x1\",5,188,160"}));
}

TEST_F(TaSarWriting, EndcRowsFromTheOneBandRowsWithAnOffset) {
  // A result outside the permitted range leaves the cell as it was: 23.5 + 5 = 28.5 is too high,
  // so 23.5 stays. A changed value is written with one decimal, so 10 + 1 becomes 11.0. 7.5 +
  // 0.125 = 7.625 is exactly 61/8, the lowest value accepted, and is shown as 7.6. NA and empty
  // cells are passed over.
  const struct {
    const wchar_t* value;
    const wchar_t* offset;
    const wchar_t* after;
  } offsets[] = {{L"23.5", L"-3", L"20.5"}, {L"23.5", L"5", L"23.5"}, {L"10", L"1", L"11.0"}, {L"7.5", L"0", L"7.5"},
                 {L"7.5", L"0.125", L"7.6"}, {L"NA", L"1", L"NA"},   {L"", L"1", L""}};
  for (const auto& o : offsets) {
    CStringW v = o.value;
    ApplyEndcOffset(v, o.offset);
    EXPECT_EQ(v, o.after) << CStringA(o.value).GetString() << " " << CStringA(o.offset).GetString();
  }
  std::vector<QV_EditListExRow> rows = {
      ListRow(L"LTE", L"Band3", {L"20.0", L"19.0", L"NA", L"NA"}),
      ListRow(L"NR", L"N78", {L"18.0", L"", L"NA", L"NA"}),
      ListRow(L"ENDC-LTE", L"Band3", {L"1", L"1", L"NA", L"NA"}, L"ENDC-NR", L"N78", {L"2", L"2", L"NA", L"NA"})};
  // Each half of the EN-DC row takes its values from the one-band row of the same system and band.
  // Band3 gives 20.0 - 2 = 18.0, and N78 gives 18.0 - 2 = 16.0; the values 1 and 2 held before are
  // overwritten.
  Page().DeriveEndcRows(rows, L"-2");
  EXPECT_EQ(rows[2].texts[QV_EditListExRow::kV0_1], L"18.0");
  EXPECT_EQ(rows[2].texts[QV_EditListExRow::kV2_1], L"17.0");
  EXPECT_EQ(rows[2].texts[QV_EditListExRow::kV0_2], L"16.0");
  EXPECT_EQ(rows[2].texts[QV_EditListExRow::kV2_2], L"2");  // empty source cell: kept, then 0.0 is below 61/8
  EXPECT_EQ(rows[0].texts[QV_EditListExRow::kV0_1], L"20.0");  // sources unchanged
}

// Drives the file write as the engine would: a test takes the queued command, answers it, and
// looks at what is queued next.
class TaSarFileWrite : public PageTest {
 protected:
  // Every row differs from the one before in its antenna 0 value, 8 + i, so a command shows which
  // row it came from. The path is widened character by character, which holds for plain ASCII
  // paths.
  CStringW WriteFile(int rows, bool badSecond = false) {
    std::vector<SarTableRow> table;
    for (int i = 0; i < rows; ++i) {
      SarTableRow r;
      r.At(SarTableRow::kRat) = "LTE";
      r.At(SarTableRow::kBand1Sta) = "LTE";
      r.At(SarTableRow::kBand1Name) = i == 0 ? "Band1" : "Band3";
      r.At(SarTableRow::kBand1Value) = i == 0 ? "0x1" : "0x4";
      r.At(SarTableRow::kBand1Ant0) = std::to_string(8 + i);
      r.At(SarTableRow::kBand1Ant0 + 2) = "16";
      table.push_back(r);
    }
    const std::string path = (root.path() / "w.xml").string();
    EXPECT_TRUE(TaSarTableFile::Write(CStringA(path.c_str()), table, {L"16", L"48", L"20", L"100"}));
    if (badSecond) {
      std::ifstream in(path);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Write refuses an invalid row, so the bad value has to be put in afterwards. Antenna 0 of
      // the second row is 8 + 1 = 9, and the text searched for is 9 characters long.
      text.replace(text.find("ANT_0=\"9\""), 9, "ANT_0=\"x\"");
      std::ofstream(path) << text;
    }
    return CStringW(std::wstring(path.begin(), path.end()).c_str());
  }
  // The one write command queued now, and its serial.
  CAtRequestItem TakeWrite() {
    // Takes the whole queue and drops everything but the first table write, index 12. Commands
    // queued beside it, such as the rule, cannot be checked after this call.
    std::vector<CAtRequestItem> items = TakeQueued();
    for (const CAtRequestItem& i : items)
      if (i.m_nCmdIndex == 12) return i;
    ADD_FAILURE() << "no write command queued";
    return {};
  }
  // The reply travels in a copy of the item that was sent, so its tags are unchanged and the page
  // can tell which write it belongs to.
  void Answer(const CAtRequestItem& sent, const CStringW& reply) {
    CAtRequestItem item = sent;
    item.m_strResponse = reply;
    Page().OnATResponse(item);
  }
};

// The next row is queued by the reply to the previous one, so at most one row command is on its
// way. The three ways a write can end follow: an error, a reply without a final line, and the last
// row answered.
TEST_F(TaSarFileWrite, OneCommandPerReplyUntilTheEndOrAnError) {
  Page().SetLabelRegulationForTest(L"ISED");
  ASSERT_TRUE(Page().SetTablesByFile(WriteFile(5)));
  std::vector<CAtRequestItem> first = TakeQueued();
  // Five rows are pending, yet just the rule and the first row are queued.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(CStringA(first[0].m_strCommand), "AT+GTTASRULE=1\r\n");
  EXPECT_EQ(CStringA(first[1].m_strCommand), "AT+GTTASCFG=1,\"0x1\",5,8,16\r\n");
  EXPECT_TRUE(Page().IsTableWriteRunning());
  // Entering the page now queries nothing.
  Page().Enter();
  // Queries queued here would mix with the row commands of the running write.
  EXPECT_TRUE(TakeQueued().empty());
  Answer(first[1], Reply({}));
  const CAtRequestItem second = TakeWrite();
  EXPECT_EQ(CStringA(second.m_strCommand), "AT+GTTASCFG=1,\"0x4\",5,9,16\r\n");
  // ERROR on the second of five ends the write after two commands.
  Answer(second, Reply({}, "+CME ERROR: 50"));
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_FALSE(Page().IsTableWriteRunning());
  // The message names the band of the row that failed, not the one that would have come next.
  EXPECT_EQ(Page().SlotCopy(13).m_strText, L"Command Fail: Band = (Band3)");
  // A late reply of that write moves nothing.
  Answer(second, Reply({}));
  EXPECT_TRUE(TakeQueued().empty());

  // A reply without a final line (the engine gave the command up) ends it too.
  ASSERT_TRUE(Page().SetTablesByFile(WriteFile(3)));
  // The OK inside the line is not a final result line, so it must not count as success.
  Answer(TakeWrite(), CStringW(L"\r\n+GTTASCFG: OK\r\n"));
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_FALSE(Page().IsTableWriteRunning());

  // All answered: three commands, then the write is over.
  ASSERT_TRUE(Page().SetTablesByFile(WriteFile(3)));
  // The third reply finds no row left, which ends the write without a further command.
  for (int i = 0; i < 3; ++i) Answer(TakeWrite(), Reply({}));
  EXPECT_FALSE(Page().IsTableWriteRunning());
}

TEST_F(TaSarFileWrite, AFileFailingAtALaterRowLeavesNothingPending) {
  EXPECT_FALSE(Page().SetTablesByFile(WriteFile(3, true)));
  // The whole file is checked before anything is queued. Not even the rule or the valid first row
  // goes to the module, so its table is not left half written.
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_FALSE(Page().IsTableWriteRunning());
  const std::vector<std::string> boxes = Shown();
  ASSERT_EQ(boxes.size(), 1u);
  // "Error in: " is the form used when valid rows came before the bad one.
  EXPECT_EQ(boxes[0].rfind("Error in: ", 0), 0u);
}

// CheckWaits is given the time as an argument, so the test steps just before and onto the deadline
// without sleeping.
TEST_F(TaSarFileWrite, WaitsEndWithinTheirBound) {
  // A write whose command gets no answer ends with "Set Error!".
  ASSERT_TRUE(Page().SetTablesByFile(WriteFile(2)));
  const CAtRequestItem sent = TakeWrite();
  const ULONGLONG deadline = Page().WaitDeadline(moduleInfoTASAR::kWaitWrite);
  // The deadline was set a moment earlier than this tick count is taken; the 1000 ms cover that
  // gap.
  EXPECT_GE(deadline, GetTickCount64() + moduleInfoTASAR::WaitBound(0) - 1000);
  Page().CheckWaits(deadline - 1);
  EXPECT_TRUE(Page().IsTableWriteRunning());
  // The deadline itself already ends the wait; one millisecond before it does not.
  Page().CheckWaits(deadline);
  EXPECT_FALSE(Page().IsTableWriteRunning());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set Error!"});
  Answer(sent, Reply({}));  // too late: nothing follows
  EXPECT_TRUE(TakeQueued().empty());

  // A read whose profile switch gets no answer ends with its message; the
  // late answer sends no read.
  Page().ReadTableFromModule(3);
  std::vector<CAtRequestItem> read = TakeQueued();
  ASSERT_FALSE(read.empty());
  // A read first switches the profile and asks for rows once that is answered, so the wait has to
  // cover the switch too.
  EXPECT_EQ(CStringA(read[0].m_strCommand), "AT+GTTASPROFILE=3,6\r\n");
  Page().CheckWaits(Page().WaitDeadline(moduleInfoTASAR::kWaitRead));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Read SAR value from module error."});
  // The read has been given up, so an OK arriving now must not start asking for rows.
  Answer(read[0], Reply({}));
  EXPECT_TRUE(TakeQueued().empty());
  // Profiles outside the 120 tables are not read.
  Page().ReadTableFromModule(120);
  // Valid indexes run from 0 to 119. For 120 no profile command is sent, and what remains is the
  // query of the control values.
  EXPECT_EQ(Queued(), std::vector<std::string>{"17 AT+GTTASCTRL?"});
  EXPECT_EQ(Shown(), std::vector<std::string>{"Please select pofile index."});
  // The bound grows with the requests queued ahead.
  EXPECT_GT(moduleInfoTASAR::WaitBound(4), moduleInfoTASAR::WaitBound(0) + 4 * ComThread_Process::kReplyTimeout);
}

// A race shows up here as a crash, a hang or a wrong regulation at the end; the order in which the
// threads meet is left open.
TEST_F(TaSarFileWrite, RepliesOnAPumpWhileTheUiThreadQueries) {
  // The page lock keeps the slots, the regulation and the write state whole
  // while both threads use them.
  Page().SetLabelRegulationForTest(L"FCC&&CE");
  std::atomic<bool> stop{false};
  // The lambda holds references to locals of this test, so the thread has to be joined before they
  // go out of scope.
  std::thread pump([&] {
    for (int i = 0; i < 200 && !stop.load(); ++i) {
      Feed(1, Reply({"+GTTASEN: 2"}));
      Feed(29, Reply({"+GTTASON: 1"}));
      Feed(8, Reply({"+GTTASCFG: 1,\"0x1\",5,100,96"}));
      Feed(17, Reply({"+GTTASCTRL: 16,48,20,100"}));
    }
  });
  for (int i = 0; i < 50; ++i) {
    Page().QueryAllStates();
    Page().QueryControlValues();
    Page().RunStepsForTest();
    // Time 0 lies before any deadline, so this takes part in the locking without ending a wait.
    Page().CheckWaits(0);
    // Emptied in each round, or the queries would pile up.
    TakeQueued();
  }
  stop.store(true);
  pump.join();
  // Replies fed late leave steps that the loop above did not run; they are run after the join,
  // when no more can arrive.
  Page().RunStepsForTest();
  EXPECT_EQ(Page().Regulation(), L"FCC");
}

}  // namespace
