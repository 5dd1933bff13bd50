// The function customizer on its own skin without a window: the code tables
// and band codes, the firmware gate, the replies of every index, the RAT
// combos and Set RAT, the HPUE lists, the band panel, Set band, Restore and
// the XML export read back.
#include <tinyxml2.h>

#include <filesystem>

#include "controls/CCst_ComboUI.h"
#include "controls/QV_SelectPanel.h"
#include "module_info/CustomizerTables.h"
#include "module_info/moduleInfoCustomizer.h"
#include "page_skin_fixture.h"

namespace {

using namespace page_test;

// Drives the page as the running program would: a click or a pick goes in through Notify, the
// commands it queues are compared with TakeQueued, and a module reply is fed back with Answer.
// Both the queue and the recorded boxes are emptied by being read, so a test has to take them at
// each step or leftovers turn up in a later comparison.
class CustomizerTest : public PageSkinTest {
 protected:
  void SetUp() override {
    PageSkinTest::SetUp();
    // Notifications raised by the fixture's controls are routed to the page, so this has to stand
    // before Init and Refresh. What those two queue or show is then thrown away, and a test starts
    // with both lists empty.
    notify_ = [this](DuiLib::TNotifyUI& m) { page->Notify(m); };
    page->Init(BuildFile("ModuleInfo_Customizer.xml"));
    page->Refresh();
    TakeQueued();
    TakeBoxes();
  }
  // A reply takes two steps: OnATResponse leaves a payload on the page, and firing that payload
  // lets the page act on it. release() gives up ownership, so FireAndFree has to free the payload.
  // The index is the one a request was queued with, such as 31 for "at+gtact?".
  void Answer(int index, const CStringW& reply) {
    page->OnATResponse(Item(112, index, reply));
    FireAndFree(page->TakePayload().release());
  }
  CCst_ComboUI* Combo(const wchar_t* name) { return static_cast<CCst_ComboUI*>(Find(name)->GetInterface(L"CCst_ComboUI")); }
  // Selects the first item with exactly this text. The quiet selection is followed by a hand-made
  // ITEMSELECT message, which is what makes the page react; tests that want no reaction call
  // SelectItemQuiet alone. An unknown text fails the test but does not stop it.
  void Pick(const wchar_t* name, const wchar_t* text) {
    CCst_ComboUI* c = Combo(name);
    for (int i = 0; i < c->GetCount(); ++i)
      if (c->GetItemAt(i)->GetText().str() == text) {
        c->SelectItemQuiet(i);
        DuiLib::TNotifyUI msg{};
        msg.sType = DUI_MSGTYPE_ITEMSELECT;
        msg.pSender = c;
        page->Notify(msg);
        return;
      }
    ADD_FAILURE() << "no item " << win32::WideToUtf8(text);
  }
  std::vector<std::wstring> Items(const wchar_t* name) {
    std::vector<std::wstring> out;
    CCst_ComboUI* c = Combo(name);
    for (int i = 0; i < c->GetCount(); ++i) out.push_back(c->GetItemAt(i)->GetText().str());
    return out;
  }
  QV_SelectPanel* Panel() {
    return static_cast<QV_SelectPanel*>(Find(L"1_12_BAND_QV_SelectPanel")->GetInterface(L"QV_SelectPanel"));
  }
  QV_SelectPanelData PanelData() {
    QV_SelectPanelData d;
    Panel()->GetData(d);
    return d;
  }
  static std::vector<std::wstring> Texts(const CStringArray& a) {
    std::vector<std::wstring> out;
    for (const CStringW& s : a) out.push_back(s.str());
    return out;
  }
  // The module's replies to a refresh: HPUE, the supported and the current set.
  void ReadModule(const char* current = "+GTACT: 20,6,3,101,103,5041") {
    // Index 21 stands for B41, and 22 to 25 for N41, N77, N78 and N79. The value reads in opposite
    // senses: for B41 a 0 means off, for the N bands a 0 means on. These replies therefore give
    // N41, N78 and N79 on, B41 and N77 off.
    for (int i = 21; i <= 25; ++i) Answer(i, Reply({i == 23 ? "+ESBP: 1" : "+ESBP: 0"}));
    Answer(18, Reply({kSupported}));
    Answer(31, Reply({current}));
  }
  // Nine groups, and the position gives the meaning: the first holds the RAT modes, the fifth the
  // UMTS bands, the sixth the LTE bands and the ninth the NR bands. A range is expanded, so
  // (101-103,107) stands for B1, B2, B3 and B7.
  static constexpr const char* kSupported =
      "+GTACT: (1,2,4,10,14,16,17,20),(2,3,6),(2,3,6),(),(1,2,4,5,8),(101-103,107),(),(),(5041,5078)";

  moduleInfoCustomizer* page = moduleInfoCustomizer::GetInstance();
};

TEST_F(CustomizerTest, CodeTablesBandCodesAndTheFirmwareGate) {
  const struct {
    const wchar_t* name;
    // B41 becomes 100 + 41 = 141 and a bare number stays as it is. The N bands are not a plain
    // sum: N41 gives 5041 and N258 gives 5258, but N1 gives 501 and not 5001.
    const wchar_t* code;  // null: no band
  } bands[] = {{L"N1", L"501"}, {L"N41", L"5041"}, {L"N258", L"5258"}, {L"B41", L"141"},
               {L"1", L"1"},    {L"NULL", nullptr}, {L"", nullptr}};
  for (const auto& b : bands) {
    CStringW code;
    EXPECT_EQ(BandNameToCode(b.name, code), b.code != nullptr) << win32::WideToUtf8(b.name);
    if (b.code) {
      EXPECT_EQ(code, b.code);
    }
  }
  // The lookup of a missing code comes first on purpose: a map read with operator[] would insert
  // the code, and the Has check after it would then find it.
  EXPECT_EQ(RatModeCodeTable::Name(3), L"");
  EXPECT_FALSE(RatModeCodeTable::Has(3));  // and nothing was added
  EXPECT_EQ(WcdmaBandNameTable::Name(3), L"");
  EXPECT_EQ(WcdmaBandNameTable::Name(2), L"WCDMA_II_PCS_1900");

  const CStringW ref = moduleInfoCustomizer::kAccessUrlFirmware;
  // Fields are compared as numbers from the left. Build 29.9.00 loses to 29.21.05 because 9 is
  // below 21, though as text "9" sorts after "2"; 91600 wins on its first field whatever follows.
  const struct {
    const wchar_t* version;
    bool supported;
  } gates[] = {{L"81600.0000.00.29.21.05", true}, {L"79590.1000.00.29.21.05", false}, {L"", false},
               {L"91600.0000.00.29.20.00", true}, {L"81600.0000.00.29.9.00", false},  {L"81600.0000.00.29.21.10", true},
               {L"81600.0000.00.29.21.04", false}};
  for (const auto& g : gates) EXPECT_EQ(FirmwareAtLeast(g.version, ref), g.supported) << win32::WideToUtf8(g.version);
}

TEST_F(CustomizerTest, StatusAndAccessUrlReplies) {
  const struct {
    CStringW reply;
    std::wstring label;
    std::vector<std::string> boxes;
  } fallback[] = {
      {Reply({"+GTSAR3DBFB: 1"}), L"Enable", {"Query succeeded!"}},
      {Reply({"+GTSAR3DBFB: 0"}), L"Disable", {"Query succeeded!"}},
      {Reply({"+GTSAR3DBFB: 2"}), L"", {"Query failed!"}},
  };
  for (const auto& f : fallback) {
    Answer(19, f.reply);
    EXPECT_EQ(Text(L"1_12_TASAR_3DB_OFFSET_STATUS_ShOW_LB"), f.label);
    EXPECT_EQ(TakeBoxes(), f.boxes);
  }
  // The last row left the label empty, so a text is put in first; otherwise an untouched label
  // could not be told from a cleared one.
  Find(L"1_12_TASAR_3DB_OFFSET_STATUS_ShOW_LB")->SetText(L"kept");
  Answer(19, L"\r\nERROR\r\n");  // one line: nothing
  EXPECT_EQ(Text(L"1_12_TASAR_3DB_OFFSET_STATUS_ShOW_LB"), L"kept");
  EXPECT_TRUE(TakeBoxes().empty());

  // The rows depend on their order. The first one stores the address, with its key matched in
  // another letter case, and the following ones must leave that address in the label whether they
  // end in a box or in silence. The empty reply comes last because it clears the label.
  const struct {
    CStringW reply;
    std::wstring label;
    std::vector<std::string> boxes;
  } urls[] = {
      {Reply({"+GTBOOTSTRAPCONFIG: 1", "DATA.HOST: coaps://x.test:5684", "Data.lifetime: 86400"}),
       L"coaps://x.test:5684", {"Query succeeded!"}},
      {Reply({"Data.host"}), L"coaps://x.test:5684", {}},    // 9 characters: nothing after the key
      {Reply({"Data.host: "}), L"coaps://x.test:5684", {}},  // 11 characters
      {Reply({"+GTBOOTSTRAPCONFIG: 1"}, "ERROR"), L"coaps://x.test:5684", {"AT response error! Query failed!"}},
      {Reply({"+GTBOOTSTRAPCONFIG: 1"}), L"coaps://x.test:5684", {"Cannot find Data.host! Query failed!"}},
      {L"", L"", {"AT not response! Query failed!"}},
  };
  for (const auto& u : urls) {
    Answer(20, u.reply);
    EXPECT_EQ(Text(L"1_12_Current_Access_URL_ShOW_LB"), u.label);
    EXPECT_EQ(TakeBoxes(), u.boxes);
  }
  Answer(35, Reply({}, "error"));
  Answer(35, Reply({}));
  // One comparison covers both answers: the error gives a single box and the successful set adds
  // none.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Set error"});

  // The gate reads the firmware the common information shows.
  Click(L"1_12_Query_Current_Access_URL_BT");
  // The refusal comes before the query is queued, so the module is not asked at all.
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Query are not supported in the current FW version."});
}

TEST_F(CustomizerTest, SwitchesAndTheTasMode) {
  EXPECT_EQ(Text(L"1_12_BodySAR_Switch_CB"), L"Enable");  // presets
  EXPECT_EQ(Text(L"1_12_TAS_Switch_CB"), L"Disable");
  // The two switches exclude each other in both directions. Enabling TAS turns BodySAR off without
  // queuing a command, while enabling BodySAR turns TAS off and queues its own command, with none
  // for the TAS combo it changed.
  Pick(L"1_12_TAS_Switch_CB", L"Enable");
  EXPECT_EQ(Text(L"1_12_BodySAR_Switch_CB"), L"Disable");
  EXPECT_TRUE(TakeQueued().empty());
  Pick(L"1_12_BodySAR_Switch_CB", L"Enable");
  EXPECT_EQ(Text(L"1_12_TAS_Switch_CB"), L"Disable");
  EXPECT_EQ(TakeQueued(), (Requests{{0, L"AT+BODYSAREN=1"}}));
  Pick(L"1_12_Thermal_Switch_CB", L"Disable");
  EXPECT_EQ(TakeQueued(), (Requests{{8, L"AT+GTTHERMAL=0"}}));
  Pick(L"1_12_TAS_Mode_CB", L"Mode 2");
  // Setting the mode is followed by a query under index 7, and the combo is cleared meanwhile. No
  // answer to 7 is given here, so the selection stays at -1 and the export below refuses to run
  // with an option missing.
  EXPECT_EQ(TakeQueued(), (Requests{{-1, L"AT+GTTASMODE=2"}, {7, L"AT+GTTASMODE?"}}));
  EXPECT_EQ(Combo(L"1_12_TAS_Mode_CB")->GetCurSel(), -1);
  EXPECT_FALSE(page->ExportToXml());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Please select all options"});
}

TEST_F(CustomizerTest, SupportedAndCurrentActs) {
  ReadModule();
  EXPECT_EQ(Items(L"1_12_RATs_Select_CB"),
            (std::vector<std::wstring>{L"UMTS", L"LTE", L"LTE/UMTS", L"Automatic", L"NR-RAN", L"NR-RAN/WCDMA",
                                       L"NR-RAN/LTE", L"NR-RAN/LTE/WCDMA"}));
  EXPECT_EQ(Text(L"1_12_RAT_et"), L"NR-RAN/LTE/WCDMA");
  EXPECT_EQ(Text(L"1_12_ACT1_et"), L"NR-RAN");
  EXPECT_EQ(Text(L"1_12_ACT2_et"), L"LTE");
  const QV_SelectPanelData d = PanelData();
  // Stops the test on a wrong count, since the lines below index the entries directly. Each entry
  // splits the supported bands by the current set: 101 and 103 out of B1, B2, B3 and B7 leave B2
  // and B7 off, and UMTS has no current band, so all five are off.
  ASSERT_EQ(d.count, 4);
  EXPECT_EQ(d.entries[0].title, L"UMTS");
  EXPECT_EQ(Texts(d.entries[0].offItems), (std::vector<std::wstring>{L"1", L"2", L"4", L"5", L"8"}));
  EXPECT_EQ(Texts(d.entries[1].onItems), (std::vector<std::wstring>{L"B1", L"B3"}));
  EXPECT_EQ(Texts(d.entries[1].offItems), (std::vector<std::wstring>{L"B2", L"B7"}));
  EXPECT_EQ(Texts(d.entries[2].onItems), (std::vector<std::wstring>{L"N41"}));
  EXPECT_EQ(d.entries[3].title, L"HPUE");
  EXPECT_EQ(Texts(d.entries[3].onItems), (std::vector<std::wstring>{L"N41", L"N78", L"N79"}));
  EXPECT_EQ(Texts(d.entries[3].offItems), (std::vector<std::wstring>{L"B41", L"N77"}));

  Answer(31, Reply({"+GTACT: 20,,,101"}));  // the default preferred technologies
  EXPECT_EQ(Text(L"1_12_ACT1_et"), L"NR-RAN");
  EXPECT_EQ(Text(L"1_12_ACT2_et"), L"LTE");
  // The reply is dropped whole. B1 below still comes from the 101 of the reply before; had the
  // bands been applied without the mode, 102 would have turned on B2.
  Answer(31, Reply({"+GTACT: 9,6,3,102"}));  // no such mode: nothing new
  EXPECT_EQ(Text(L"1_12_RAT_et"), L"NR-RAN/LTE/WCDMA");
  EXPECT_EQ(Texts(PanelData().entries[1].onItems), (std::vector<std::wstring>{L"B1"}));

  // Odd lists in the first group: the range 1-1 counts as the single code 1, so UMTS appears once,
  // and 3 and 30 together leave one empty text. The range 1-21 holds 21 codes and yields an empty
  // list, not one cut to 20. The reversed and open ranges are there to be survived; only the RAT
  // list is compared.
  const struct {
    const char* line;
    std::vector<std::wstring> rats;
  } supported[] = {
      {"+GTACT: (3,30,1-1),(2),(2),(),(1),(105-103),(5-),(),(5041)", {L"", L"UMTS"}},
      {"+GTACT: (1-21),(2),(2),(),(1),(101),(),(),(5041)", {}},  // more than 20 codes
  };
  for (const auto& s : supported) {
    Answer(18, Reply({s.line}));
    EXPECT_EQ(Texts(page->SlotCopy(10).m_arrTexts), s.rats) << s.line;
  }
  // Slot 17 is copied before the short line arrives. With eight groups the positions no longer
  // fit, so neither slot may change: the RAT list stays empty although the line offers mode 1.
  const CStringArray before = page->SlotCopy(17).m_arrTexts;
  Answer(18, Reply({"+GTACT: (1),(2),(2),(),(1),(101),(),(5041)"}));  // eight groups: nothing
  EXPECT_EQ(Texts(page->SlotCopy(10).m_arrTexts), supported[1].rats);
  EXPECT_EQ(Texts(page->SlotCopy(17).m_arrTexts), Texts(before));
}

TEST_F(CustomizerTest, HpueListsAreRebuiltByEveryBatch) {
  const struct {
    std::vector<const char*> values;  // B41, N41, N77, N78, N79
    std::wstring bands, enabled;
  } cases[] = {
      {{" 1", " 1", " 0", " 0", " 1"}, L"B41,N41,N77,N78,N79", L"B41,N77,N78"},
      {{" 2", " 1", " 0", nullptr, nullptr}, L"N41,N77", L"N77"},
      {{nullptr, " 0", nullptr, nullptr, nullptr}, L"N41", L"N41"},  // B41 "ERROR": no duplicate
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 5; ++i) {
      if (c.values[i]) {
        const std::string line = std::string("+ESBP:") + c.values[i];
        Answer(21 + i, Reply({line.c_str()}));
      } else {
        Answer(21 + i, L"\r\nERROR\r\n");
      }
    }
    EXPECT_EQ(page->HpueBandList().str(), c.bands);
    EXPECT_EQ(page->HpueEnabledList().str(), c.enabled);
  }
  Answer(22, Reply({"+ESBP: 0"}));  // answered twice: listed once
  EXPECT_EQ(page->HpueBandList(), L"N41");
  EXPECT_EQ(page->HpueEnabledList(), L"N41");
}

TEST_F(CustomizerTest, SetRatCommands) {
  ReadModule();
  // In the commands 2 stands for WCDMA, 3 for LTE and 6 for NR-RAN as preferences. A second
  // preference that is not picked is still filled in: LTE/UMTS with WCDMA gives 4,2,3. Automatic
  // sends mode 20, the same number as NR-RAN/LTE/WCDMA, with the preferences 3,2.
  const struct {
    const wchar_t* mode;
    const wchar_t* p1;
    const wchar_t* p2;
    const wchar_t* command;  // null: the box below
    const char* box;
  } cases[] = {
      {L"UMTS", nullptr, nullptr, L"at+gtact=1,6,3", nullptr},
      {L"LTE", nullptr, nullptr, L"at+gtact=2,6,2", nullptr},
      {L"Automatic", nullptr, nullptr, L"at+gtact=20,3,2", nullptr},
      {L"NR-RAN", nullptr, nullptr, L"at+gtact=14,3,2", nullptr},
      {L"LTE/UMTS", L"WCDMA", nullptr, L"at+gtact=4,2,3", nullptr},
      {L"NR-RAN/WCDMA", L"WCDMA", nullptr, L"at+gtact=16,2,6", nullptr},
      {L"NR-RAN/LTE", L"LTE", nullptr, L"at+gtact=17,3,6", nullptr},
      {L"NR-RAN/LTE/WCDMA", L"LTE", nullptr, L"at+gtact=20,3,6", nullptr},
      {L"NR-RAN/LTE/WCDMA", L"WCDMA", L"LTE", L"at+gtact=20,2,3", nullptr},
      {L"NR-RAN/LTE/WCDMA", L"LTE", L"NR-RAN", L"at+gtact=20,3,6", nullptr},
  };
  for (const auto& c : cases) {
    // Read again for each row, because the click of the row before emptied the panel and the
    // edits. The mode is picked before the preferences, since it decides what the first preference
    // combo offers.
    ReadModule();
    Pick(L"1_12_RATs_Select_CB", c.mode);
    if (c.p1) Pick(L"1_12_RAT_Prefer_1_CB", c.p1);
    if (c.p2) Pick(L"1_12_RAT_Prefer_2_CB", c.p2);
    // Drops anything the picks may have queued, so the comparison after the click sees the
    // commands of the button alone.
    TakeQueued();
    Click(L"1_12_Set_RAT_button");
    EXPECT_EQ(TakeQueued(), (Requests{{35, c.command}, {18, L"at+gtact=?"}, {31, L"at+gtact?"}}))
        << win32::WideToUtf8(c.mode);
    // Between the set command and the answer to 31 the page holds no valid band set. The button
    // stays disabled for that time, so no band command can be built from the old state.
    EXPECT_FALSE(Find(L"1_12_Set_band_button")->IsEnabled());
    EXPECT_EQ(PanelData().count, 0);  // emptied at once
    EXPECT_EQ(Text(L"1_12_RAT_et"), L"");
    Answer(31, Reply({"+GTACT: 20,6,3,101"}));
    EXPECT_TRUE(Find(L"1_12_Set_band_button")->IsEnabled());
  }
  ReadModule();
  Pick(L"1_12_RATs_Select_CB", L"LTE/UMTS");
  EXPECT_EQ(Items(L"1_12_RAT_Prefer_1_CB"), (std::vector<std::wstring>{L"LTE", L"WCDMA"}));
  Pick(L"1_12_RATs_Select_CB", L"Automatic");
  EXPECT_TRUE(Items(L"1_12_RAT_Prefer_1_CB").empty());
  // A combination without a command.
  Pick(L"1_12_RATs_Select_CB", L"NR-RAN/LTE");
  Pick(L"1_12_RAT_Prefer_1_CB", L"NR-RAN");
  // WCDMA does not belong to NR-RAN/LTE, so the item is forced into the second combo by hand. The
  // array is static because its address is returned from the lambda, and it is emptied first so
  // that a repeated run does not add the item twice.
  UpdateListItems(Find(L"1_12_RAT_Prefer_2_CB"), [] {
    static CStringArray a;
    a.RemoveAll();
    a.Add(L"WCDMA");
    return &a;
  }());
  Combo(L"1_12_RAT_Prefer_2_CB")->SelectItemQuiet(0);
  TakeQueued();
  Click(L"1_12_Set_RAT_button");
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"RAT_With_3_Param ERROR!"});
  Combo(L"1_12_RATs_Select_CB")->SelectItemQuiet(-1);
  Click(L"1_12_Set_RAT_button");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Please select RAT!"});
}

TEST_F(CustomizerTest, BandPanelEntries) {
  CStringArray b = [] {
    CStringArray x;
    for (const wchar_t* s : {L"B1", L"B1", L"B3"}) x.Add(s);
    return x;
  }();
  // One copy is removed per listed item: B1 taken once from B1, B1, B3 leaves B1, B3. B9 is not in
  // the list and is passed over.
  RemoveListedItems([] {
    CStringArray a;
    a.Add(L"B1");
    a.Add(L"B9");
    return a;
  }(), b);
  EXPECT_EQ(Texts(b), (std::vector<std::wstring>{L"B1", L"B3"}));

  CStringArray entries;
  // The third group lists the selected bands and the fourth all bands; the off items are the
  // fourth less the third, again one copy each, so B1 shows on both sides here. An empty group has
  // to give no items, not one empty item.
  entries.Add(L"(1)(LTE)(B1)(B1,B1,B3)");
  entries.Add(L"(1)(HPUE)()()");
  UpdateBandPanel(Panel(), &entries);
  QV_SelectPanelData d = PanelData();
  ASSERT_EQ(d.count, 2);
  EXPECT_EQ(Texts(d.entries[0].onItems), (std::vector<std::wstring>{L"B1"}));
  EXPECT_EQ(Texts(d.entries[0].offItems), (std::vector<std::wstring>{L"B1", L"B3"}));
  EXPECT_TRUE(d.entries[1].onItems.IsEmpty() && d.entries[1].offItems.IsEmpty());
  CStringArray broken;
  // An entry with three groups instead of four is rejected before the panel is touched, so the two
  // entries from above remain.
  broken.Add(L"(1)(LTE)(B1)");
  UpdateBandPanel(Panel(), &broken);
  EXPECT_EQ(PanelData().count, 2);  // unchanged
}

TEST_F(CustomizerTest, SetBandAndRestore) {
  ReadModule();
  // B1, B3 and N41 selected; HPUE: N41, N78, N79 on.
  Click(L"1_12_Set_band_button");
  // The order is: HPUE bands to turn on, HPUE bands to turn off, the five reads, the band command,
  // then the two queries. Turning on writes 0 to a DISABLE item, while B41 goes through SBP_HPUE,
  // where 0 turns it off. The band command joins the mode and preferences 20,6,3 with the codes
  // 101, 103 and 5041.
  EXPECT_EQ(TakeQueued(), (Requests{{27, L"AT+ESBP=5,\"SBP_MODEM_DISABLE_HPUE_FOR_N41\",0"},
                                    {29, L"AT+ESBP=5,\"SBP_MODEM_DISABLE_HPUE_FOR_N78\",0"},
                                    {30, L"AT+ESBP=5,\"SBP_MODEM_DISABLE_HPUE_FOR_N79\",0"},
                                    {26, L"AT+ESBP=5,\"SBP_HPUE\",0"},
                                    {28, L"AT+ESBP=5,\"SBP_MODEM_DISABLE_HPUE_FOR_N77\",1"},
                                    {21, L"AT+ESBP=7,\"SBP_HPUE\""},
                                    {22, L"AT+ESBP=7,\"SBP_MODEM_DISABLE_HPUE_FOR_N41\""},
                                    {23, L"AT+ESBP=7,\"SBP_MODEM_DISABLE_HPUE_FOR_N77\""},
                                    {24, L"AT+ESBP=7,\"SBP_MODEM_DISABLE_HPUE_FOR_N78\""},
                                    {25, L"AT+ESBP=7,\"SBP_MODEM_DISABLE_HPUE_FOR_N79\""},
                                    {35, L"at+gtact=20,6,3,101,103,5041"},
                                    {18, L"at+gtact=?"},
                                    {31, L"at+gtact?"}}));
  EXPECT_EQ(PanelData().count, 0);

  // Only HPUE items: no band command, the queries still go.
  ReadModule("+GTACT: 20,6,3");
  Click(L"1_12_Set_band_button");
  Requests sent = TakeQueued();
  // Five HPUE writes, five reads and two queries make 12, one less than above because no band is
  // selected.
  EXPECT_EQ(sent.size(), 12u);
  for (const auto& r : sent) EXPECT_NE(r.first, 35) << win32::WideToUtf8(r.second);

  // Nothing selected anywhere; then the edits empty.
  Answer(21, L"\r\nERROR\r\n");
  for (int i = 22; i <= 25; ++i) Answer(i, L"\r\nERROR\r\n");
  Answer(18, Reply({kSupported}));
  Answer(31, Reply({"+GTACT: 20,6,3"}));
  Click(L"1_12_Set_band_button");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Bands can not be empty!"});
  // The bands are still empty at this point, so getting the RAT box shows that the RAT is checked
  // before the bands.
  Find(L"1_12_RAT_et")->SetText(L"");
  Click(L"1_12_Set_band_button");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"RAT ERROR!"});
  EXPECT_TRUE(TakeQueued().empty());

  Click(L"1_12_Restore_button");
  sent = TakeQueued();
  // Restore does not depend on the page's selection: the RAT edit is empty and still all 13
  // commands go out, five writes, five reads, the band command and two queries. B41 is turned on
  // with 1 and N41 with 0. The long band command is checked by its length alone.
  ASSERT_EQ(sent.size(), 13u);
  EXPECT_EQ(sent[0], (std::pair<int, std::wstring>{26, L"AT+ESBP=5,\"SBP_HPUE\",1"}));
  EXPECT_EQ(sent[1], (std::pair<int, std::wstring>{27, L"AT+ESBP=5,\"SBP_MODEM_DISABLE_HPUE_FOR_N41\",0"}));
  EXPECT_EQ(sent[5].first, 21);
  EXPECT_EQ(sent[10].first, 35);
  EXPECT_EQ(sent[10].second.size(), 238u);
  EXPECT_EQ(sent[11].first, 18);
  EXPECT_EQ(sent[12].first, 31);
}

TEST_F(CustomizerTest, ExportReadBack) {
  EXPECT_FALSE(page->ExportToXml());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"RAT not exist."});
  ReadModule();
  CStringArray entries;
  entries.Add(L"(1)(UMTS)(1)(1,2,3)");
  entries.Add(L"(1)(LTE)(B41)(B41)");
  entries.Add(L"(1)(HPUE)()(N41)");
  UpdateBandPanel(Panel(), &entries);
  ASSERT_TRUE(page->ExportToXml());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Export succeed!"});
  std::filesystem::path file;
  // Keeps the last path met, which serves because this test exports once successfully and so
  // expects a single file.
  for (const auto& e : std::filesystem::directory_iterator(programFolder_ / "Customizer")) file = e.path();
  ASSERT_EQ(file.filename().string().rfind("WwanFunctionConfigureFile_", 0), 0u) << file;
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.LoadFile(file.c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* data = doc.FirstChildElement("WwanFunctionConfigure")->FirstChildElement("Function_Data");
  ASSERT_NE(data, nullptr);
  const tinyxml2::XMLElement* e = data->FirstChildElement("Data");
  EXPECT_STREQ(e->Attribute("BodySAR_Enable"), "1");
  // The elements are found by position: five steps from the first Data element lead to the RAT
  // element, and the one after it holds the bands. A new element written among them shifts this
  // count.
  for (int i = 0; i < 5; ++i) e = e->NextSiblingElement();
  EXPECT_STREQ(e->FirstChildElement("RAT")->Attribute("value"), "20");
  EXPECT_STREQ(e->FirstChildElement("Prefer_1")->Attribute("value"), "6");
  std::vector<std::string> bands;
  for (const auto* b = e->NextSiblingElement()->FirstChildElement("Band"); b; b = b->NextSiblingElement())
    bands.push_back(std::string(b->Attribute("Sta")) + "|" + b->Attribute("name") + "|" + b->Attribute("Enable"));
  // Within a technology the off bands come before the on bands: of 1,2,3 with 1 selected, 2 and 3
  // are written first with 0. Code 3 has no entry in the WCDMA name table, so its name is empty,
  // but the band is still written.
  EXPECT_EQ(bands, (std::vector<std::string>{"WCDMA|WCDMA_II_PCS_1900|0", "WCDMA||0", "WCDMA|WCDMA_I_IMT_2000|1",
                                             "LTE|BAND41|1", "HPUE|N41|0"}));
  // Looks at the first attribute by position, because reading attributes by name would not notice
  // a change in their order.
  EXPECT_STREQ(e->NextSiblingElement()->FirstChildElement("Band")->FirstAttribute()->Name(), "Sta");
}

}  // namespace
