// The over-the-air RF page in the real workbench against the simulated
// module: entering it reads the 55 defaults one after another and then the
// current maxima once, the list shows the module's table, a row's Set reaches
// the module and the read button shows it, and a muted default read ends by
// its watchdog. The page after its first read is kept as ota_page.png in the
// build folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../../app/workbench_harness.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/ota/moduleInfoOTA.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"

namespace {

using namespace workbench_test;

// One application object at namespace scope serves all the tests here, whereas each test builds
// its own host root, simulated module and workbench.
COrvessaApp theApp;

// rfind with position 0 tests just the start of the string, so this is a prefix match.
// "AT+EFMAXPWR=" counts the writes and leaves out the query "AT+EFMAXPWR?", while "AT+EMCFC"
// counts every command that begins with it.
int CountCommands(const std::vector<std::string>& commands, const std::string& prefix) {
  int n = 0;
  for (const auto& c : commands)
    if (c.rfind(prefix, 0) == 0) ++n;
  return n;
}

// The file is read afresh on each call, so a polling step sees boxes added since its last try. If
// the file can't be opened the result is empty, which a search treats as "not there yet". Text
// from earlier steps stays in it, so a message that can occur twice in a test has to be looked for
// with JournalSince.
std::string Journal() {
  std::ifstream in(win32::msgbox::JournalPath());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The journal's text from `mark` on (its size at an earlier step).
std::string JournalSince(std::size_t mark) {
  const std::string all = Journal();
  // The guard is needed because substr throws when its start lies past the end. With the mark at
  // or beyond the current size the result is empty.
  return mark < all.size() ? all.substr(mark) : std::string();
}

// A control that isn't found counts as disabled, so a wait on !Enabled would also pass for a wrong
// name. The tests therefore pair such a wait with a second condition.
bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

// The caller gets its own vector, empty when the list is missing or is of another type. Its size
// can thus be polled before the page is built.
std::vector<QV_EditListExRow> Rows(Workbench& wb) {
  std::vector<QV_EditListExRow> rows;
  if (auto* list = dynamic_cast<QV_EditList_EX*>(wb.Find(L"1_10_TxPower_EditList_read"))) list->GetRows(rows);
  return rows;
}

// The result points into the caller's vector, so that vector must be a named local that outlives
// the pointer; passing Rows(wb) directly would leave it dangling. The first match wins, and null
// means no such row.
const QV_EditListExRow* Row(const std::vector<QV_EditListExRow>& rows, const wchar_t* rat, const wchar_t* band) {
  for (const auto& r : rows)
    if (r.texts[QV_EditListExRow::kRat1].str() == rat && r.texts[QV_EditListExRow::kBand1].str() == band) return &r;
  return nullptr;
}

// The text must match an item exactly. A fatal assertion here leaves just this helper, so the
// calling step goes on after it. Since a selection raises a notification the page can act on, the
// order of the calls in a step matters, and so does whether the log mark is taken before or after
// them.
void SelectCombo(Workbench& wb, const wchar_t* name, const wchar_t* text) {
  auto* combo = dynamic_cast<DuiLib::CComboUI*>(wb.Find(name));
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemAt(i)->GetText().str() == text) {
      combo->SelectItem(i);  // raises "itemselect"
      return;
    }
  ADD_FAILURE() << "no item " << CStringA(text).GetString();
}

// What the module was sent from `from` on, without the common strip's own
// queries: its timer sends them beside the page's commands every 30 s.
std::vector<std::string> Since(const std::vector<std::string>& all, std::size_t from) {
  // Whole strings are compared, not prefixes, so a command that differs from these in a single
  // character is kept.
  static const std::set<std::string> kStrip = {"AT+CGMI?",      "AT+CGMM?",          "AT+CGMR?",
                                               "ATI9",          "AT+CGSN?",          "AT+CFSN?",
                                               "AT+GTDEVMODE?", "AT+GTPCIOTEN?",     "AT+GTCFGELEMVER?",
                                               "AT+GTCUSTDATAVER?"};
  std::vector<std::string> out;
  // The start is an index into the unfiltered log, so marks must come from SimLog().size() and not
  // from the size of an earlier result. The min keeps the iterator in range: a mark of 60 on a log
  // of 58 entries gives an empty result.
  for (auto it = all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())); it != all.end(); ++it)
    if (!kStrip.contains(*it)) out.push_back(*it);
  return out;
}

// The four TX power controls and the six forced-TX inputs.
bool NoneDisabled(Workbench& wb) {
  // The Switch and Set buttons are checked as well. Set is disabled while an RF test mode runs, so
  // this can't hold until that mode has been stopped. A control that can't be found also makes it
  // false.
  for (const wchar_t* name :
       {L"1_10_read_tx_power_button", L"1_10_set_all_tx_power_to_module_button", L"1_10_TxPower_EditList_read",
        L"1_10_Reset_all_tx_power_to_module_button", L"1_10_ForceTxPower_RAT_CB", L"1_10_ForceTxPower_Band_CB",
        L"1_10_ForceTxPower_Channel_CB", L"1_10_ForceTxPower_Power_ED", L"1_10_ForceTxPower_Channel_ED",
        L"1_10_ForceTxPower_ANT_CB", L"1_10_ForceTxPower_Switch_BT", L"1_10_ForceTxPower_Set_BT"})
    if (!Enabled(wb, name)) return false;
  return true;
}

// Raises the list's notification directly, without a click in the row. The texts are therefore the
// caller's and need not match what the table shows, which lets a test send a default and a current
// power that differ.
void SendRow(Workbench& wb, const wchar_t* notification, const wchar_t* rat, const wchar_t* band,
             const wchar_t* defaultPower, const wchar_t* power) {
  auto* row = new QV_EditListExRow();  // the page takes it
  row->texts[QV_EditListExRow::kRat1] = rat;
  row->texts[QV_EditListExRow::kBand1] = band;
  row->texts[QV_EditListExRow::kS0] = defaultPower;
  row->texts[QV_EditListExRow::kV0_1] = power;
  // The last argument makes DuiLib queue the notification and deliver it after this call has
  // returned, so the row has to live on the heap and can't be a local.
  wb.pm().SendNotify(wb.Find(L"1_10_TxPower_EditList_read"), notification, reinterpret_cast<WPARAM>(row), 0, true);
}

// This step is polled: it clicks the option, then clicks again whenever 300 ms have passed without
// the page changing. If the page is already open it ends at once without a click. The time of the
// last click sits behind a shared_ptr so that it lives as long as the step, and it starts at the
// clock's epoch so that the first poll clicks immediately.
void GoTo(Workbench& wb, const std::string& name, const wchar_t* option, int pageId) {
  wb.Then(name, [&wb, option, pageId, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == pageId) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(option);
    }
    return false;
  });
}

// The order of the members matters. The simulator and the program folder are built from
// root.path(), so root comes first. The workbench is last, so it is destroyed first, while the
// module and the folder it uses still exist.
struct OtaRun {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;

  // Waits for the link, since the page's reads need a connected module. Page 104 is visited first
  // so that opening 110 is a real change of page, whichever page the workbench started on; GoTo
  // does nothing if its page is already open.
  void EnterPage() {
    wb.Then("connected", [this] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
    GoTo(wb, "another page", L"opt_ModuleInfo_Device", 104);
    GoTo(wb, "the OTA page", L"opt_ModuleInfo_OTA", 110);
  }
  // Both conditions are needed: the 52 rows show that the table was filled, and the enabled button
  // shows that the read has ended, so the next step doesn't click into a running chain.
  void WaitTable(const char* name) {
    wb.Then(name, [this] { return Rows(wb).size() == 52 && Enabled(wb, L"1_10_read_tx_power_button"); }, 20s);
  }
};

// Checks the values and the exact order of the entry read, then changes one row and reads the
// table back with the button.
TEST(OtaPageWorkbench, EntryReadsTheTableAndARowSetReachesTheModule) {
  OtaRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("the table and the order of its reads", [&] {
    const std::vector<QV_EditListExRow> rows = Rows(wb);
    const QV_EditListExRow* umts1 = Row(rows, L"UMTS", L"BAND 1");
    const QV_EditListExRow* lte3 = Row(rows, L"LTE", L"BAND 3");
    const QV_EditListExRow* lte41 = Row(rows, L"LTE", L"BAND 41");
    const QV_EditListExRow* n78 = Row(rows, L"NR-RAN", L"N 78");
    // The four pointers are checked together before any is dereferenced. They point into rows,
    // which lives until the end of this step.
    ASSERT_TRUE(umts1 && lte3 && lte41 && n78);
    EXPECT_EQ(umts1->texts[QV_EditListExRow::kS0].str(), L"192");
    EXPECT_EQ(umts1->texts[QV_EditListExRow::kV0_1].str(), L"192");
    EXPECT_EQ(lte3->texts[QV_EditListExRow::kV0_1].str(), L"176");
    EXPECT_EQ(lte41->texts[QV_EditListExRow::kS0].str(), L"208");
    // LTE BAND 41 has a default of 208 but no current maximum. The cell then stays empty and
    // doesn't show 0 or the default.
    EXPECT_EQ(lte41->texts[QV_EditListExRow::kV0_1].str(), L"");
    EXPECT_EQ(n78->texts[QV_EditListExRow::kV0_1].str(), L"200");
    const auto commands = testing_support::SimLog(run.sim);
    // The page's last entry: from its first read on, each request after the
    // previous reply, the current maxima once at the end.
    std::vector<std::string> reads;
    for (const auto& c : commands) {
      // An entry read begins with this request, so clearing here drops whatever an earlier or
      // broken-off read left in the log, and the list ends up holding the last read alone.
      if (c == "AT+EMCFC=10,1,1,1,100050,\"0\",,") reads.clear();
      if (c.rfind("AT+EMCFC", 0) == 0 || c == "AT+EFMAXPWR?") reads.push_back(c);
    }
    // 55 default requests and one query of the maxima make 56. The assertion is fatal because the
    // fixed indexes below, up to 55, would otherwise run past the end.
    ASSERT_EQ(reads.size(), 56u);
    EXPECT_EQ(reads[0], "AT+EMCFC=10,1,1,1,100050,\"0\",,");
    EXPECT_EQ(reads[5], "AT+EMCFC=10,1,1,1,100048,\"0\",,");
    EXPECT_EQ(reads[54], "AT+EMCFC=10,1,1,1,100049,\"18\",,");
    EXPECT_EQ(reads[55], "AT+EFMAXPWR?");
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "ota_page");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });
  wb.Do("a row Set of LTE BAND 3", [&] {
    // The same as SendRow with the Set notification. The table showed 176 for this band, so
    // writing 184 lets the later read tell the new value from the old one.
    auto* row = new QV_EditListExRow();
    row->texts[QV_EditListExRow::kRat1] = L"LTE";
    row->texts[QV_EditListExRow::kBand1] = L"BAND 3";
    row->texts[QV_EditListExRow::kS0] = L"184";
    row->texts[QV_EditListExRow::kV0_1] = L"184";
    wb.pm().SendNotify(wb.Find(L"1_10_TxPower_EditList_read"), QV_EditList_EX::kSetNotification,
                       reinterpret_cast<WPARAM>(row), 0, true);
  });
  wb.Then("is confirmed", [&] { return Journal().find("\tSet succeeded!\tOK\t") != std::string::npos; }, 10s);
  // The click is a polled step, so it is tried again until Click returns true. A button that can't
  // take a click yet delays the test and doesn't fail it.
  wb.Then("read again", [&] { return wb.Click(L"1_10_read_tx_power_button"); });
  // The old table may still be on screen when this step starts, so the value is polled and not
  // checked once.
  wb.Then("shows 184", [&] {
    const std::vector<QV_EditListExRow> rows = Rows(wb);
    const QV_EditListExRow* lte3 = Row(rows, L"LTE", L"BAND 3");
    return lte3 && lte3->texts[QV_EditListExRow::kV0_1].str() == L"184";
  }, 10s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  // Do and Then only queue their steps, and the steps run inside this call. The locals they
  // capture by reference must therefore live until it returns, and nothing written after it in the
  // test can affect them.
  wb.Run(90s);
}

TEST(OtaPageWorkbench, AMutedDefaultReadEndsByItsWatchdog) {
  OtaRun run;
  Workbench& wb = run.wb;
  // The bound is shared by the whole class, not kept per page, and has to be lowered before the
  // steps run. At 1500 ms the watchdog fires well within the 15 s that the wait below allows.
  moduleInfoOTA::SetChainBoundMs(1500);
  // The mute is ordered before any queued step runs, so the page's very first default request
  // already gets no reply.
  run.sim.Order("fail AT+EMCFC=* mute");
  run.EnterPage();
  wb.Then("the read button comes back", [&] { return Enabled(wb, L"1_10_read_tx_power_button"); }, 15s);
  wb.Do("one request went out", [&] {
    // Each request waits for the reply to the one before, so a silent module stops the chain at
    // its first command. A higher count would mean the chain went on without a reply.
    EXPECT_EQ(CountCommands(testing_support::SimLog(run.sim), "AT+EMCFC"), 1);
    EXPECT_TRUE(Rows(wb).empty());
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
  // Restored after Run, when the steps are done, because the short bound would otherwise carry
  // over into later tests in the same process.
  moduleInfoOTA::SetChainBoundMs(moduleInfoOTA::kDefaultChainBoundMs);
}

// Runs set all once with success and once with a refused row, then the forced-TX switch and the RF
// test mode for LTE. Each part takes a new mark in the log, so the commands it checks are its own.
TEST(OtaPageWorkbench, BatchesSwitchAndTestModeAgainstTheModule) {
  OtaRun run;
  Workbench& wb = run.wb;
  std::size_t mark = 0;
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("set all", [&] {
    // The mark is taken before the click and in the same step, so no command the click causes can
    // fall in front of it.
    mark = testing_support::SimLog(run.sim).size();
    wb.Click(L"1_10_set_all_tx_power_to_module_button");
  });
  // The success box alone isn't enough, because a read of the table follows the writes. The button
  // coming back shows that the whole sequence has ended.
  wb.Then("all rows written, then the table read again", [&] {
    return Journal().find("\tAll set succeed!\tOK\t") != std::string::npos &&
           Enabled(wb, L"1_10_set_all_tx_power_to_module_button");
  }, 20s);
  wb.Do("one command per row", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    // 52 writes match the 52 rows of the table, and the closing query shows that the page
    // refreshed its maxima afterwards.
    EXPECT_EQ(CountCommands(sent, "AT+GTTXPWR="), 52);
    EXPECT_EQ(sent.back(), "AT+EFMAXPWR?");
    // The pattern matches the write for LTE BAND 3 whatever its power value, so the second batch
    // is refused partway through the table.
    run.sim.Order("fail AT+GTTXPWR=4,3,* error");
    mark = testing_support::SimLog(run.sim).size();
    wb.Click(L"1_10_set_all_tx_power_to_module_button");
  });
  wb.Then("the failure names the command", [&] {
    return Journal().find("\tSet failed ! CMD: AT+GTTXPWR=4,3,") != std::string::npos &&
           Enabled(wb, L"1_10_Reset_all_tx_power_to_module_button");
  }, 20s);
  wb.Do("later rows are not sent", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    ASSERT_FALSE(sent.empty());
    // The refused write is the last command sent: the batch stops at the first failure and skips
    // the closing read too. Just the prefix is compared, as the power value isn't the point here.
    EXPECT_EQ(sent.back().rfind("AT+GTTXPWR=4,3,", 0), 0u);
    run.sim.Order("fail AT+GTTXPWR=4,3,* off");
  });
  // The forced-TX switch for LTE.
  wb.Do("the LTE panel", [&] {
    SelectCombo(wb, L"1_10_ForceTxPower_RAT_CB", L"LTE");
    SelectCombo(wb, L"1_10_ForceTxPower_Band_CB", L"BAND 3");
    SelectCombo(wb, L"1_10_ForceTxPower_Channel_CB", L"Band_3_17475");
    SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M");
    wb.Find(L"1_10_ForceTxPower_Channel_ED")->SetText(L"1747500");
    wb.Find(L"1_10_ForceTxPower_Power_ED")->SetText(L"20");
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "ota_forced_tx_lte");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
    // Taken after the selections, so commands the page may send in response to them don't count
    // towards the nine that Switch is expected to send.
    mark = testing_support::SimLog(run.sim).size();
  });
  wb.Then("Switch", [&] { return wb.Click(L"1_10_ForceTxPower_Switch_BT"); });
  wb.Then("succeeds", [&] {
    return Journal().find("\tSwitch ANT and Set power succeeded!\tOK\t") != std::string::npos &&
           Enabled(wb, L"1_10_ForceTxPower_RAT_CB");
  }, 10s);
  wb.Do("its nine commands", [&] {
    // Comparing whole vectors fixes the number, order and spelling of the commands. The last two
    // carry the panel's values: 4 for LTE, band 3, channel 1747500 and power 20. The fifth doesn't
    // depend on the panel, as the NR-RAN switch sends it unchanged.
    EXPECT_EQ(Since(testing_support::SimLog(run.sim), mark),
              (std::vector<std::string>{"AT+CFUN=0", "AT+GTTXRTPO=0,1", "AT+GTTXRTPO=0,4", "AT+CFUN=4",
                                        "AT+GTTXRTPO=1,7,2,18800,0,0", "AT+GTTXRTPO=0,7", "AT+CFUN=0",
                                        "AT+GTTXRTPO=2,4,3,1747500,20,0", "AT+GTTXRTPO=1,4,3,1747500,20,0"}));
    // The log shows what was sent; this asks the module what it holds, so a command that was sent
    // but had no effect would be noticed.
    EXPECT_NE(run.sim.Order("show rf").find("\tforcedtx 4,3,1747500,20,0"), std::string::npos);
    mark = testing_support::SimLog(run.sim).size();
  });
  // The RF test mode for LTE.
  wb.Then("Set", [&] { return wb.Click(L"1_10_ForceTxPower_Set_BT"); });
  // Buttons and module are checked together: Set must be disabled, OFF enabled and the module's
  // own state running. The state of the buttons alone wouldn't prove that the test had started.
  wb.Then("the test mode runs", [&] {
    return !Enabled(wb, L"1_10_ForceTxPower_Set_BT") && Enabled(wb, L"1_10_ForceTxPower_OFF_BT") &&
           run.sim.Order("show rf").find("\ttestmode on running") != std::string::npos;
  }, 10s);
  wb.Do("with the start commands", [&] {
    // The channel goes out here as 17475, although Switch sent the same panel's channel as
    // 1747500. The blanks around the equals sign are part of the command text and have to match.
    EXPECT_EQ(Since(testing_support::SimLog(run.sim), mark),
              (std::vector<std::string>{"AT+ERAT=6,4", "AT+EFUN=0", "AT+ERFTX = 6,0,1,3,0,17475,1,0,0,0,6,0,20,1,0,0"}));
    EXPECT_NE(Journal().find("\tSet succeeded!\tOK\t"), std::string::npos);
  });
  wb.Then("OFF", [&] { return wb.Click(L"1_10_ForceTxPower_OFF_BT"); });
  wb.Then("stops it", [&] {
    return Enabled(wb, L"1_10_ForceTxPower_Set_BT") &&
           run.sim.Order("show rf").find("\ttestmode on idle") != std::string::npos &&
           Journal().find("\tOFF succeeded!\tOK\t") != std::string::npos;
  }, 10s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
}

// Follows a change of antenna state from 2 to 3. The first Set asks, writes the new state and
// reboots the module instead of starting a test. After a reconnect the page reads state 3, and the
// same Set then starts the transmission without a question.
TEST(OtaPageWorkbench, TheNrAntennaSwitchRebootsTheModule) {
  OtaRun run;
  Workbench& wb = run.wb;
  std::size_t mark = 0;
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("N 78 with M1", [&] {
    SelectCombo(wb, L"1_10_ForceTxPower_RAT_CB", L"NR-RAN");
    SelectCombo(wb, L"1_10_ForceTxPower_Band_CB", L"N 78");
    SelectCombo(wb, L"1_10_ForceTxPower_Channel_CB", L"N_78_35500");
    SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M1");
    wb.Find(L"1_10_ForceTxPower_Channel_ED")->SetText(L"3600000");
    wb.Find(L"1_10_ForceTxPower_Power_ED")->SetText(L"20");
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "ota_forced_tx_nr");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });
  // The module's reply arrives some time after the antenna is chosen. Set decides by this state
  // whether a switch is needed, so it mustn't be clicked before the state is known.
  wb.Then("the state query is answered", [&] { return moduleInfoOTA::GetInstance()->TxAntState() == 2; }, 10s);
  wb.Do("answer Yes", [&] {
    // The answer has to be in place before the click on Set, because the question is raised while
    // that click is handled.
    win32::msgbox::SetScriptedAnswers({IDYES});
    mark = testing_support::SimLog(run.sim).size();
  });
  wb.Then("Set", [&] { return wb.Click(L"1_10_ForceTxPower_Set_BT"); });
  wb.Then("the reconnect message", [&] {
    return Journal().find("\tTx_ANT_State switch succeeded! The module is rebooted") != std::string::npos;
  }, 10s);
  wb.Do("the NV write and the reboot were sent", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    // The write names band 78 and the new state 3, and the reboot command follows it. The equality
    // also proves that no test-mode command was sent in between.
    EXPECT_EQ(sent, (std::vector<std::string>{"AT+GTNRANTSTATE=1,17,78,3,1", "AT+CFUN=15"}));
    EXPECT_TRUE(Enabled(wb, L"1_10_ForceTxPower_Set_BT"));  // no test mode started
  });
  wb.Then("the link drops and the panel shows it", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 10s);
  wb.Then("the module comes back with the new state", [&] {
    // Band 78 now reads 3/3 while 41, 77 and 79 stay at 2/2, so the write changed the chosen band
    // and left the others alone.
    return run.sim.Order("show rf").find("\tnrant 41:2/2 77:2/2 78:3/3 79:2/2") != std::string::npos;
  }, 10s);
  // As a user does: the port list is read again and the AT port picked,
  // which connects.
  wb.Then("a click reconnects", [&, last = std::make_shared<Clock::time_point>()] {
    if (wb.Text(L"0_1_Connect_BT") == L"Disconnect") return true;
    if (Clock::now() - *last < 2s) return false;
    *last = Clock::now();
    wb.Click(L"0_1_Refresh_BT");
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
    for (int i = 0; i < combo->GetCount(); ++i)
      if (std::wstring(combo->GetItemAt(i)->GetText().str()).find(L"AT Port") != std::wstring::npos) {
        // CComboUI ignores a request to select the entry that is already current. Clearing the
        // selection first makes picking the AT port a change, and so a connection attempt, even if
        // it was still selected from before.
        combo->SelectItem(-1);
        combo->SelectItem(i);
        break;
      }
    return false;
  }, 30s);
  wb.Do("choose the antenna again", [&] {
    mark = testing_support::SimLog(run.sim).size();
    SelectCombo(wb, L"1_10_ForceTxPower_RAT_CB", L"NR-RAN");
    SelectCombo(wb, L"1_10_ForceTxPower_Band_CB", L"N 78");
    // Going to M first makes M1 a fresh choice even if it was still selected, so the page queries
    // the antenna state of the rebooted module again.
    SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M");
    SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M1");
  });
  // State 3 alone could be left over from before the reconnect. The count of queries since the
  // mark proves that the module was asked again.
  wb.Then("the antenna query reads 3", [&] {
    return CountCommands(Since(testing_support::SimLog(run.sim), mark), "AT+GTNRANTSTATE=0,17") > 0 &&
           moduleInfoOTA::GetInstance()->TxAntState() == 3;
  }, 10s);
  wb.Do("and Set now starts without asking", [&] {
    // Emptying the script makes sure the earlier Yes can't answer a question raised here, as this
    // Set is expected to need no answer.
    win32::msgbox::SetScriptedAnswers({});
    wb.Find(L"1_10_ForceTxPower_Channel_ED")->SetText(L"3600000");
    wb.Find(L"1_10_ForceTxPower_Power_ED")->SetText(L"20");
    mark = testing_support::SimLog(run.sim).size();
  });
  wb.Then("Set", [&] { return wb.Click(L"1_10_ForceTxPower_Set_BT"); });
  // Other pages' polls go on beside it after the reconnect, so the start is
  // looked for among all that was sent, not only as the last command.
  wb.Then("the NR transmission starts", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    return std::any_of(sent.begin(), sent.end(), [](const std::string& c) {
      return c.rfind("AT+EGMC=1,\"NrForcedTx\",1,78,", 0) == 0;
    });
  }, 10s);
  wb.Do("with no antenna write", [&] {
    // The prefix ends in 1, the form of the write, so queries of the form "=0,17" may appear
    // without failing the check.
    EXPECT_EQ(CountCommands(Since(testing_support::SimLog(run.sim), mark), "AT+GTNRANTSTATE=1"), 0);
  });
  wb.Then("OFF", [&] { return wb.Click(L"1_10_ForceTxPower_OFF_BT"); });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
  // The scripted answers are global. Clearing them here as well covers a run that ended before the
  // step that empties them was reached.
  win32::msgbox::SetScriptedAnswers({});
}

// Covers the row ReSet, reset all, a refused row and a muted row. Both marks, for the log and the
// journal, are renewed before each action because the same kinds of message come up more than
// once.
TEST(OtaPageWorkbench, RowResetAndResetAllAgainstTheModule) {
  OtaRun run;
  Workbench& wb = run.wb;
  std::size_t mark = 0;
  std::size_t journal = 0;
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("a row ReSet of LTE BAND 3", [&] {
    mark = testing_support::SimLog(run.sim).size();
    // The default and the power differ on purpose: that 184 goes out and not 176 shows that a row
    // ReSet sends the default column.
    SendRow(wb, QV_EditList_EX::kResetNotification, L"LTE", L"BAND 3", L"184", L"176");
  });
  wb.Then("sends the default and reads the table again", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    const QV_EditListExRow* lte3 = nullptr;
    const std::vector<QV_EditListExRow> rows = Rows(wb);
    lte3 = Row(rows, L"LTE", L"BAND 3");
    // Exactly one query of the maxima since the mark shows that the page read the table again by
    // itself, as the test never clicks the read button here.
    return CountCommands(sent, "AT+EFMAXPWR?") == 1 && lte3 && lte3->texts[QV_EditListExRow::kV0_1].str() == L"184";
  }, 10s);
  wb.Do("the default went out", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "AT+EFMAXPWR=4,1,3,184,0");
    journal = Journal().size();
    mark = testing_support::SimLog(run.sim).size();
    wb.Click(L"1_10_Reset_all_tx_power_to_module_button");
  });
  wb.Then("reset all ends with its box and the controls back", [&] {
    return JournalSince(journal).find("\tAll reset succeed!\tOK\t") != std::string::npos && NoneDisabled(wb);
  }, 20s);
  wb.Do("one write per row, the TxPower column, then the read", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    // The prefix with "=" counts writes, so the closing "AT+EFMAXPWR?" isn't among the 52.
    EXPECT_EQ(CountCommands(sent, "AT+EFMAXPWR="), 52);
    EXPECT_EQ(CountCommands(sent, "AT+EFMAXPWR=4,1,3,184,0"), 1);
    // The value sent is 200, the current power of N 78, so reset all takes the TxPower column,
    // unlike the row ReSet, which sends the default.
    EXPECT_EQ(CountCommands(sent, "AT+EFMAXPWR=7,1,78,200,0"), 1);
    EXPECT_EQ(CountCommands(sent, "AT+EFMAXPWR=4,1,1,0,0"), 1);  // an empty TxPower clears
    EXPECT_EQ(sent.back(), "AT+EFMAXPWR?");
    ASSERT_EQ(run.sim.Order("fail AT+EFMAXPWR=4,1,3,* error"), "ok");
    journal = Journal().size();
    mark = testing_support::SimLog(run.sim).size();
    wb.Click(L"1_10_Reset_all_tx_power_to_module_button");
  });
  wb.Then("a refused row names its command", [&] {
    return JournalSince(journal).find("\tReset failed ! CMD: AT+EFMAXPWR=4,1,3,184,0") != std::string::npos &&
           NoneDisabled(wb);
  }, 20s);
  wb.Do("and later rows are not sent", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    ASSERT_FALSE(sent.empty());
    // As with set all, the refused write is the last command: no later row and no closing read
    // follow it.
    EXPECT_EQ(sent.back(), "AT+EFMAXPWR=4,1,3,184,0");
    ASSERT_EQ(run.sim.Order("fail AT+EFMAXPWR=4,1,3,* off"), "ok");
    // A reply muted in the middle of set all: the watchdog ends the batch.
    moduleInfoOTA::SetChainBoundMs(1500);
    ASSERT_EQ(run.sim.Order("fail AT+GTTXPWR=4,3,* mute"), "ok");
    journal = Journal().size();
    mark = testing_support::SimLog(run.sim).size();
    wb.Click(L"1_10_set_all_tx_power_to_module_button");
  });
  // The wait of 8 s leaves ample room for the 1500 ms bound. A reply that never comes ends in the
  // same kind of box as a refusal and names the command that was left waiting; its 184 is the
  // value the row ReSet wrote earlier.
  wb.Then("a muted row ends the batch within the bound", [&] {
    return JournalSince(journal).find("\tSet failed ! CMD: AT+GTTXPWR=4,3,184") != std::string::npos &&
           NoneDisabled(wb);
  }, 8s);
  wb.Do("with no row after it", [&] {
    const auto sent = Since(testing_support::SimLog(run.sim), mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "AT+GTTXPWR=4,3,184");
    ASSERT_EQ(run.sim.Order("fail AT+GTTXPWR=4,3,* off"), "ok");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
  moduleInfoOTA::SetChainBoundMs(moduleInfoOTA::kDefaultChainBoundMs);
}

TEST(OtaPageWorkbench, TheNrSwitchItsFailureAndTheTestModeOfEachRat) {
  OtaRun run;
  Workbench& wb = run.wb;
  std::size_t mark = 0;
  std::size_t journal = 0;
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("the NR-RAN panel", [&] {
    SelectCombo(wb, L"1_10_ForceTxPower_RAT_CB", L"NR-RAN");
    SelectCombo(wb, L"1_10_ForceTxPower_Band_CB", L"N 78");
    SelectCombo(wb, L"1_10_ForceTxPower_Channel_CB", L"N_78_35500");
    SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M");
    wb.Find(L"1_10_ForceTxPower_Channel_ED")->SetText(L"3600000");
    wb.Find(L"1_10_ForceTxPower_Power_ED")->SetText(L"20");
  });
  wb.Then("the state query is answered", [&] { return moduleInfoOTA::GetInstance()->TxAntState() == 2; }, 10s);
  wb.Do("Switch", [&] {
    journal = Journal().size();
    mark = testing_support::SimLog(run.sim).size();
    wb.Click(L"1_10_ForceTxPower_Switch_BT");
  });
  wb.Then("succeeds", [&] {
    return JournalSince(journal).find("\tSwitch ANT and Set power succeeded!\tOK\t") != std::string::npos &&
           Enabled(wb, L"1_10_ForceTxPower_RAT_CB");
  }, 10s);
  wb.Do("its nine commands", [&] {
    // Differs from the LTE sequence in the seventh command, which is AT+CFUN=4 here and AT+CFUN=0
    // there, and in the panel's values. The channel sent is the 3600000 typed into the edit, not
    // the 35500 of the chosen combo item.
    EXPECT_EQ(Since(testing_support::SimLog(run.sim), mark),
              (std::vector<std::string>{"AT+CFUN=0", "AT+GTTXRTPO=0,1", "AT+GTTXRTPO=0,4", "AT+CFUN=4",
                                        "AT+GTTXRTPO=1,7,2,18800,0,0", "AT+GTTXRTPO=0,7", "AT+CFUN=4",
                                        "AT+GTTXRTPO=2,7,78,3600000,20,0", "AT+GTTXRTPO=1,7,78,3600000,20,0"}));
    // The pattern matches every AT+GTTXRTPO command whose first value is 1, so the second run is
    // already refused at the fifth of its nine commands.
    ASSERT_EQ(run.sim.Order("fail AT+GTTXRTPO=1,* error"), "ok");
    journal = Journal().size();
    wb.Click(L"1_10_ForceTxPower_Switch_BT");
  });
  wb.Then("a refused start fails and the inputs come back", [&] {
    return JournalSince(journal).find("\tSwitch ANT and Set power failed!\tOK\t") != std::string::npos &&
           NoneDisabled(wb);
  }, 10s);
  // This panel is filled before the loop below, which is why UMTS has no set-up branch of its own
  // there.
  wb.Do("the UMTS test mode", [&] {
    ASSERT_EQ(run.sim.Order("fail AT+GTTXRTPO=1,* off"), "ok");
    SelectCombo(wb, L"1_10_ForceTxPower_RAT_CB", L"UMTS");
    SelectCombo(wb, L"1_10_ForceTxPower_Band_CB", L"BAND 1");
    SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M");
    wb.Find(L"1_10_ForceTxPower_Channel_ED")->SetText(L"9750");
    wb.Find(L"1_10_ForceTxPower_Power_ED")->SetText(L"23");
    mark = testing_support::SimLog(run.sim).size();
  });
  // Each RAT: Set starts with its commands, the buttons swap and the module
  // runs its test; OFF stops it and the buttons swap back.
  struct Rat {
    const char* name;
    std::vector<std::string> start;
    std::string stop;
  };
  // The values trace back to the panels. UMTS sends band 1, channel 9750 and power 23; LTE sends
  // band 3, channel 17475, 50 for the RB choice and power 23; NR-RAN sends band 78, channel
  // 3600000, 273 for the RB choice and power 23.
  auto rats = std::make_shared<std::vector<Rat>>(std::vector<Rat>{
      {"UMTS",
       {"AT+EWMPOLICY=0", "AT+ECSRA=2,1,0,1,1,0", "AT+EFUN=0", "AT+ETXANT = 1,2,0,0,0", "AT+ERFTX = 0,0,1,9750,23"},
       "AT+ERFTX = 0, 1"},
      {"LTE", {"AT+ERAT=6,4", "AT+EFUN=0", "AT+ERFTX = 6,0,1,3,3,17475,1,0,0,0,50,0,23,1,0,0"}, "AT+ERFTX = 6,0,0"},
      {"NR-RAN",
       {"AT+CFUN=4", "AT+EGMC = 1,\"NrForceTxRx\",1,2,1",
        "AT+EGMC=1,\"NrForcedTx\",1,78,100000,3600000,0,273,2,1,23,1"},
       "AT+EGMC=1,\"NrForcedTx\", 0"}});
  // The loop just queues steps, which run later in Run. Steps that need the index capture i by
  // value, and they read the name through rats, because the local name is gone by then.
  for (std::size_t i = 0; i < rats->size(); ++i) {
    const std::string name = (*rats)[i].name;
    if (name == "LTE")
      wb.Do("the LTE example", [&] {
        SelectCombo(wb, L"1_10_ForceTxPower_RAT_CB", L"LTE");
        SelectCombo(wb, L"1_10_ForceTxPower_Band_CB", L"BAND 3");
        SelectCombo(wb, L"1_10_ForceTxPower_Channel_CB", L"Band_3_17475");
        SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M");
        SelectCombo(wb, L"1_10_RB_BW_CB", L"10MHz");
        SelectCombo(wb, L"1_10_MCS_RAT_CB", L"QPSK");
        SelectCombo(wb, L"1_10_1stRB_RAT_CB", L"0");
        SelectCombo(wb, L"1_10_RB_RAT_CB", L"50");
        wb.Find(L"1_10_ForceTxPower_Channel_ED")->SetText(L"1747500");
        wb.Find(L"1_10_ForceTxPower_Power_ED")->SetText(L"23");
        mark = testing_support::SimLog(run.sim).size();
      });
    if (name == "NR-RAN") {
      wb.Do("the NR example", [&] {
        SelectCombo(wb, L"1_10_ForceTxPower_RAT_CB", L"NR-RAN");
        SelectCombo(wb, L"1_10_ForceTxPower_Band_CB", L"N 78");
        SelectCombo(wb, L"1_10_ForceTxPower_Channel_CB", L"N_78_35500");
        SelectCombo(wb, L"1_10_ForceTxPower_ANT_CB", L"M");
        SelectCombo(wb, L"1_10_SCS_ANT_CB", L"30KHz");
        SelectCombo(wb, L"1_10_RB_BW_CB", L"100MHz");
        SelectCombo(wb, L"1_10_MCS_RAT_CB", L"DFT-QPSK");
        SelectCombo(wb, L"1_10_1stRB_RAT_CB", L"0");
        SelectCombo(wb, L"1_10_RB_RAT_CB", L"273");
        wb.Find(L"1_10_ForceTxPower_Channel_ED")->SetText(L"3600000");
        wb.Find(L"1_10_ForceTxPower_Power_ED")->SetText(L"23");
      });
      // Choosing the NR antenna sends a state query. The mark is taken in a separate step after
      // the answer, so that the query isn't compared with the start commands.
      wb.Then("its state query is answered", [&] { return moduleInfoOTA::GetInstance()->TxAntState() == 2; }, 10s);
      wb.Do("mark", [&] { mark = testing_support::SimLog(run.sim).size(); });
    }
    wb.Then("Set " + name, [&] { return wb.Click(L"1_10_ForceTxPower_Set_BT"); });
    wb.Then(name + " runs", [&, i] {
      // The buttons may swap before the last command is in the log, so the step also waits for the
      // expected number. At least that many is enough here, since the exact comparison in the next
      // step would catch an extra one.
      return !Enabled(wb, L"1_10_ForceTxPower_Set_BT") && Enabled(wb, L"1_10_ForceTxPower_OFF_BT") &&
             Since(testing_support::SimLog(run.sim), mark).size() >= (*rats)[i].start.size();
    }, 10s);
    wb.Do(name + " start commands", [&, i] {
      EXPECT_EQ(Since(testing_support::SimLog(run.sim), mark), (*rats)[i].start);
      const std::string rf = run.sim.Order("show rf");
      std::string start = (*rats)[i].start.back();  // the module keeps it without blanks
      // For example, "AT+ERFTX = 0,0,1,9750,23" becomes "AT+ERFTX=0,0,1,9750,23".
      start.erase(std::remove(start.begin(), start.end(), ' '), start.end());
      EXPECT_NE(rf.find("\tlaststart " + start), std::string::npos) << rf;
      // The name is a plain character pointer, so one side has to be a std::string for the text to
      // be compared and not the address. For NR-RAN the last start command is the only module
      // state checked.
      if ((*rats)[i].name != std::string("NR-RAN")) {
        EXPECT_NE(rf.find("\ttestmode on running"), std::string::npos) << rf;
      }
      mark = testing_support::SimLog(run.sim).size();
    });
    wb.Then("OFF " + name, [&] { return wb.Click(L"1_10_ForceTxPower_OFF_BT"); });
    // OFF must send exactly one command. The search for " running" covers the whole report, so it
    // also holds for NR-RAN, whose test mode line wasn't checked at the start.
    wb.Then(name + " stops", [&, i] {
      return Enabled(wb, L"1_10_ForceTxPower_Set_BT") &&
             Since(testing_support::SimLog(run.sim), mark) == std::vector<std::string>{(*rats)[i].stop} &&
             run.sim.Order("show rf").find(" running") == std::string::npos;
    }, 10s);
  }
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(150s);
}

// A switch into META mode clears the AT queue and leaves the AT port
// silent: a set-all batch under way and the read that entering the page
// starts both end by their watchdogs, and no control stays disabled.
TEST(OtaPageWorkbench, InMetaModeNoControlStaysDisabled) {
  OtaRun run;
  Workbench& wb = run.wb;
  std::size_t journal = 0;
  // The library is linked into the program folder under its own file name before any queued step
  // runs, so it is in place when the META entry is chosen. A failure to create the link throws and
  // ends the test here.
  std::filesystem::create_symlink(METACORE_LIBRARY,
                                  run.programFolder / std::filesystem::path(METACORE_LIBRARY).filename());
  moduleInfoOTA::SetChainBoundMs(1500);
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("a slowed module and set all", [&] {
    // Slow replies stretch the batch, so that the switch to META mode falls in the middle of it.
    ASSERT_EQ(run.sim.Order("delay at 30"), "ok");
    journal = Journal().size();
    wb.Click(L"1_10_set_all_tx_power_to_module_button");
  });
  wb.Then("the batch runs", [&] {
    // Two writes in the log show that the batch is really in progress and that the click did more
    // than disable the button.
    return !Enabled(wb, L"1_10_set_all_tx_power_to_module_button") &&
           CountCommands(testing_support::SimLog(run.sim), "AT+GTTXPWR=") >= 2;
  }, 10s);
  wb.Then("the META entry is chosen", [&] {
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
    for (int i = 0; i < combo->GetCount(); ++i)
      if (std::wstring(combo->GetItemAt(i)->GetText().str()).find(L"META") != std::wstring::npos) {
        // Cleared first for the same reason as in the reconnect step of the NR antenna test:
        // selecting the current entry again would do nothing. If the list has no META entry yet,
        // the step is tried again.
        combo->SelectItem(-1);
        combo->SelectItem(i);
        return true;
      }
    return false;
  });
  wb.Then("in META mode", [&] { return run.sim.Order("meta mode") == "ok on"; }, 10s);
  wb.Then("the batch ends by its watchdog", [&] {
    // The failure text is matched without a row, because which write was waiting when the port
    // went silent depends on timing.
    return JournalSince(journal).find("\tSet failed ! CMD: AT+GTTXPWR=") != std::string::npos && NoneDisabled(wb);
  }, 10s);
  // Leaving the page and coming back starts a new entry read, this time on a port that is already
  // silent.
  GoTo(wb, "another page", L"opt_ModuleInfo_Device", 104);
  GoTo(wb, "the OTA page again", L"opt_ModuleInfo_OTA", 110);
  wb.Then("its read ends by its watchdog", [&] {
    return CountLinesWith(LogLines(), "moduleInfoOTA: default power read got no reply within 1500 ms") >= 1;
  }, 10s);
  wb.Do("and every control is enabled", [&] {
    EXPECT_TRUE(NoneDisabled(wb));
    run.sim.Order("delay at 0");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(90s);
  moduleInfoOTA::SetChainBoundMs(moduleInfoOTA::kDefaultChainBoundMs);
}

// Under ThreadSanitizer this is the race the page lock guards: the pump
// writes the slots and the batch while the UI thread resets and copies them.
TEST(OtaPageWorkbench, ASetAllBatchSurvivesARefreshAndAPageSwitch) {
  // The batch, the Refresh and the page switch overlap on purpose. The test passes if the batch
  // still reports success and the table ends up complete.
  OtaRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("a slowed module", [&] { run.sim.Order("delay at 5"); });
  wb.Then("set all", [&] { return wb.Click(L"1_10_set_all_tx_power_to_module_button"); });
  wb.Then("Refresh while it runs", [&] { return wb.Click(L"1_10_RX_Refresh_BT"); });
  GoTo(wb, "another page", L"opt_ModuleInfo_Device", 104);
  GoTo(wb, "back", L"opt_ModuleInfo_OTA", 110);
  // Every part of the work has to be finished: the batch's box, both buttons and all 52 rows. Any
  // one of them could already hold while another part is still running.
  wb.Then("the batch ends and the table is whole", [&] {
    return Journal().find("\tAll set succeed!\tOK\t") != std::string::npos &&
           Enabled(wb, L"1_10_set_all_tx_power_to_module_button") && Rows(wb).size() == 52 &&
           Enabled(wb, L"1_10_read_tx_power_button");
  }, 60s);
  wb.Do("every row once", [&] {
    const std::vector<QV_EditListExRow> rows = Rows(wb);
    // With the count of 52 already established, the right first and last bands show that the table
    // begins and ends where it should.
    EXPECT_EQ(rows.front().texts[QV_EditListExRow::kBand1].str(), L"BAND 1");
    EXPECT_EQ(rows.back().texts[QV_EditListExRow::kBand1].str(), L"N 79");
    run.sim.Order("delay at 0");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
}

// Builds its own set-up because OtaRun starts the module with an AT port. The objects are declared
// in the same order as there: root first, workbench last.
TEST(OtaPageWorkbench, EntryReadsTheTableOverMbim) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.hostRoot = root.path();
  sim::SimProcess sim(options);
  MakeProgramFolder(root.path());
  Workbench wb;
  wb.Then("connected over MBIM", [&] {
    // The button alone would also read "Disconnect" on another kind of link. The label proves that
    // the reads below really go over MBIM.
    return wb.Text(L"0_1_Connect_BT") == L"Disconnect" && wb.Text(L"0_1_CurConnect_RHED") == L"MBIM";
  }, 10s);
  GoTo(wb, "another page", L"opt_ModuleInfo_Device", 104);
  GoTo(wb, "the OTA page", L"opt_ModuleInfo_OTA", 110);
  wb.Then("the table", [&] { return Rows(wb).size() == 52 && Enabled(wb, L"1_10_read_tx_power_button"); }, 20s);
  wb.Do("with the module's values", [&] {
    const std::vector<QV_EditListExRow> rows = Rows(wb);
    const QV_EditListExRow* n78 = Row(rows, L"NR-RAN", L"N 78");
    ASSERT_NE(n78, nullptr);
    EXPECT_EQ(n78->texts[QV_EditListExRow::kS0].str(), L"208");
    EXPECT_EQ(n78->texts[QV_EditListExRow::kV0_1].str(), L"200");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

// The module is slowed before the page is entered, so that the Refresh arrives in the middle of
// the entry read.
TEST(OtaPageWorkbench, ARefreshDuringASlowedReadEndsWithOneWholeTable) {
  OtaRun run;
  Workbench& wb = run.wb;
  std::size_t mark = 0;
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  GoTo(wb, "another page", L"opt_ModuleInfo_Device", 104);
  wb.Do("a slowed module", [&] { run.sim.Order("delay at 20"); });
  GoTo(wb, "the OTA page", L"opt_ModuleInfo_OTA", 110);
  wb.Then("the read is under way", [&] {
    // By the third request of this group the chain is well under way but still far from its last
    // default.
    return CountCommands(testing_support::SimLog(run.sim), "AT+EMCFC=10,1,1,1,100048") >= 3;
  }, 10s);
  wb.Do("Refresh", [&] {
    mark = testing_support::SimLog(run.sim).size();
    wb.Click(L"1_10_RX_Refresh_BT");
  });
  wb.Then("the table", [&] { return Rows(wb).size() == 52 && Enabled(wb, L"1_10_read_tx_power_button"); }, 30s);
  wb.Do("each band once, in slot order, and one maxima read", [&] {
    const std::vector<QV_EditListExRow> rows = Rows(wb);
    std::set<std::wstring> seen;
    // The key joins RAT and band, so "UMTS/BAND 1" and "LTE/BAND 1" count as two. A row added
    // twice would leave fewer than 52 keys.
    for (const auto& r : rows) seen.insert(r.texts[0].str() + L"/" + r.texts[1].str());
    EXPECT_EQ(seen.size(), 52u);
    EXPECT_EQ(rows[0].texts[1].str(), L"BAND 1");
    // Slots 0 to 4 come before the first LTE row, so index 5 would shift if the interrupted read
    // had left or lost a row.
    EXPECT_EQ(rows[5].texts[0].str(), L"LTE");
    // One query since the Refresh means that the interrupted read and the new one didn't both run
    // to their end.
    EXPECT_EQ(CountCommands(Since(testing_support::SimLog(run.sim), mark), "AT+EFMAXPWR?"), 1);
    run.sim.Order("delay at 0");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(90s);
}

TEST(OtaPageWorkbench, RxAndAntennaPathsReachTheModule) {
  OtaRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  run.WaitTable("the first read");
  wb.Do("PCC with all four chains on", [&] {
    SelectCombo(wb, L"1_10_PCC_SCC_Write_CB", L"PCC");
    for (const wchar_t* rx : {L"1_10_RX_0_Write_CB", L"1_10_RX_1_Write_CB", L"1_10_RX_2_Write_CB", L"1_10_RX_3_Write_CB"})
      SelectCombo(wb, rx, L"ON");
  });
  wb.Then("Set", [&] { return wb.Click(L"1_10_RX_Set_BT"); });
  // Four chains set to ON give the four low bits, 0f. The value comes from the module's own
  // report, so the command was not just sent but applied.
  wb.Then("reaches the module", [&] { return run.sim.Order("show rf").find("\trxchains 0f") != std::string::npos; },
          10s);
  wb.Do("LTE on all antennas", [&] {
    SelectCombo(wb, L"1_10_RAT_CB", L"LTE");
    SelectCombo(wb, L"1_10_ANT_Mode_CB", L"ALL ANT");
  });
  wb.Then("Set", [&] { return wb.Click(L"1_10_ANT_Set_BT"); });
  wb.Then("Read", [&] { return wb.Click(L"1_10_ANT_Read_BT"); });
  // The labels are filled by Read, so they show what the module answered and not what was picked
  // in the combos.
  wb.Then("reads back", [&] {
    return wb.Text(L"1_10_RAT_Read_LB") == L"LTE" && wb.Text(L"1_10_ANT_Mode_Read_LB") == L"ALL ANT";
  }, 10s);
  wb.Do("UMTS with MIMO", [&] {
    SelectCombo(wb, L"1_10_RAT_CB", L"UMTS");
    SelectCombo(wb, L"1_10_ANT_Mode_CB", L"MIMO Main Only");
  });
  wb.Then("Set", [&] { return wb.Click(L"1_10_ANT_Set_BT"); });
  wb.Then("is refused", [&] { return Journal().find("\tUMTS do not support MIMO.\tOK\t") != std::string::npos; });
  wb.Do("and nothing was sent", [&] {
    // The count covers the whole test, and the single accepted "=3, 15" shows that these commands
    // do reach the log. The zero for "=1" therefore means that the refused choice was stopped
    // before anything was sent.
    EXPECT_EQ(CountCommands(testing_support::SimLog(run.sim), "AT+GTRXPATHEN=1"), 0);
    EXPECT_EQ(CountCommands(testing_support::SimLog(run.sim), "AT+GTRXPATHEN=3, 15"), 1);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

}  // namespace
