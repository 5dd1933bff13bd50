// The TA-SAR page's firmware gate from the version texts the module gives,
// the table read's failures, the EN-DC rows derived from their one-band
// sources, the enable reply's one-time message, and a table file failing at
// a later row leaving the page free to query its states again, and the
// table text the reply side hands to the list.
#include <filesystem>
#include <fstream>

#include "controls/QV_EditBar_EX.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/TaSarTableFile.h"
#include "tasar_page_support.h"

namespace {

using namespace tasar_test;

QV_EditListExRow Row(const wchar_t* rat, const wchar_t* band, std::initializer_list<const wchar_t*> cells,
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

bool Holds(const std::vector<std::string>& queued, const std::string& line) {
  return std::find(queued.begin(), queued.end(), line) != queued.end();
}

class TaSarChecks : public PageTest {
 protected:
  // Whether choosing ISED now switches it on; FCC's enable digit beside it.
  bool IsedAllowed(std::string& fccEnable) {
    Page().SetEnable(L"FCC");
    const std::vector<std::string> fcc = Queued();
    fccEnable = Holds(fcc, "-1 AT+GTTASEN=2") ? "2" : Holds(fcc, "-1 AT+GTTASEN=1") ? "1" : "?";
    Page().SetEnable(L"ISED");
    const bool on = Holds(Queued(), "-1 AT+GTTASEN=3");
    const std::vector<std::string> boxes = Shown();
    EXPECT_EQ(boxes.size(), on ? 0u : 1u);
    return on;
  }
};

// First in its program: the gate before any version reply.
TEST_F(TaSarChecks, FirmwareGateFromTheVersionText) {
  std::string fcc;
  ASSERT_TRUE(Page().Firmware().text.IsEmpty()) << "a version reply came before this test";
  EXPECT_FALSE(IsedAllowed(fcc));
  EXPECT_EQ(fcc, "1");
  const struct {
    const char* reply;  // nullptr: a reply without lines
    bool allowed;
  } steps[] = {
      {"89590.1000.00.29.19.06", false}, {"89590.1000.00.29.19.07", true}, {"89590.1000.00.29.20.00", true},
      {"+CGMR: \"89590.30.0.0\"", true},
      {"nodots", true},  // no part found: the numbers stay those of 30.0.0
      {nullptr, true},   // no line: "!!!NULL!!!", the numbers stay
      {"89590.1000.00.28.99.99", false}, {"29.18.99", false},
      {"31.0", false},  // one dot sets the patch only: 29.18.0
  };
  for (const auto& s : steps) {
    Feed(26, s.reply ? Reply({s.reply}) : Reply({}));
    EXPECT_EQ(IsedAllowed(fcc), s.allowed) << (s.reply ? s.reply : "(no line)");
    EXPECT_EQ(fcc, s.allowed ? "2" : "1") << (s.reply ? s.reply : "(no line)");
  }
  Feed(26, Reply({}));
  EXPECT_EQ(Page().Firmware().text, L"!!!NULL!!!");
}

TEST_F(TaSarChecks, ATableReadFailsWithoutItsOk) {
  const struct {
    int failing;  // the index answered without "OK"
    const char* result;
  } cases[] = {{9, "ERROR"}, {9, "+CME ERROR: 50"}, {8, "ERROR"}, {8, nullptr}};
  for (const auto& c : cases) {
    Page().ReadTableFromModule(4);
    std::vector<CAtRequestItem> sent = TakeQueued();
    ASSERT_EQ(sent.size(), 2u);  // the profile switch, then the control values
    ASSERT_EQ(sent[0].m_nCmdIndex, 9);
    CAtRequestItem item = sent[0];
    if (c.failing == 8) {
      item.m_strResponse = Reply({});
      Page().OnATResponse(item);
      sent = TakeQueued();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(CStringA(sent[0].m_strCommand), "AT+GTTASCFG?\r\n");
      item = sent[0];
    }
    // A table line in a reply that has no "OK" is no table.
    item.m_strResponse = Reply({"+GTTASCFG: 1,\"0x1\",5,100,96"}, c.result);
    Page().OnATResponse(item);
    EXPECT_TRUE(TakeQueued().empty()) << c.failing;
    EXPECT_EQ(Page().WaitDeadline(moduleInfoTASAR::kWaitRead), 0u) << c.failing;
    EXPECT_FALSE(Page().SlotCopy(16).IsPending()) << c.failing;
    EXPECT_EQ(Shown(), std::vector<std::string>{"Read SAR value from module error."}) << c.failing;
  }
  // Answered: the list gets its row.
  Page().ReadTableFromModule(4);
  CAtRequestItem item = TakeQueued()[0];
  item.m_strResponse = Reply({});
  Page().OnATResponse(item);
  item = TakeQueued()[0];
  item.m_strResponse = Reply({"+GTTASCFG: 1,\"0x1\",5,100,96"});
  Page().OnATResponse(item);
  EXPECT_TRUE(Page().SlotCopy(16).IsPending());
  EXPECT_NE(Page().SlotCopy(16).m_strText.Find(L"Band1"), -1);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(TaSarChecks, EndcRowsTakeTheLastSourceThenTheOffset) {
  using R = QV_EditListExRow;
  const struct {
    const wchar_t* offset;
    const wchar_t* band1;  // the EN-DC row's antenna 0 after the derivation
    const wchar_t* band2;
  } cases[] = {
      {L"-3", L"20.5", L"9.0"},  // 23.5 - 3; the N78 cell has no source: its own 12.0 - 3
      {L"5", L"23.5", L"17.0"},  // 228 eighths is above the range: 23.5 stays
      {L"0", L"23.5", L"12.0"},  // 188 is above the range too
  };
  for (const auto& c : cases) {
    std::vector<QV_EditListExRow> rows = {
        Row(L"LTE", L"Band3", {L"10.0", L"10.0", L"NA", L"NA"}),
        Row(L"LTE", L"Band3", {L"23.5", L"", L"NA", L"NA"}),  // the last source wins; its empty cell copies nothing
        Row(L"NR", L"N41", {L"8.0", L"8.0", L"NA", L"NA"}),
        Row(L"ENDC-LTE", L"Band3", {L"1.0", L"15.0", L"NA", L"NA"}, L"ENDC-NR", L"N78", {L"12.0", L"", L"NA", L"NA"}),
    };
    Page().DeriveEndcRows(rows, c.offset);
    const R& endc = rows[3];
    EXPECT_EQ(endc.texts[R::kV0_1], c.band1) << CStringA(c.offset).GetString();
    EXPECT_EQ(endc.texts[R::kV0_2], c.band2) << CStringA(c.offset).GetString();
    EXPECT_EQ(endc.texts[R::kV1_1], L"NA");
    EXPECT_EQ(endc.texts[R::kV2_2], L"");
    EXPECT_EQ(rows[1].texts[R::kV0_1], L"23.5");  // sources unchanged
  }
  // The cell kept from the row itself when the source's cell is empty.
  std::vector<QV_EditListExRow> rows = {
      Row(L"LTE", L"Band3", {L"23.5", L"", L"NA", L"NA"}),
      Row(L"ENDC-LTE", L"Band3", {L"1.0", L"15.0", L"NA", L"NA"}, L"ENDC-NR", L"N78", {L"12.0", L"", L"NA", L"NA"})};
  Page().DeriveEndcRows(rows, L"-1");
  EXPECT_EQ(rows[1].texts[QV_EditListExRow::kV2_1], L"14.0");
}

TEST_F(TaSarChecks, EnableRepliesShowTheirMessageOnce) {
  const struct {
    const char* line;
    bool pending;
    const char* message;  // "" none
    int state;
  } cases[] = {
      {"+GTTASEN: 0", true, "Set succeeded!", 0},  {"+GTTASEN: 0", false, "", 0},
      {"+GTTASEN: 1", true, "Set succeeded!", 1},  {"+GTTASEN: 2", false, "", 2},
      {"+GTTASEN: 3", true, "Set succeeded!", 3},  {"+GTTASEN: 3", false, "", 3},
      {"+GTTASEN: 4", true, "Set failed!", -1},    {"+GTTASEN: 4", false, "", -1},
  };
  for (const auto& c : cases) {
    g_bTasEnableSetPending.store(c.pending);
    Feed(1, Reply({c.line}));
    EXPECT_EQ(Page().EnableState(), c.state) << c.line;
    EXPECT_FALSE(g_bTasEnableSetPending.load()) << c.line;
    const std::vector<std::string> queued = Queued();
    // Every enable reply asks the follow-up, 0 included.
    ASSERT_FALSE(queued.empty()) << c.line;
    EXPECT_EQ(queued[0], "29 AT+GTTASON?") << c.line;
    EXPECT_EQ(Shown(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.line;
  }
}

TEST_F(TaSarChecks, AFileFailingAtItsSecondRowLeavesThePageFree) {
  const std::string good = "<Data RAT=\"1\"><Band Sta=\"LTE\" name=\"Band1\" value=\"0x1\" ANT_0=\"8\"/></Data>";
  const struct {
    const char* what;
    std::string second;
  } cases[] = {
      {"a value with a command", "<Data RAT=\"1\"><Band Sta=\"LTE\" name=\"Band3\" value=\"0x4\" ANT_0=\"5;+CFUN=0\"/></Data>"},
      {"a mask of another band", "<Data RAT=\"1\"><Band Sta=\"LTE\" name=\"Band3\" value=\"0x2\" ANT_0=\"8\"/></Data>"},
      {"an upper-case X", "<Data RAT=\"1\"><Band Sta=\"LTE\" name=\"Band3\" value=\"0X4\" ANT_0=\"8\"/></Data>"},
      {"a value above 208", "<Data RAT=\"1\"><Band Sta=\"LTE\" name=\"Band3\" value=\"0x4\" ANT_0=\"209\"/></Data>"},
  };
  const std::filesystem::path path = root.path() / "second.xml";
  for (const auto& c : cases) {
    std::ofstream(path) << "<?xml version=\"1.0\"?><TA_sar><TA_SAR_Data>" << good << c.second
                        << "</TA_SAR_Data></TA_sar>";
    EXPECT_FALSE(Page().SetTablesByFile(CStringW(path.wstring().c_str()))) << c.what;
    EXPECT_TRUE(Queued().empty()) << c.what;
    EXPECT_FALSE(Page().IsTableWriteRunning()) << c.what;
    EXPECT_EQ(Shown().size(), 1u) << c.what;
    EXPECT_FALSE(Page().ImportRows(CStringW(path.wstring().c_str()))) << c.what;
    EXPECT_EQ(Shown(), std::vector<std::string>{"The input xml file is illegality!"}) << c.what;
    Page().Enter();
    EXPECT_TRUE(Holds(Queued(), "1 AT+GTTASEN?")) << c.what;
  }
}

TEST_F(TaSarChecks, TheListShowsTheRowsOfATableText) {
  QV_EditList_EX list;
  const CStringW tip = L"Please add/reduce by 0.5dBm per unit for the power edit";
  const CStringW one = L"LTE,Band1,12.5@" + tip + L",12.0@" + tip + L",NA@" + tip + L",NA@" + tip + L",,#,,#,,#;";
  const CStringW endc = L"ENDC-LTE,Band3,15.0@a,14.0@b,NA@c,NA@d,ENDC-NR,N78,13.0@e,12.0@f,NA@g,NA@h;";
  const CStringW eleven = L"LTE,Band3,1.0@a,1.0@b,NA@c,NA@d,,#,,#,;";
  const CStringW text = one + eleven + endc;
  TaSarTableFile::ShowListText(&list, &text);
  std::vector<QV_EditListExRow> rows;
  list.GetRows(rows);
  ASSERT_EQ(rows.size(), 2u);  // the row of eleven cells is skipped
  EXPECT_EQ(rows[0].texts[QV_EditListExRow::kBand1], L"Band1");
  EXPECT_EQ(rows[0].texts[QV_EditListExRow::kV0_1], L"12.5");  // the text before the at-sign
  EXPECT_EQ(rows[0].texts[QV_EditListExRow::kRat2], L"");
  EXPECT_EQ(rows[1].texts[QV_EditListExRow::kRat2], L"ENDC-NR");
  EXPECT_EQ(rows[1].texts[QV_EditListExRow::kV0_2], L"13.0");
  // The text after it is the cell's tip.
  EXPECT_EQ(CStringW(list.GetBar(0)->GetEdit(QV_EditBar_EX::kValueV0, 1)->GetToolTip().GetData()), tip);
  EXPECT_EQ(CStringW(list.GetBar(1)->GetEdit(QV_EditBar_EX::kValueV2, 2)->GetToolTip().GetData()), L"f");
  // An empty text empties the list.
  const CStringW empty;
  TaSarTableFile::ShowListText(&list, &empty);
  rows.clear();
  list.GetRows(rows);
  EXPECT_TRUE(rows.empty());
}

}  // namespace
