// The TA-SAR page's replies: the enable and follow-up replies with their
// queries, the on, mode and rule replies with their one-time messages, the
// profile and trigger ranges, the version and control values, the table
// rendering, the firmware version, and replies judged by their final line.
#include "tasar_page_support.h"

namespace {

using namespace tasar_test;

const std::string kTip = "@Please add/reduce by 0.5dBm per unit for the power edit";

std::string Cells(std::initializer_list<std::string> values) {
  std::string row;
  int c = 0;
  for (const std::string& v : values) {
    ++c;
    row += v;
    if ((c >= 3 && c <= 6) || c >= 9) row += kTip;
    row += c == 12 ? ";" : ",";
  }
  return row;
}

std::string OneBand(const std::string& rat, const std::string& band, const std::string& a, const std::string& b,
                    const std::string& c, const std::string& d) {
  return Cells({rat, band, a, b, c, d, "", "#", "", "#", "", "#"});
}

std::string Narrow(const CStringW& w) { return CStringA(w).GetString(); }

class TaSarReplies : public PageTest {};

TEST_F(TaSarReplies, EnableReplyAndItsFollowUp) {
  const std::vector<std::string> afterEnable = {"3 AT+GTTASMODE?", "4 AT+GTTASPROFILE?", "5 AT+GTTASTRIGIDX?",
                                                "2 AT+GTTASON?",   "6 AT+GTTASVER?",     "17 AT+GTTASCTRL?",
                                                "25 AT+GTTASRULE?"};
  // 2: FCC and CE; the rule follows the label, the follow-up goes first.
  g_bTasEnableSetPending.store(true);
  Feed(1, Reply({"+GTTASEN: 2"}));
  std::vector<std::string> expected = {"29 AT+GTTASON?", "-1 AT+GTTASRULE=0"};
  expected.insert(expected.end(), afterEnable.begin(), afterEnable.end());
  EXPECT_EQ(Queued(), expected);
  EXPECT_EQ(Page().EnableState(), 2);
  EXPECT_EQ(Page().Regulation(), L"FCC");
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set succeeded!"});
  Feed(1, Reply({"+GTTASEN: 2"}));  // the flag was taken: no second message
  EXPECT_TRUE(Shown().empty());
  TakeQueued();

  const struct {
    int state;       // after the enable reply
    const char* on;  // the follow-up's value
    int after;
    int slot23;  // -1: not marked
    const wchar_t* regulation;
  } followUps[] = {
      {2, "+GTTASON: 1", 1, 1, L"FCC"},  {3, "+GTTASON: 0", 2, 2, L"ISED"},
      {1, "+GTTASON: 2", 2, 2, L"ISED"}, {1, "+GTTASON: 0", 0, -1, L"FCC"},  // an empty label keeps it
      {0, "+GTTASON: 1", 0, -1, L""},
  };
  for (const auto& f : followUps) {
    Page().SetLabelRegulationForTest(L"");
    Page().SetRegulationForTest(L"");
    Page().QueryAllStates();  // resets the slots
    TakeQueued();
    Feed(1, Reply({("+GTTASEN: " + std::to_string(f.state)).c_str()}));
    TakeQueued();
    Feed(29, Reply({f.on}));
    EXPECT_EQ(Page().EnableState(), f.after) << f.on;
    EXPECT_EQ(Page().SlotCopy(23).IsPending(), f.slot23 >= 0) << f.on;
    if (f.slot23 >= 0) {
      EXPECT_EQ(Page().SlotCopy(23).m_nNumberA, f.slot23) << f.on;
    }
    // The queries after a regulation carry its rule first.
    const std::vector<std::string> queued = Queued();
    if (f.slot23 >= 0) {
      ASSERT_FALSE(queued.empty());
      EXPECT_EQ(queued[0], f.after == 2 ? "-1 AT+GTTASRULE=1" : "-1 AT+GTTASRULE=0") << f.on;
    }
    Page().AlignRuleWithLabel();
    EXPECT_EQ(Page().Regulation(), f.regulation) << f.on;
    TakeQueued();
  }
  // Any other enable value fails once and still asks the follow-up.
  g_bTasEnableSetPending.store(true);
  Feed(1, Reply({"+GTTASEN: 7"}));
  EXPECT_EQ(Page().EnableState(), -1);
  EXPECT_EQ(Queued(), std::vector<std::string>{"29 AT+GTTASON?"});
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set failed!"});
  // Without a line only the follow-up is asked.
  Feed(1, Reply({}));
  EXPECT_EQ(Queued(), std::vector<std::string>{"29 AT+GTTASON?"});
}

TEST_F(TaSarReplies, OnModeAndRuleMessagesShowOnce) {
  g_bTasOnActivatePending.store(true);
  Feed(2, Reply({"+GTTASON: 2"}));
  EXPECT_EQ(Page().SlotCopy(2).m_nNumberB, 2);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set succeeded!"});
  g_bTasOnActivatePending.store(true);
  Feed(2, Reply({"+GTTASON: 5"}));
  EXPECT_EQ(Page().SlotCopy(2).m_nNumberB, -1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set failed!"});
  g_bTasOffActivatePending.store(true);
  Feed(2, Reply({"+GTTASON: 5"}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set failed!"});
  EXPECT_FALSE(g_bTasOffActivatePending.load());

  // Mode 2 shows nothing and leaves the flag for the next mode reply.
  g_bTasModeSetPending.store(true);
  Feed(3, Reply({"+GTTASMODE: 2"}));
  EXPECT_EQ(Page().SlotCopy(3).m_nNumberB, 2);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(g_bTasModeSetPending.load());
  Feed(3, Reply({"+GTTASMODE: 0"}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set succeeded!"});

  g_bTasEnableSetPending.store(true);
  Feed(25, Reply({"+GTTASRULE: 1"}));
  EXPECT_EQ(Page().SlotCopy(23).m_nNumberA, 2);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set succeeded!"});
}

TEST_F(TaSarReplies, ProfileAndTriggerRange) {
  const struct {
    const char* line;
    int selected;
  } cases[] = {{"+GTTASPROFILE: 0", 0}, {"+GTTASPROFILE: 119", 119}, {"+GTTASPROFILE: 120", -1},
               {"+GTTASPROFILE: 143", -1}, {"+GTTASPROFILE: -1", -1}, {"+GTTASPROFILE: 99999999999", -1}};
  for (const auto& c : cases) {
    Feed(4, Reply({c.line}));
    EXPECT_EQ(Page().SlotCopy(4).m_nNumberB, c.selected) << c.line;
    Feed(5, Reply({c.line}));
    EXPECT_EQ(Page().SlotCopy(5).m_nNumberB, c.selected) << c.line;
  }
  // Only a table number moves the multiple export on, once the combo shows it.
  Page().SetMultiExportStateForTest(1);
  Feed(4, Reply({"+GTTASPROFILE: 130"}));
  Page().RunStepsForTest();
  EXPECT_EQ(Page().MultiExportState(), 1);
  Feed(4, Reply({"+GTTASPROFILE: 7"}));
  EXPECT_EQ(Page().MultiExportState(), 1);
  Page().RunStepsForTest();
  EXPECT_EQ(Page().MultiExportState(), 2);
  Page().SetMultiExportStateForTest(0);
}

TEST_F(TaSarReplies, JudgedByTheFinalLine) {
  // A version holding "OK" stays whole.
  Feed(6, Reply({"+GTTASVER: \" V1.OK.3 \""}));
  EXPECT_EQ(Page().SlotCopy(14).m_strText, L"V1.OK.3");
  // Without quotes nothing changes.
  Feed(6, Reply({"+GTTASVER: V2"}));
  EXPECT_EQ(Page().SlotCopy(14).m_strText, L"V1.OK.3");

  // Control values: four parts, else nothing.
  Page().QueryControlValues();
  TakeQueued();
  for (const char* bad : {"+GTTASCTRL: 16,48,20", "+GTTASCTRL: 16,48,20,100,5"}) {
    Feed(17, Reply({bad}));
    EXPECT_EQ(Page().SlotCopy(19).m_strText, L"") << bad;
  }
  Feed(17, Reply({"+GTTASCTRL: 16, 48,20 ,100"}));
  EXPECT_EQ(Page().SlotCopy(19).m_strText, L"16");
  EXPECT_EQ(Page().SlotCopy(22).m_strText, L"100");
  Feed(17, Reply({}, "ERROR"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Read Failed!"});

  // A clear is judged by its last line, not by "OK" inside a value.
  Feed(7, Reply({"+GTTASCLEAR: OK"}, "ERROR"));
  Feed(24, Reply({}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Clear table Fail.", "Clear table Success."}));

  // The configuration report: OK empties the label, ERROR names the bands,
  // a reply without a final line leaves it.
  const wchar_t* endc = L"AT+GTTASCFG=3,\"0x4\",5,120,112,\"0x20000000000000000000\",5,104,96\r\n";
  Feed(10, Reply({}, "ERROR"), endc);
  EXPECT_EQ(Page().SlotCopy(13).m_strText, L"Command Fail: Band = (Band3)  +  (N78)");
  EXPECT_EQ(Shown(), std::vector<std::string>{"Set Error!"});
  Feed(10, Reply({}, nullptr), endc);
  EXPECT_EQ(Page().SlotCopy(13).m_strText, L"Command Fail: Band = (Band3)  +  (N78)");
  Feed(10, Reply({}), endc);
  EXPECT_EQ(Page().SlotCopy(13).m_strText, L"");
  Feed(8, Reply({}, "ERROR"), L"AT+GTTASCFG?\r\n");
  EXPECT_EQ(Page().SlotCopy(13).m_strText, L"Command Fail: Band = ()");
}

TEST_F(TaSarReplies, TableLinesRender) {
  const struct {
    const char* line;
    const wchar_t* regulation;
    std::string row;
  } cases[] = {
      {"1,\"0x1\",5,100,96", L"FCC", OneBand("LTE", "Band1", "12.5", "12.0", "NA", "NA")},
      {"1,\"0x1\",5,100,96", L"ISED", OneBand("LTE", "Band1", "14.0", "13.5", "NA", "NA")},
      {"1,\"0x10000000000\",15,80,81,83,84", L"FCC", OneBand("LTE", "Band41", "10.0", "10.4", "10.1", "10.5")},
      {"0,\"0X1\",\"5\",160,152", L"FCC", OneBand("WCDMA", "WCDMA_I_IMT_2000", "20.0", "19.0", "NA", "NA")},
      {"3,\"0x4\",5,120,112,\"0x20000000000000000000\",5,104,96", L"FCC",
       Cells({"ENDC-LTE", "Band3", "15.0", "14.0", "NA", "NA", "ENDC-NR", "N78", "13.0", "12.0", "NA", "NA"})},
      {"3,\"0x4\",15,1,2,3,4,\"0x20000000000000000000\",15,8,16,24,32", L"FCC",
       Cells({"ENDC-LTE", "Band3", "0.1", "0.4", "0.2", "0.5", "ENDC-NR", "N78", "1.0", "3.0", "2.0", "4.0"})},
      {"1,\"0x1\",7,100,96,1", L"FCC", ""},       // antenna mask 7
      {"1,\"0x1\",5", L"FCC", ""},                // too short
      {"1,\"0x1\",15,80,81", L"FCC", ""},         // fewer values than the mask names
      {"3,\"0x4\",5,120,112,\"0x20000000000000000000\",15,1", L"FCC", ""},  // band 2 short
      {"3,\"0x4\",5,120,112,\"0x20000000000000000000\"", L"FCC", ""},
      {"1,\"0x3\",5,100,96", L"FCC", ""},         // no band
      {"9,\"0x1\",5,100,96", L"FCC", ""},         // no RAT
      {"1,\"0x1\",5,1234567,96", L"FCC", ""},     // no power value
  };
  for (const auto& c : cases) {
    Page().SetRegulationForTest(c.regulation);
    EXPECT_EQ(Narrow(Page().RenderTableLine(c.line)), c.row) << c.line;
  }
  Page().SetRegulationForTest(L"FCC");
}

TEST_F(TaSarReplies, FirmwareVersionFromTheFirstLine) {
  const struct {
    const char* reply;
    const wchar_t* text;
    int major, minor, patch;
  } cases[] = {
      {"+CGMR: \"89590.1000.00.29.19.07\"", L"89590.1000.00.29.19.07", 29, 19, 7},
      {"89590.1000.00.29.19.06", L"89590.1000.00.29.19.06", 29, 19, 6},
      {"89590.30.0.0", L"89590.30.0.0", 30, 0, 0},
  };
  for (const auto& c : cases) {
    Feed(26, Reply({c.reply}));
    const moduleInfoTASAR::FirmwareVersion v = Page().Firmware();
    EXPECT_EQ(v.text, c.text) << c.reply;
    EXPECT_EQ(v.nMajor, c.major) << c.reply;
    EXPECT_EQ(v.nMinor, c.minor) << c.reply;
    EXPECT_EQ(v.nPatch, c.patch) << c.reply;
  }
  // No dots: the numbers stay; no line: "!!!NULL!!!".
  Feed(26, Reply({"nodots"}));
  EXPECT_EQ(Page().Firmware().nMajor, 30);
  Feed(26, Reply({}));
  EXPECT_EQ(Page().Firmware().text, L"!!!NULL!!!");
}

}  // namespace
