// The META RF page in the workbench's window against the simulated module in
// META mode: continuous RX and push TX started and stopped with the records
// the module receives, APT records read and written in rounds with the ±2
// rule, the flag profiles, a target that does not answer while the window
// keeps answering, and leaving META mode during a read.
#include "meta_rf_page_steps.h"

namespace {

using namespace meta_rf_steps;

// Runs the page against a simulated module and compares the message boxes, the state of the
// controls and what the module received. Steps are queued on a Workbench and executed by Run, so a
// value such as callsBefore is taken in one step and used in a later one. Text orders to the
// simulator change its flags, support answers and silence, while Record, Calls and "show meta apt"
// read back its side. Reads run while the script goes on, so a step that needs a result first
// waits with Settle or with a Then on an edit's text.
COrvessaApp theApp;

class PageWorkbench : public MetaRfPage {};

TEST_F(PageWorkbench, ContinuousRxAndPushTxStartAndStop) {
  sim::SimProcess& sim = *sim_;
  Workbench wb;
  EnterMetaAndOpen(wb);
  std::size_t callsBefore = 0;
  wb.Do("BAND 1, Type2, 512, Simultaneously", [&] {
    ASSERT_TRUE(Choose(wb, L"1_14_BAND_CB", L"BAND 1"));
    ASSERT_TRUE(Choose(wb, L"1_14_RouteType_CB", L"Type2"));
    ASSERT_TRUE(Choose(wb, L"1_14_CAlType_CB", L"Simultaneously"));
    ASSERT_TRUE(Choose(wb, L"1_14_BW_CB", L"5M"));
    SetText(wb, L"1_14_Continuous_RX_Frequency_ED", L"2110000");
    callsBefore = Calls(sim).size();
  });
  const std::string range =
      "The input channel or frequency value is not in the 2110000-2170000kHz range,and the boundary value is "
      "invalid, please refer to the 3GPP protocol to re-enter!";
  // Both bounds are refused: the frequency must lie strictly between 2110000 and 2170000 kHz, so
  // 2140000 further down passes.
  wb.Then("ON at the low bound", [&] { return wb.Click(L"1_14_ON_Continuous_RX_BT"); });
  ExpectBox(wb, range);
  wb.Do("the high bound", [&] { SetText(wb, L"1_14_Continuous_RX_Frequency_ED", L"2170000"); });
  wb.Then("ON at the high bound", [&] { return wb.Click(L"1_14_ON_Continuous_RX_BT"); });
  ExpectBox(wb, range);
  wb.Do("no call for either", [&] {
    EXPECT_EQ(Calls(sim).size(), callsBefore);
    SetText(wb, L"1_14_Continuous_RX_Frequency_ED", L"2140000");
  });
  wb.Then("ON inside the band", [&] { return wb.Click(L"1_14_ON_Continuous_RX_BT"); });
  ExpectBox(wb, "ON Continuous RX: succeeed!");
  wb.Do("running, and the module has the record", [&] {
    EXPECT_FALSE(Enabled(wb, L"1_14_ON_Continuous_RX_BT"));
    EXPECT_TRUE(Enabled(wb, L"1_14_OFF_Continuous_RX_BT"));
    // The choices arrive as numbers: 5M as bw=5000, Simultaneously, the third CAL type, as path=3,
    // and the frequency in kHz as typed.
    EXPECT_EQ(Record(sim, "contrx"),
              "contrx on zero=0 pmode=0 bw=5000 band=1 route=512 single=0 pad=0,0,0 path=3 "
              "fixed=101010108307830783078307 freq=2140000");
    Shot(wb, "continuous_rx");
  });
  wb.Then("OFF", [&] { return wb.Click(L"1_14_OFF_Continuous_RX_BT"); });
  ExpectBox(wb, "OFF Continuous RX: succeeed!");
  wb.Do("idle again; the function goes unsupported", [&] {
    EXPECT_TRUE(Enabled(wb, L"1_14_ON_Continuous_RX_BT"));
    EXPECT_FALSE(Enabled(wb, L"1_14_OFF_Continuous_RX_BT"));
    EXPECT_EQ(Record(sim, "contrx").rfind("contrx off", 0), 0u);
    ASSERT_EQ(sim.Order("meta support META_MMRf_EN_ContRx_V7_r off"), "ok");
  });
  wb.Then("ON without support", [&] { return wb.Click(L"1_14_ON_Continuous_RX_BT"); });
  ExpectBox(wb, "ON Continuous RX: META: the target does not support this function");
  wb.Do("no start was made", [&] {
    const auto calls = Calls(sim);
    // Still 1 from the first ON, so this attempt ended at the support query, which is the last
    // call in the log.
    EXPECT_EQ(CountOf(calls, "13198"), 1);
    EXPECT_EQ(calls.back(), "296 META_MMRf_EN_ContRx_V7_r");
    EXPECT_TRUE(Enabled(wb, L"1_14_ON_Continuous_RX_BT"));
    // BAND 20 has no component route: a missing parameter.
    ASSERT_TRUE(Choose(wb, L"1_14_BAND_CB", L"BAND 20"));
    // The frequency is filled in so that the empty component route is what the check finds
    // missing.
    SetText(wb, L"1_14_Continuous_RX_Frequency_ED", L"800000");
  });
  wb.Then("ON on BAND 20", [&] { return wb.Click(L"1_14_ON_Continuous_RX_BT"); });
  ExpectBox(wb, "Please select all parameters!");

  wb.Do("push TX: BAND 42 at 3500000 kHz, 23.5 dBm, FDD", [&] {
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_FUNCTION_CHOOSE_CB", 1));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Band_CB", L"BAND 42"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Duplex_CB", L"FDD"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_BW_CB", L"50 RB"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_PCelll_ID_CB", L"301"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Network_CB", L"NS 5"));
    SetText(wb, L"1_14_ForceTxPower_Frequency_ED", L"3500000");
    SetText(wb, L"1_14_ForceTxPower_Power_ED", L"23.5");
  });
  wb.Then("ON", [&] { return wb.Click(L"1_14_ForceTxPower_ON_BT"); });
  ExpectBox(wb, "ON Push TX: succeeed!");
  wb.Do("the record as the module decodes it", [&] {
    // 23.5 dBm becomes 23.5 * 256 = 6016, and 3500000 kHz becomes 35000 in steps of 100 kHz,
    // unlike the plain kHz of the RX record. bw=3 is the index of 50 RB after 6, 15 and 25, and NS
    // 5 is index 4. No step chose vrblen=50: it is the first entry of the length list for 50 RB.
    EXPECT_EQ(Record(sim, "pushtx"),
              "pushtx on c0=1 c4=1 band=42 fdd=1 tddcfg=0 tddsf=0 freq=35000 pcell=301 bw=3 vrbstart=0 vrblen=50 "
              "mod=0 power=6016 ns=4 c22=1 route=16 unused=0");
    EXPECT_FALSE(Enabled(wb, L"1_14_ForceTxPower_ON_BT"));
    Shot(wb, "push_tx");
  });
  wb.Then("OFF", [&] { return wb.Click(L"1_14_ForceTxPower_OFF_BT"); });
  ExpectBox(wb, "OFF Forced Push TX: succeeed!");
  wb.Do("TDD 2 / 7", [&] {
    EXPECT_TRUE(Enabled(wb, L"1_14_ForceTxPower_ON_BT"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_Duplex_CB", L"TDD"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_TDD_Config_CB", L"2"));
    ASSERT_TRUE(Choose(wb, L"1_14_ForceTxPower_TDD_SF_CB", L"7"));
  });
  wb.Then("ON", [&] { return wb.Click(L"1_14_ForceTxPower_ON_BT"); });
  ExpectBox(wb, "ON Push TX: succeeed!");
  wb.Do("TDD fields", [&] {
    const std::string rec = Record(sim, "pushtx");
    EXPECT_NE(rec.find(" fdd=0 tddcfg=2 tddsf=7 freq=35000 "), std::string::npos) << rec;
  });
  wb.Then("OFF", [&] { return wb.Click(L"1_14_ForceTxPower_OFF_BT"); });
  ExpectBox(wb, "OFF Forced Push TX: succeeed!");
  // A power beyond the record's field is refused before any call.
  wb.Do("200 dBm", [&] { SetText(wb, L"1_14_ForceTxPower_Power_ED", L"200"); });
  wb.Then("ON with 200 dBm", [&] { return wb.Click(L"1_14_ForceTxPower_ON_BT"); });
  ExpectBox(wb, "Please correct the input data for parameter.");
  Close(wb);
  wb.Run(90s);
}

TEST_F(PageWorkbench, AptRecordsAreReadAndWrittenWithinTwo) {
  sim::SimProcess& sim = *sim_;
  Workbench wb;
  EnterMetaAndOpen(wb);
  wb.Do("Band 3", [&] {
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_FUNCTION_CHOOSE_CB", 2));
    ASSERT_TRUE(Choose(wb, L"1_14_LTE_APT_Profile_Band_CB", L"Band 3"));
  });
  Settle(wb, "the upload");
  // The upload ends in its own time, so the step polls the edit. The texts are the module's
  // numbers divided by 32: 48, 64 and 80 give 1.5, 2.0 and 2.5.
  wb.Then("the targets", [&] { return wb.Text(L"1_14_LTE_APT_Profile_Mode2_ED") == L"2.500000"; });
  wb.Do("one upload in rounds", [&] {
    EXPECT_EQ(wb.Text(L"1_14_LTE_APT_Profile_Mode0_ED"), L"1.500000");
    EXPECT_EQ(wb.Text(L"1_14_LTE_APT_Profile_Mode1_ED"), L"2.000000");
    const auto calls = Calls(sim);
    EXPECT_EQ(CountOf(calls, "13270"), 1);
    EXPECT_GE(CountOf(calls, "13205"), 3);
    Shot(wb, "lte_apt");
    SetText(wb, L"1_14_LTE_APT_Profile_Mode0_ED", L"2.5");  // +1.0
  });
  wb.Then("write", [&] { return wb.Click(L"1_14_LTE_APT_Profile_SET_BT"); });
  ExpectBox(wb, "Operation is successful.");
  wb.Do("the module's store", [&] {
    // The arguments are RAT, component route and bandwidth index; Band 3 starts on route 3. Mode 0
    // is now 2.5 * 32 = 80, and the other two modes keep 64 and 80.
    EXPECT_EQ(sim.Order("show meta apt 0 3 0"), "ok 80 64 80");
    SetText(wb, L"1_14_LTE_APT_Profile_Mode0_ED", L"");
  });
  wb.Then("read", [&] { return wb.Click(L"1_14_LTE_APT_Profile_READ_BT"); });
  wb.Then("read back", [&] { return wb.Text(L"1_14_LTE_APT_Profile_Mode0_ED") == L"2.500000"; }, 15s);
  int sendsBefore = 0;
  wb.Do("+2.5 more", [&] {
    sendsBefore = CountOf(Calls(sim), "13191");
    // The target is 2.5 since the read back, so 5 lies 2.5 above it and is refused before a send.
    SetText(wb, L"1_14_LTE_APT_Profile_Mode0_ED", L"5");
  });
  wb.Then("write", [&] { return wb.Click(L"1_14_LTE_APT_Profile_SET_BT"); });
  ExpectBox(wb,
            "Target value: Mode0 =2.500000,Mode1 =2.000000,Mode2 =2.500000,\\nWrite value : Mode0 = 5.000000,Mode1 "
            "=2.000000,Mode2 =2.500000,\\nThe write value is not in the range of the target value plus or minus 2. "
            "Please reset the value!");
  wb.Do("nothing sent", [&] { EXPECT_EQ(CountOf(Calls(sim), "13191"), sendsBefore); });

  // The ±2 rule on route 32 (targets 1.5, 2.0, 2.5): each typed value of
  // mode 0 in turn, and what the module stores.
  struct Write {
    const wchar_t* typed;
    bool accepted;
    int stored;
  };
  // Values are stored in steps of 1/32 with the fraction dropped towards zero: 1.99 * 32 = 63.68
  // gives 63, and -1.01 * 32 = -32.32 gives -32. 3.5 is exactly 2 above the target 1.5 and passes;
  // 3.53125 is one step more and is refused. A refused row expects the value already stored, so
  // the order counts: the 48 of the last two rows was written by the row with 1.5.
  static const Write writes[] = {{L"3.53125", false, 48}, {L"3.5", true, 112}, {L"1.99", true, 63},
                                 {L"-1.01", true, -32},   {L"-1.5", true, -48}, {L"1.5", true, 48},
                                 {L"nan", false, 48},     {L"1e9", false, 48}};
  wb.Do("route 32", [&] { ASSERT_TRUE(Choose(wb, L"1_14_LTE_APT_Profile_CRoute_CB", L"32")); });
  // The edit still shows the refused 5, so 1.500000 proves that route 32 has been read.
  wb.Then("its targets", [&] { return wb.Text(L"1_14_LTE_APT_Profile_Mode0_ED") == L"1.500000"; }, 15s);
  for (const Write& w : writes) {
    const std::string name(w.typed, w.typed + std::wcslen(w.typed));
    wb.Do("type " + name, [&] { SetText(wb, L"1_14_LTE_APT_Profile_Mode0_ED", w.typed); });
    wb.Then("write " + name, [&] { return wb.Click(L"1_14_LTE_APT_Profile_SET_BT"); });
    // The step stays false until a box has come, then takes the oldest one from pending_ and reads
    // the module's store at once, since the row decides what both must be. One box is consumed per
    // write; a surplus one would be taken as the answer to the next row.
    wb.Then("answered " + name, [&] {
      for (const std::string& b : boxes_.New()) pending_.push_back(b);
      if (pending_.empty()) return false;
      const std::string box = pending_.front();
      pending_.erase(pending_.begin());
      if (w.accepted) EXPECT_EQ(box, "Operation is successful.") << name;
      else EXPECT_EQ(box.rfind("Target value: Mode0 =", 0), 0u) << name << ": " << box;
      const std::string stored = sim.Order("show meta apt 0 32 0");
      EXPECT_EQ(stored, "ok " + std::to_string(w.stored) + " 64 80") << name;
      return true;
    }, 15s);
  }

  // Sets the status the module reports for 13205. It stays until the order with off below; without
  // that one the NR reads would run under it too.
  wb.Do("an L1 status that is not SUCCESS", [&] { ASSERT_EQ(sim.Order("meta l1 13205 0"), "ok"); });
  wb.Then("read", [&] { return wb.Click(L"1_14_LTE_APT_Profile_READ_BT"); });
  ExpectBox(wb, "L1 Status code != SUCCESS ");
  wb.Do("the NR group: N 77, route 52, BW2", [&] {
    ASSERT_EQ(sim.Order("meta l1 13205 off"), "ok");
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_RAT_CHOOSE_CB", 1));
    ASSERT_TRUE(Choose(wb, L"1_15_NR_APT_Profile_Band_CB", L"N 77"));
  });
  Settle(wb, "the NR upload");
  // Choosing is the condition here, so it is tried again until the combo takes it. A selection
  // waits for the read before it, since the controls are disabled while one runs.
  wb.Then("route 52", [&] { return Choose(wb, L"1_15_NR_APT_Profile_CRoute_CB", L"52"); });
  Settle(wb, "route 52's read");
  wb.Then("BW2", [&] { return Choose(wb, L"1_15_NR_APTProfile_BW_CB", L"BW2"); });
  Settle(wb, "BW2's read");
  wb.Then("the NR targets", [&] { return wb.Text(L"1_15_NR_APT_Profile_Mode1_ED") == L"2.000000"; });
  wb.Do("+1.0 on mode 0", [&] {
    EXPECT_EQ(wb.Text(L"1_15_NR_APT_Profile_Mode0_ED"), L"1.500000");
    Shot(wb, "nr_apt");
    SetText(wb, L"1_15_NR_APT_Profile_Mode0_ED", L"2.5");
  });
  wb.Then("write", [&] { return wb.Click(L"1_15_NR_APT_Profile_SET_BT"); });
  ExpectBox(wb, "Operation is successful.");
  wb.Do("the NR store", [&] {
    // The first argument is 1 for NR and 0 for LTE. The records are separate: the NR write leaves
    // the LTE record written earlier as it was.
    EXPECT_EQ(sim.Order("show meta apt 1 52 2"), "ok 80 64 80");
    EXPECT_EQ(sim.Order("show meta apt 0 3 0"), "ok 80 64 80");
  });
  Close(wb);
  wb.Run(120s);
}

// What a read shows for each flag profile: the values, or the message of
// the engine's result.
TEST_F(PageWorkbench, FlagProfilesGiveTheirResults) {
  sim::SimProcess& sim = *sim_;
  struct Profile {
    const char* name;
    std::vector<std::string> orders;
    std::string lteBox, nrBox;  // empty: the values are shown
  };
  // Static because the queued steps refer to the rows and run after the loop has finished.
  static const Profile profiles[] = {
      {"counted, 20-byte", {}, "", ""},
      {"counted, 16-byte", {"meta flags 0x101 1 1 0 0"}, "", ""},
      {"fixed long", {"meta flags 0x101 1 0 0 0"}, "", ""},
      {"fixed short", {"meta flags 0x101 0 0 0 0"}, "", ""},
      {"no multi-RAT capability", {"meta support META_MMRf_GetRfCapability_r off"}, "", "General error."},
      {"264", {"meta flags 0x101 1 1 1 1"}, "Operation does not execute yet.", "Operation does not execute yet."},
  };
  Workbench wb;
  EnterMetaAndOpen(wb);
  for (const Profile& p : profiles) {
    wb.Do(std::string(p.name) + ": a fresh run", [&] {
      // A profile starts with emptied caches and with flags and support put back to the defaults;
      // the row's own orders follow. A row thus lists just its differences, and the first one runs
      // on the defaults. Without the support order, the row that switches support off would also
      // change the row after it.
      ResetRfCapabilityCaches();
      ASSERT_EQ(sim.Order("meta flags 0x101 1 1 0 1"), "ok");
      ASSERT_EQ(sim.Order("meta support META_MMRf_GetRfCapability_r on"), "ok");
      for (const std::string& o : p.orders) ASSERT_EQ(sim.Order(o), "ok") << o;
      // The profiles that show values show the same 1.500000, so a leftover text would satisfy the
      // wait at once.
      for (const wchar_t* edit : {L"1_14_LTE_APT_Profile_Mode0_ED", L"1_15_NR_APT_Profile_Mode0_ED"}) SetText(wb, edit, L"");
      ASSERT_TRUE(ChooseIndex(wb, L"1_14_RAT_CHOOSE_CB", 0));
      ASSERT_TRUE(ChooseIndex(wb, L"1_14_FUNCTION_CHOOSE_CB", 2));
      ASSERT_TRUE(Choose(wb, L"1_14_LTE_APT_Profile_Band_CB", L"Band 7"));
    });
    Settle(wb, p.name);
    if (p.lteBox.empty())
      wb.Then(std::string(p.name) + ": LTE values", [&] { return wb.Text(L"1_14_LTE_APT_Profile_Mode0_ED") == L"1.500000"; });
    else
      ExpectBox(wb, p.lteBox);
    wb.Do(std::string(p.name) + ": NR", [&] {
      ASSERT_TRUE(ChooseIndex(wb, L"1_14_RAT_CHOOSE_CB", 1));
      ASSERT_TRUE(Choose(wb, L"1_15_NR_APT_Profile_Band_CB", L"N 1"));
    });
    Settle(wb, p.name);
    if (p.nrBox.empty())
      wb.Then(std::string(p.name) + ": NR values", [&] { return wb.Text(L"1_15_NR_APT_Profile_Mode0_ED") == L"1.500000"; });
    else
      ExpectBox(wb, p.nrBox);
    wb.Do(std::string(p.name) + ": leave NR's band", [&] {
      // The next profile picks the same Band 7 and N 1; with the selection taken away, that counts
      // as a change again.
      if (CCst_ComboUI* c = ComboOf(wb, L"1_15_NR_APT_Profile_Band_CB")) c->SelectItemQuiet(-1);
      if (CCst_ComboUI* c = ComboOf(wb, L"1_14_LTE_APT_Profile_Band_CB")) c->SelectItemQuiet(-1);
    });
  }
  Close(wb);
  wb.Run(120s);
}

// A target that does not answer: the read fails after its time-out, the
// window answers meanwhile and the page's controls are disabled until then.
// Leaving META mode during such a read waits for it: nothing is called on
// the handle after its release.
TEST_F(PageWorkbench, ASilentTargetKeepsTheWindowAnsweringAndLeavingWaits) {
  sim::SimProcess& sim = *sim_;
  Workbench wb;
  EnterMetaAndOpen(wb);
  wb.Do("a first read, then silence", [&] {
    ASSERT_TRUE(ChooseIndex(wb, L"1_14_FUNCTION_CHOOSE_CB", 2));
    ASSERT_TRUE(Choose(wb, L"1_14_LTE_APT_Profile_Band_CB", L"Band 1"));
  });
  Settle(wb, "the first read");
  wb.Do("silence", [&] { ASSERT_EQ(sim.Order("meta silent 13205 on"), "ok"); });
  wb.Then("read", [&] { return wb.Click(L"1_14_LTE_APT_Profile_READ_BT"); });
  using Clock = std::chrono::steady_clock;
  Clock::time_point start{}, last{};
  Clock::duration longest{};
  wb.Then("the read runs", [&] {
    if (!moduleInfoMetaRf::GetInstance()->ActionRunning()) return false;
    start = last = Clock::now();
    EXPECT_FALSE(Enabled(wb, L"1_14_LTE_APT_Profile_READ_BT"));
    EXPECT_FALSE(Enabled(wb, L"1_14_LTE_APT_Profile_Band_CB"));
    EXPECT_FALSE(Enabled(wb, L"1_14_RAT_CHOOSE_CB"));
    return true;
  });
  // Every 10 ms tick of the script is a posted message the UI thread handles.
  wb.Then("ticks during the wait", [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
    return !moduleInfoMetaRf::GetInstance()->ActionRunning();
  }, 20s);
  ExpectBox(wb, "L1 Status code != SUCCESS ");
  wb.Do("after the time-out", [&] {
    // start is taken at the first tick that sees the read running, so the measured time is
    // slightly short of the real one. At least 9 s proves that the time-out was waited for; a
    // longest gap under 100 ms between ticks shows that the UI thread was not the one waiting.
    EXPECT_GE(Clock::now() - start, 9s);
    EXPECT_LT(longest, 100ms);
    EXPECT_TRUE(Enabled(wb, L"1_14_LTE_APT_Profile_READ_BT"));
    EXPECT_TRUE(Enabled(wb, L"1_14_LTE_APT_Profile_Band_CB"));
    Shot(wb, "after_time_out");
  });
  // The block-info count query goes silent; its result is not tested, so
  // after its time-out the read goes on with the lists query.
  wb.Do("the count query goes silent", [&] {
    ASSERT_EQ(sim.Order("meta silent 13205 off"), "ok");
    ASSERT_EQ(sim.Order("meta silent 13270 on"), "ok");
  });
  wb.Then("read again", [&] { return wb.Click(L"1_14_LTE_APT_Profile_READ_BT"); });
  wb.Then("it runs", [&] { return moduleInfoMetaRf::GetInstance()->ActionRunning(); });
  wb.Then("disconnect meanwhile", [&] { return wb.Click(L"0_1_Connect_BT"); });
  // The time allowed covers the read's time-out, since leaving waits for the read to end.
  wb.Then("normal mode", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 25s);
  wb.Do("the read ended before the release, nothing came after it", [&] {
    EXPECT_EQ(g_bMetaConnected.load(), 0);
    // The added space lets the last code match too. Codes are searched with a space on both sides,
    // so 198 is not found inside 13198, and from the end, because earlier reads may have logged
    // the same codes.
    const std::string log = sim.Order("meta log") + " ";
    const std::size_t count = log.rfind(" 13270 "), lists = log.rfind(" 13301 "), leave = log.rfind(" 198 ");
    ASSERT_NE(count, std::string::npos) << log;
    ASSERT_NE(lists, std::string::npos) << log;
    ASSERT_NE(leave, std::string::npos) << log;
    EXPECT_LT(count, lists) << log;
    EXPECT_LT(lists, leave) << log;
    // From the last 198 to its end the log must be exactly these calls, so a late call of the read
    // would show here.
    EXPECT_EQ(log.substr(leave), " 198 292 133 292 131 ") << log;
  });
  ExpectBox(wb, "Meta command execute failed.");
  Close(wb);
  wb.Run(90s);
}

}  // namespace
