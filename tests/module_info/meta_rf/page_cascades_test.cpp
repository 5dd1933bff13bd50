// The META RF page's combos as a user works them, in normal mode: the lists
// of Init, the continuous RX and push TX cascades, the group choice by RAT
// and function, and the APT groups' one-shot flags (a read without META
// mode only says so in the program log).
#include "meta_rf_page_steps.h"

namespace {

using namespace meta_rf_steps;

// Drives the page's combos through a script and checks what a selection does to the lists, texts
// and groups that depend on it. The Do and Then steps are queued on a Workbench and carried out by
// its Run at the end; a Then repeats its condition until it holds. Steps build on the state left
// by earlier ones, so their order matters. Without META mode a selection that wants to read leaves
// a log line instead, and the fixture counts those lines to tell a read from a selection that
// merely cleared the one-shot flag.
COrvessaApp theApp;

// Both ends are included: Range(0, 6) gives 7 entries and Range(6, 0, -1) the same ones downwards.
// A step that points away from the end value gives an empty list; a step of 0 must not be passed,
// as the loop would not end when from is at or above to.
std::vector<std::wstring> Range(int from, int to, int step = 1) {
  std::vector<std::wstring> v;
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) v.push_back(std::to_wstring(i));
  return v;
}

// Counts attempted reads from the program log through a sink that is in place while a test runs.
// The count is raised and fetched under lock_, so the sink may be called from another thread.
class PageCascades : public MetaRfPage {
 protected:
  int Reads() {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
  }
  void SetUp() override {
    MetaRfPage::SetUp();
    // The sink holds this, so TearDown must take it out before the fixture goes away.
    SetMetaRfLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(lock_);
      // The comparison is exact: a changed log text would leave the count at 0 and fail the flag
      // checks below.
      if (line == "META port is not connected, please check META port connection!") ++reads_;
    });
  }
  void TearDown() override { SetMetaRfLogSink(nullptr); }
  std::mutex lock_;
  int reads_ = 0;
};

TEST_F(PageCascades, InitListsAndTheContinuousRxAndPushTxCascades) {
  Workbench wb;
  // The button's text names the action it offers, so "Disconnect" means the module is connected.
  wb.Then("connected at start", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  Open(wb);
  wb.Do("Init's lists", [&] {
    // 504 entries starting at 0, so an entry's index equals its value.
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_PCelll_ID_CB"), Range(0, 503));
    EXPECT_EQ(Selected(wb, L"1_14_ForceTxPower_PCelll_ID_CB"), 0);
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_TDD_Config_CB"), Range(0, 6));
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_TDD_SF_CB"), Range(0, 9));
    const auto ns = Items(wb, L"1_14_ForceTxPower_Network_CB");
    // A fatal check, because front and back are undefined on an empty list. Inside a step it ends
    // just that step's function, and the script goes on.
    ASSERT_EQ(ns.size(), 39u);
    EXPECT_EQ(ns.front(), L"NS 1");
    EXPECT_EQ(ns.back(), L"NS 39");
    EXPECT_EQ(Items(wb, L"1_14_MCS_ForceTxPower_RAT_CB"),
              (std::vector<std::wstring>{L"QPSK", L"16QAM", L"64QAM", L"256QAM"}));
    EXPECT_EQ(Items(wb, L"1_14_BW_CB"), (std::vector<std::wstring>{L"1.4M", L"3M", L"5M", L"10M", L"15M", L"20M"}));
    struct Bands {
      const wchar_t* combo;
      std::size_t count;
      const wchar_t *first, *last;
    };
    for (const Bands& b : {Bands{L"1_14_BAND_CB", 31, L"BAND 1", L"BAND 71"},
                           Bands{L"1_14_ForceTxPower_Band_CB", 28, L"BAND 1", L"BAND 71"},
                           Bands{L"1_14_LTE_APT_Profile_Band_CB", 28, L"Band 1", L"Band 71"},
                           Bands{L"1_15_NR_APT_Profile_Band_CB", 19, L"N 1", L"N 79"}}) {
      const auto items = Items(wb, b.combo);
      ASSERT_EQ(items.size(), b.count) << b.combo;
      EXPECT_EQ(items.front(), b.first);
      EXPECT_EQ(items.back(), b.last);
    }
    const auto tx = Items(wb, L"1_14_ForceTxPower_Band_CB");
    // The RX combo's 31 bands less these three give the TX combo's 28.
    for (const wchar_t* missing : {L"BAND 29", L"BAND 32", L"BAND 46"})
      EXPECT_EQ(std::find(tx.begin(), tx.end(), missing), tx.end()) << missing;
    EXPECT_TRUE(Enabled(wb, L"1_14_ON_Continuous_RX_BT"));
    EXPECT_FALSE(Enabled(wb, L"1_14_OFF_Continuous_RX_BT"));
    EXPECT_TRUE(Enabled(wb, L"1_14_ForceTxPower_ON_BT"));
    EXPECT_FALSE(Enabled(wb, L"1_14_ForceTxPower_OFF_BT"));
    EXPECT_TRUE(Visible(wb, L"1_14_Continuous_RX"));
    for (const wchar_t* g : {L"1_14_Forced_PUSH_TX", L"1_14_APT_Profile", L"1_15_APT_Profile"}) EXPECT_FALSE(Visible(wb, g));
  });
  wb.Do("continuous RX: BAND 1 with its two route types and Type2's CAL types", [&] {
    // One selection runs the whole cascade: the band fills the route types, and the first of them
    // decides the component routes and the CAL types. Type1 leaves one route and one CAL type;
    // Type2 below gives ten routes and three CAL types.
    ASSERT_TRUE(Choose(wb, L"1_14_BAND_CB", L"BAND 1"));
    EXPECT_EQ(Items(wb, L"1_14_RouteType_CB"), (std::vector<std::wstring>{L"Type1", L"Type2"}));
    EXPECT_EQ(wb.Text(L"1_14_CompRoute_CB"), L"1");
    EXPECT_EQ(Items(wb, L"1_14_CAlType_CB"), std::vector<std::wstring>{L"Partial-On Path0"});
    ASSERT_TRUE(Choose(wb, L"1_14_RouteType_CB", L"Type2"));
    const auto routes = Items(wb, L"1_14_CompRoute_CB");
    ASSERT_EQ(routes.size(), 10u);
    EXPECT_EQ(routes.front(), L"512");
    EXPECT_EQ(wb.Text(L"1_14_CompRoute_CB"), L"512");
    EXPECT_EQ(Items(wb, L"1_14_CAlType_CB"),
              (std::vector<std::wstring>{L"Partial-On Path0", L"Partial-On Path1", L"Simultaneously"}));
    EXPECT_EQ(wb.Text(L"1_14_CAlType_CB"), L"Partial-On Path0");
    // BAND 20: its one route type, and no component route.
    ASSERT_TRUE(Choose(wb, L"1_14_BAND_CB", L"BAND 20"));
    EXPECT_EQ(Items(wb, L"1_14_RouteType_CB"), std::vector<std::wstring>{L"Type1"});
    EXPECT_TRUE(Items(wb, L"1_14_CompRoute_CB").empty());
    EXPECT_EQ(wb.Text(L"1_14_CompRoute_CB"), L"");  // not the last band's route
  });
  wb.Do("push TX: duplex, bandwidths and VRB lists", [&] {
    // Index 1 is Forced PUSH TX in the function list checked further down.
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_FUNCTION_CHOOSE_CB", 1));
    EXPECT_TRUE(Visible(wb, L"1_14_Forced_PUSH_TX"));
    EXPECT_FALSE(Visible(wb, L"1_14_Continuous_RX"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Band_CB", L"BAND 2"));
    EXPECT_EQ(wb.Text(L"1_14_ForceTxPower_CRoute_CB"), L"2");
    EXPECT_EQ(wb.Text(L"1_14_ForceTxPower_Duplex_CB"), L"TDD");
    const wchar_t* tdd[] = {L"1_14_ForceTxPower_TDD_Config_CB", L"1_14_ForceTxPower_TDD_Config_LB",
                            L"1_14_ForceTxPower_TDD_SF_CB", L"1_14_ForceTxPower_TDD_SF_LB"};
    for (const wchar_t* c : tdd) EXPECT_TRUE(Visible(wb, c));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Duplex_CB", L"FDD"));
    for (const wchar_t* c : tdd) EXPECT_FALSE(Visible(wb, c));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Duplex_CB", L"TDD"));
    for (const wchar_t* c : tdd) EXPECT_TRUE(Visible(wb, c));
    // FDD is chosen once more so that the band change below has something to reset; starting from
    // TDD the check would prove nothing.
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Duplex_CB", L"FDD"));
    // A band change starts on TDD again.
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Band_CB", L"BAND 3"));
    EXPECT_EQ(wb.Text(L"1_14_ForceTxPower_Duplex_CB"), L"TDD");
    for (const wchar_t* c : tdd) EXPECT_TRUE(Visible(wb, c));
    const std::vector<std::wstring> six = {L"6 RB", L"15 RB", L"25 RB", L"50 RB", L"75 RB", L"100 RB"};
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_BW_CB"), six);
    EXPECT_EQ(Selected(wb, L"1_14_ForceTxPower_BW_CB"), 0);
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_BW_CB", L"100 RB"));
    // N RB gives N + 1 entries in both lists, 0 and N included. The length list runs downwards, so
    // its first entry, selected by default, is the full bandwidth: 100 for 100 RB.
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_VRB_Start_CB"), Range(0, 100));
    EXPECT_EQ(wb.Text(L"1_14_ForceTxPower_VRB_Start_CB"), L"0");
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_VRB_Length_CB"), Range(100, 0, -1));
    EXPECT_EQ(wb.Text(L"1_14_ForceTxPower_VRB_Length_CB"), L"100");
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_BW_CB", L"6 RB"));
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_VRB_Start_CB"), Range(0, 6));
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_VRB_Length_CB"), Range(6, 0, -1));
    // BAND 2 has the same list as BAND 3: its entries stay, the first is
    // selected again and the VRB lists follow it.
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Band_CB", L"BAND 2"));
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_BW_CB"), six);
    EXPECT_EQ(Selected(wb, L"1_14_ForceTxPower_BW_CB"), 0);
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_VRB_Start_CB"), Range(0, 6));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Band_CB", L"BAND 8"));
    EXPECT_EQ(Items(wb, L"1_14_ForceTxPower_BW_CB"), (std::vector<std::wstring>{L"6 RB", L"15 RB", L"25 RB", L"50 RB"}));
  });
  wb.Do("RAT index 1 and back", [&] {
    // The function list is refilled on a RAT change and its first entry selected, and the visible
    // group follows. Coming back to index 0 therefore shows Continuous RX, although push TX was
    // chosen before the switch.
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_RAT_CHOOSE_CB", 1));
    EXPECT_EQ(Items(wb, L"1_14_FUNCTION_CHOOSE_CB"), std::vector<std::wstring>{L"APT Profile"});
    EXPECT_EQ(wb.Text(L"1_14_FUNCTION_CHOOSE_CB"), L"APT Profile");
    EXPECT_TRUE(Visible(wb, L"1_15_APT_Profile"));
    for (const wchar_t* g : {L"1_14_Continuous_RX", L"1_14_Forced_PUSH_TX", L"1_14_APT_Profile"})
      EXPECT_FALSE(Visible(wb, g));
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_RAT_CHOOSE_CB", 0));
    EXPECT_EQ(Items(wb, L"1_14_FUNCTION_CHOOSE_CB"),
              (std::vector<std::wstring>{L"Continuous RX", L"Forced PUSH TX", L"APT Profile"}));
    EXPECT_EQ(wb.Text(L"1_14_FUNCTION_CHOOSE_CB"), L"Continuous RX");
    EXPECT_TRUE(Visible(wb, L"1_14_Continuous_RX"));
    for (const wchar_t* g : {L"1_14_Forced_PUSH_TX", L"1_14_APT_Profile", L"1_15_APT_Profile"})
      EXPECT_FALSE(Visible(wb, g));
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_FUNCTION_CHOOSE_CB", 2));
    EXPECT_TRUE(Visible(wb, L"1_14_APT_Profile"));
  });
  wb.Do("the APT one-shot flags", [&] {
    // A band selection fills both combos and reads once; the two selections
    // it makes only clear the flag.
    ASSERT_TRUE(Choose(wb, L"1_14_LTE_APT_Profile_Band_CB", L"Band 1"));
    EXPECT_EQ(Items(wb, L"1_14_LTE_APT_Profile_CRoute_CB").size(), 11u);
    EXPECT_EQ(wb.Text(L"1_14_LTE_APT_Profile_CRoute_CB"), L"0");
    EXPECT_EQ(wb.Text(L"1_14_LTE_APTProfile_BW_CB"), L"BW0");
    EXPECT_EQ(g_bLteAptSelectPending, 0);
    // The running count is the evidence: Band 1 makes it 1, Band 3 makes it 2, the swallowed BW1
    // leaves it at 2 and route 32 makes it 3.
    EXPECT_EQ(Reads(), 1);
    // The same bandwidth list with its first entry selected: no second
    // notification, the flag stays set.
    ASSERT_TRUE(Choose(wb, L"1_14_LTE_APT_Profile_Band_CB", L"Band 3"));
    EXPECT_EQ(g_bLteAptSelectPending, 1);
    EXPECT_EQ(Reads(), 2);
    // The user's next selection only clears it; the one after reads.
    ASSERT_TRUE(Choose(wb, L"1_14_LTE_APTProfile_BW_CB", L"BW1"));
    EXPECT_EQ(g_bLteAptSelectPending, 0);
    EXPECT_EQ(Reads(), 2);
    ASSERT_TRUE(Choose(wb, L"1_14_LTE_APT_Profile_CRoute_CB", L"32"));
    EXPECT_EQ(Reads(), 3);
  });
  // Outside META mode the buttons say so in a box.
  wb.Then("read", [&] { return wb.Click(L"1_14_LTE_APT_Profile_READ_BT"); });
  ExpectBox(wb, "META port is not connected, please check META port connection!");
  wb.Then("write", [&] { return wb.Click(L"1_14_LTE_APT_Profile_SET_BT"); });
  ExpectBox(wb, "META port is not connected, please check META port connection!");
  Close(wb);
  wb.Run(60s);
}

}  // namespace
