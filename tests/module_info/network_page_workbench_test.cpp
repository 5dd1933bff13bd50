// The network page in the real workbench against the simulated module: what
// entering it shows, the order of its queries, re-entry, the presets and
// faults, auto refresh with its record file, the interval errors, the RAT
// combos and the ping test. The page after its first refresh is kept as
// network_page.png in the build folder.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../app/workbench_harness.h"
#include "app/ProcessRunner.h"
#include "module_info/moduleInfoRAT.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"

namespace {

using namespace workbench_test;

// Runs the whole program in scripted steps and reads the results from its controls. Do and Then
// add steps, a Then step is polled until it returns true or its time is up, and Run at the end of
// a test carries them out. Checks therefore sit inside the lambdas, and variables shared between
// steps are locals that live until Run returns. NetworkRun gives each test its own simulator,
// program folder and workbench. The simulator's log shows what was sent, and the message box
// journal shows what the user would have seen.
COrvessaApp theApp;

// Counts commands that begin with the prefix; rfind from position 0 tests the start of the text
// only. Case matters, as the log holds both at+ and AT+ forms.
int CountCommands(const std::vector<std::string>& commands, const std::string& prefix) {
  int n = 0;
  for (const auto& c : commands)
    if (c.rfind(prefix, 0) == 0) ++n;
  return n;
}

// Reads the journal afresh on each call, so a polled step sees new boxes. Without a journal file
// the result is empty, which the tests read as no box so far.
std::vector<std::string> JournalLines() {
  std::vector<std::string> lines;
  std::ifstream in(win32::msgbox::JournalPath());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A journal line without its caption: text, buttons and answer.
std::string WithoutCaption(const std::string& line) { return line.substr(line.find('\t') + 1); }

// A control that is not found counts as disabled, so a step waiting for true simply keeps waiting
// while the page is being built.
bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

// GetInterface returns the option behind the control; a missing control or one of another kind
// reads as not checked.
bool Checked(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
  return option && option->IsSelected();
}

// An empty result stands for a combo without items and also for a name that is no combo, so the
// tests pair it with Enabled where the state matters.
std::vector<std::wstring> ComboItems(Workbench& wb, const wchar_t* name) {
  std::vector<std::wstring> items;
  DuiLib::CControlUI* c = wb.Find(name);
  auto* combo = c ? static_cast<DuiLib::CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
  if (!combo) return items;
  for (int i = 0; i < combo->GetCount(); ++i) items.push_back(combo->GetItemAt(i)->GetText().str());
  return items;
}

// Selects by the shown text, since the position of an item depends on the chosen RAT. A missing
// item is reported as a failure and leaves the selection alone.
void SelectCombo(Workbench& wb, const wchar_t* name, const wchar_t* text) {
  DuiLib::CControlUI* c = wb.Find(name);
  auto* combo = c ? static_cast<DuiLib::CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemAt(i)->GetText().str() == text) {
      combo->SelectItem(i);  // raises "itemselect"
      return;
    }
  ADD_FAILURE() << "no item " << CStringA(text).GetString();
}

// Clicks the menu option until its page is the current one.
void GoTo(Workbench& wb, const std::string& name, const wchar_t* option, int pageId) {
  // The time of the last click lives behind a shared pointer, because the lambda cannot change its
  // own captures and must remember it between polls. It starts at the clock's epoch, so the first
  // poll clicks at once and later ones at most every 300 ms.
  wb.Then(name, [&wb, option, pageId, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == pageId) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(option);
    }
    return false;
  });
}

// A run against a fresh simulator, connected and on the network page.
struct NetworkRun {
  // The order of the members matters: the simulator and the program folder need the root.
  // Destruction runs backwards, so the workbench is gone before the simulator it talks to.
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;

  void EnterPage() {
    // The connect button changes its caption to Disconnect once the port is open, which makes it
    // the sign of a connection.
    wb.Then("connected", [this] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
    GoTo(wb, "the network page", L"opt_ModuleInfo_RAT", 102);
  }
  // Waits for the full query's last replies to be shown.
  void WaitRefreshed(const char* name) {
    // Both conditions are needed: the at+gtact? reply brings Refresh back, but at+cscon?, which
    // fills the RRC label, is the last command of the query and is answered later.
    wb.Then(name, [this] { return Enabled(wb, L"1_2_Refresh_button") && !wb.Text(L"1_2_RRC_StatusShow_Lable").empty(); },
            10s);
  }
};

const wchar_t kCells[] =
    L"-----LTE Service Cell:\r\nPLMN     : 460+01\r\nTAC      : 5A1E\r\nCell ID  : 8F0B21C\r\nFrequency: 1300\r\n"
    L"PCI      : 216\r\nBand     : B3\r\nBandwidth: 20 MHz\r\nSNR      : 17\r\n\r\n"
    L"-----NR Service Cell:\r\nPLMN     : 460+01\r\nTAC      : 5A1E\r\nCell ID  : 1A2B3C4D5\r\nFrequency: 627264\r\n"
    L"PCI      : 123\r\nBand     : N78\r\nBandwidth: 100 MHz\r\n\r\n"
    L"-----UMTS Neighbor Cell:\r\nFrequency: 10713\r\nSNR      : -5\r\n----------------------\r\n\r\n"
    L"-----LTE Neighbor Cell:\r\nFrequency: 1300\r\nPCI      : 301\r\n----------------------\r\n"
    L"-----LTE Neighbor Cell:\r\nFrequency: 1300\r\nPCI      : 302\r\n----------------------\r\n\r\n"
    L"-----NR Neighbor Cell:\r\nFrequency: 627264\r\nPCI      : 456\r\n----------------------\r\n\r\n";

// The primary block spells BandWidth and the secondary ones Bandwidth, as the page does, so the
// texts must not be unified here.
const wchar_t kCarrierAggregation[] =
    L"------PCC------\r\nBand ---------> B3\r\nFrequency ----> 1300\r\nBandWidth ----> 20 MHz(DL)+20 MHz(UL)\r\n"
    L"MIMO ---------> 2*2 (DL) + 1*1 (UL)\r\nModulation ---> 64QAM(DL)+16QAM(UL)\r\n"
    L"------SCC1------\r\nCA Status ----> Configured and activated\r\nBand ---------> N78\r\n"
    L"Frequency ----> 627264\r\nBandwidth ----> 100 MHz(DL)+100 MHz(UL)\r\nMIMO ---------> 4*4 (DL) + 1*1 (UL)\r\n"
    L"Modulation ---> 256QAM(DL)+16QAM(UL)\r\n"
    L"------SCC2------\r\nCA Status ----> Configured and deactivated\r\nBand ---------> B1\r\n"
    L"Frequency ----> 100\r\nBandwidth ----> 15 MHz(DL)+N/A(UL)\r\nMIMO ---------> 2*2 (DL) + 1*1 (UL)\r\n"
    L"Modulation ---> N/A(DL)+N/A(UL)\r\n";

TEST(NetworkPageWorkbench, EntryShowsTheModuleAndQueriesInOrder) {
  NetworkRun run;
  Workbench& wb = run.wb;
  // Set in a later step to the log position of the first full query, so that commands sent while
  // connecting are not counted.
  std::size_t firstQuery = 0;
  run.EnterPage();
  run.WaitRefreshed("the first refresh");
  wb.Do("every slot", [&] {
    EXPECT_EQ(wb.Text(L"1_2_Register_StatusShow_Lable"), L"CS YES");
    EXPECT_EQ(wb.Text(L"1_2_Register_StatusShow_Lable_2"), L"PS YES");
    EXPECT_EQ(wb.Text(L"1_2_RRC_StatusShow_Lable"), L"Connected mode");
    EXPECT_EQ(wb.Text(L"1_2_Signal_StrengthShow_Lable"),
              L"rssi(NULL)  rscp(NULL)     rsrq-(-9.5 dBm)        rsrp-(-90 dBm)        ss_rsrq-(-30.5 dBm)  "
              L"      ss_rsrp-(-90 dBm)        ss_sinr-(7.0 dBm)     ");
    const wchar_t* values[] = {L"NULL", L"NULL", L"-9.5", L"-90", L"-30.5", L"-90", L"7.0"};
    const wchar_t* labels[] = {L"1_2_Signal_RSSI_Val_LB",    L"1_2_Signal_RSCP_Val_LB",    L"1_2_Signal_RSRQ_Val_LB",
                               L"1_2_Signal_RSRP_Val_LB",    L"1_2_Signal_SS_RSRQ_Val_LB", L"1_2_Signal_SS_RSRP_Val_LB",
                               L"1_2_Signal_SS_SINR_Val_LB"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(wb.Text(labels[i]), values[i]) << i;
    // The RAT mode and PS state arrive after the signal reply of the first round.
    EXPECT_EQ(wb.Text(L"1_2_SignalValue"), L"*G *dbm");
    EXPECT_EQ(wb.Text(L"1_2_SignalValue_5G"), L"*G *dbm");
    // There are no address lines yet: the at+cgpaddr requests go out behind this round, so their
    // replies come after the text is composed.
    EXPECT_EQ(wb.Text(L"1_2_Register_network_information_edit"),
              L"Mode          : Automatic\r\nFormat        : Long alphanumeric\r\nOperator      : Simnet\r\n"
              L"ACT           : E-UTRA-NR\r\nIPType        : IPV6\r\nIMS registered: YES\r\nAPN           : ims\r\n");
    EXPECT_EQ(wb.Text(L"1_2_Cell_information_edit"), kCells);
    EXPECT_EQ(wb.Text(L"1_2_CA_information_edit"), kCarrierAggregation);
    EXPECT_EQ(wb.Text(L"1_2_Standard_Locked_Band_edit"),
              L"RAT ----------->  NR-RAN/LTE\r\nNR-RAN/LTE\r\nPreferred 1 --->  NR-RAN\r\nPreferred 2 --->  LTE\r\n"
              L"Bands --------->  \r\nB1,B3,N41,N78");
    EXPECT_EQ(ComboItems(wb, L"1_2_RAT_cmbo"),
              (std::vector<std::wstring>{L"UMTS", L"LTE", L"LTE/UMTS", L"Automatic", L"NR-RAN", L"NR-RAN/WCDMA",
                                         L"NR-RAN/LTE", L"NR-RAN/LTE/WCDMA"}));
    EXPECT_TRUE(Enabled(wb, L"1_2_Ping_button"));
    EXPECT_EQ(wb.Text(L"1_2_Refresh_Interval_ED"), L"10");
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "network_page");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });
  wb.Then("the antenna batch went out", [&] {
    // The arguments run from 0,0,0 to 3,3,1, which makes 4 * 4 * 2 = 32 commands. The stored count
    // of 32 * 4 * 34 = 4352 shows that the replies were parsed too, not just that the commands
    // were sent.
    return CountCommands(testing_support::SimLog(run.sim), "at+gtantmipicfg=") == 32 && moduleInfoRAT::GetInstance()->TunerStoredCount() == 32 * 4 * 34;
  }, 10s);
  wb.Do("the order of the commands", [&] {
    const auto commands = testing_support::SimLog(run.sim);
    const auto it = std::find(commands.begin(), commands.end(), "at+cops?");
    ASSERT_NE(it, commands.end());
    firstQuery = static_cast<std::size_t>(it - commands.begin());
    // The length is limited to what the log holds, so a short log fails the comparison instead of
    // being read past its end.
    const std::vector<std::string> batch(it, it + std::min<std::ptrdiff_t>(16, commands.end() - it));
    EXPECT_EQ(batch, (std::vector<std::string>{"at+cops?", "at+cesq", "at+cgdcont?", "AT+CIREG?", "at+cgcontrdp=0",
                                               "at+cops?", "AT+EDMFAPP=6,4", "at+gtccinfo?", "at+cops?", "AT+CGMR?",
                                               "at+gtcainfo?", "at+gtact=?", "at+gtact?", "at+creg?", "at+cgreg?",
                                               "at+cscon?"}));
    std::vector<std::string> followUps;
    // Polls from other sources may be mixed in after the batch, so just the two kinds of follow-up
    // are kept and their order among themselves is checked.
    for (auto c = it + 16; c < commands.end(); ++c)
      if (c->rfind("at+cgpaddr", 0) == 0 || c->rfind("at+gtantmipicfg", 0) == 0) followUps.push_back(*c);
    // 2 address queries and 32 antenna commands. This has to stop the step on a mismatch, because
    // the lines below index up to 33.
    ASSERT_EQ(followUps.size(), 34u);
    EXPECT_EQ(followUps[0], "at+cgpaddr= 1");
    EXPECT_EQ(followUps[1], "at+cgpaddr= 2");
    EXPECT_EQ(followUps[2], "at+gtantmipicfg=0,0,0");
    EXPECT_EQ(followUps[33], "at+gtantmipicfg=3,3,1");
  });
  // The registration poll runs every 3 s while the page is shown.
  wb.Then("the registration poll", [&] {
    const auto commands = testing_support::SimLog(run.sim);
    // The full query ends with one at+cscon? of its own, so it takes a second one to prove that
    // the poll ran.
    return CountCommands(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(firstQuery),
                                                  commands.end()),
                         "at+cscon?") >= 2;
  }, 5s);
  std::size_t leftAt = 0;
  GoTo(wb, "another page", L"opt_ModuleInfo_Device", 104);
  // Marks the end of the log on leaving, so the next step looks at later commands alone.
  wb.Do("left", [&] { leftAt = testing_support::SimLog(run.sim).size(); });
  // Four seconds is longer than the 3 s period of the poll, so a poll that kept running would have
  // sent at least one command. The start time is taken at the first call of the step, not when the
  // step is added.
  wb.Then("4 s away", [&, since = std::make_shared<Clock::time_point>()] {
    if (*since == Clock::time_point{}) *since = Clock::now();
    if (Clock::now() - *since < 4s) return false;
    const auto commands = testing_support::SimLog(run.sim);
    EXPECT_EQ(CountCommands(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(leftAt),
                                                     commands.end()),
                            "at+cscon?"),
              0);
    return true;
  }, 6s);
  GoTo(wb, "back on the network page", L"opt_ModuleInfo_RAT", 102);
  wb.Then("re-entry sends the antenna batch again", [&] {
    // 32 commands from the first entry and 32 from this one.
    return CountCommands(testing_support::SimLog(run.sim), "at+gtantmipicfg=") == 64;
  }, 10s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

TEST(NetworkPageWorkbench, PresetsAndFaults) {
  NetworkRun run;
  Workbench& wb = run.wb;
  // Changes the simulator, leaves the page and comes back, because entering the page starts a new
  // full query that reads the changed state. The change is a step of its own, so it happens after
  // the checks of the previous preset.
  auto reenter = [&](const char* name, std::function<void()> before) {
    wb.Do(std::string(name) + ": set up", before);
    GoTo(wb, std::string(name) + ": away", L"opt_ModuleInfo_Device", 104);
    GoTo(wb, std::string(name) + ": back", L"opt_ModuleInfo_RAT", 102);
    run.WaitRefreshed(name);
  };
  run.EnterPage();
  run.WaitRefreshed("the first refresh");
  reenter("lte", [&] { ASSERT_EQ(run.sim.Order("set network lte"), "ok"); });
  wb.Do("lte texts", [&] {
    EXPECT_EQ(wb.Text(L"1_2_Standard_Locked_Band_edit"),
              L"RAT ----------->  LTE\r\nLTE\r\nPreferred 1 --->  LTE\r\nPreferred 2 --->  NR-RAN\r\n"
              L"Bands --------->  \r\nB1,B3,B7");
    // This preset has a single carrier, so the primary block is filled and the secondary part
    // shrinks to its NULL line.
    EXPECT_NE(wb.Text(L"1_2_CA_information_edit").find(L"\r\n------SCC: NULL\r\n"), std::wstring::npos);
    // The previous round's mode and PS state light the LTE bar now.
    EXPECT_EQ(wb.Text(L"1_2_SignalValue"), L"4G -96dbm");
    EXPECT_EQ(wb.Text(L"1_2_SignalValue_5G"), L"*G *dbm");
    EXPECT_NE(wb.Text(L"1_2_Register_network_information_edit").find(L"ACT           : E-UTRAN\r\n"), std::wstring::npos);
  });
  reenter("umts", [&] { ASSERT_EQ(run.sim.Order("set network umts"), "ok"); });
  wb.Do("umts texts", [&] {
    EXPECT_EQ(wb.Text(L"1_2_RRC_StatusShow_Lable"), L"Idle mode");
    EXPECT_EQ(wb.Text(L"1_2_Register_StatusShow_Lable"), L"CS YES");
    // A find result of 0 means that the text starts with this block.
    EXPECT_EQ(wb.Text(L"1_2_Cell_information_edit").find(L"-----UMTS Service Cell:\r\nPLMN     : 460+01\r\n"), 0u);
    EXPECT_EQ(wb.Text(L"1_2_CA_information_edit").find(L"------PCC: \r\nBand ---------> NULL"), 0u);
    EXPECT_NE(wb.Text(L"1_2_Register_network_information_edit").find(L"IMS registered: NO\r\nAPN           : \r\n"),
              std::wstring::npos);
  });
  reenter("none", [&] { ASSERT_EQ(run.sim.Order("set network none"), "ok"); });
  wb.Do("none texts", [&] {
    EXPECT_EQ(wb.Text(L"1_2_Register_StatusShow_Lable"), L"CS NO");
    EXPECT_EQ(wb.Text(L"1_2_Register_StatusShow_Lable_2"), L"PS Unknown");
    EXPECT_EQ(wb.Text(L"1_2_Cell_information_edit"), L"----Service Cell: NULL\r\n\r\n----Neighbor Cell: NULL\r\n\r\n");
    // "+COPS: 0" leaves the registration edit as the query's reset left it.
    EXPECT_EQ(wb.Text(L"1_2_Register_network_information_edit"), L"");
    EXPECT_EQ(wb.Text(L"1_2_Signal_RSRP_Val_LB"), L"NULL");
  });
  reenter("carrier aggregation error, older firmware, an operator holding OK", [&] {
    ASSERT_EQ(run.sim.Order("set network endc"), "ok");
    ASSERT_EQ(run.sim.Order("fail at+gtcainfo? error"), "ok");
    // The operator name contains OK twice and even ends with it. The reply must still be read up
    // to its real result line, with the name kept whole.
    ASSERT_EQ(run.sim.Order("answer at+cops? +COPS: 0,0,\"OK Telecom OK\",7"), "ok");
  });
  wb.Do("the NULL blocks and the whole name", [&] {
    EXPECT_EQ(wb.Text(L"1_2_CA_information_edit"),
              L"------PCC: \r\nBand ---------> NULL\r\nFrequency ----> NULL\r\nBandwidth ----> NULL\r\n"
              L"MIMO ---------> NULL\r\nModulation ---> NULL\r\n\r\n------SCC: NULL\r\n");
    EXPECT_NE(wb.Text(L"1_2_Register_network_information_edit").find(L"Operator      : OK Telecom OK\r\n"),
              std::wstring::npos);
    // The fault is lifted and the firmware changed at the end of this step, so the next entry is
    // the first to see both. That is why its own set-up is empty.
    ASSERT_EQ(run.sim.Order("fail at+gtcainfo? off"), "ok");
    ASSERT_EQ(run.sim.Order("set firmware 89590.1000.00.29.15.00"), "ok");
  });
  reenter("older firmware", [] {});
  wb.Do("the older PCC layout", [&] {
    // With the older firmware the uplink bandwidth of the primary carrier is N/A, where the first
    // layout showed 20 MHz(UL).
    EXPECT_EQ(wb.Text(L"1_2_CA_information_edit").find(L"------PCC------\r\nBand ---------> B3\r\nFrequency ----> 1300\r\n"
                                                        L"BandWidth ----> 20 MHz(DL)+N/A(UL)\r\n"),
              0u);
    ASSERT_EQ(run.sim.Order("fail at+gtact? mute"), "ok");
  });
  // The page is left and entered without WaitRefreshed, because that waits for the Refresh button,
  // which stays off while at+gtact? gets no reply.
  GoTo(wb, "away", L"opt_ModuleInfo_Device", 104);
  GoTo(wb, "back", L"opt_ModuleInfo_RAT", 102);
  wb.Then("a muted at+gtact? keeps both buttons off", [&] {
    // The cells come just before at+gtact? in the query, and only from it.
    return !wb.Text(L"1_2_Cell_information_edit").empty();
  }, 10s);
  wb.Then("past its time-out", [&, since = std::make_shared<Clock::time_point>()] {
    if (*since == Clock::time_point{}) *since = Clock::now();
    // The wait reaches beyond the command's time-out, to show that a time-out does not enable the
    // buttons the way a reply does.
    if (Clock::now() - *since < 3500ms) return false;
    EXPECT_FALSE(Enabled(wb, L"1_2_Refresh_button"));
    EXPECT_FALSE(Enabled(wb, L"1_2_Ping_button"));
    return true;
  }, 6s);
  // A new entry sends at+gtact? again, and now that it is answered both buttons return.
  reenter("until re-entry", [&] { ASSERT_EQ(run.sim.Order("fail at+gtact? off"), "ok"); });
  wb.Do("both back", [&] { EXPECT_TRUE(Enabled(wb, L"1_2_Ping_button")); });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
}

TEST(NetworkPageWorkbench, AutoRefreshIntervalsAndCombos) {
  NetworkRun run;
  Workbench& wb = run.wb;
  const std::filesystem::path records = run.programFolder / "RAT_Data_Record";
  run.EnterPage();
  run.WaitRefreshed("the first refresh");
  wb.Do("never switched on: no folder", [&] { EXPECT_FALSE(std::filesystem::exists(records)); });
  // Text, zero, a negative number, nothing at all, and a number too large for an int.
  const wchar_t* badIntervals[] = {L"abc", L"0", L"-5", L"", L"99999999999"};
  for (int i = 0; i < static_cast<int>(std::size(badIntervals)); ++i) {
    const wchar_t* interval = badIntervals[i];
    // The interval is captured by value: the step runs after the loop has ended, when the loop's
    // own variable no longer exists.
    wb.Do("interval", [&wb, interval] { wb.Find(L"1_2_Refresh_Interval_ED")->SetText(interval); });
    wb.Then("switched on", [&] { return wb.Click(L"1_2_Auto_Refresh_button"); });
    wb.Then("the box is cleared again", [&wb, i] {
      // The box is also clear before the click is handled, so the journal count must have grown
      // too. Exactly one message belongs to each bad interval: i = 0 expects 1 line, i = 4 expects
      // 5.
      return !Checked(wb, L"1_2_Auto_Refresh_button") && static_cast<int>(JournalLines().size()) == i + 1;
    });
    wb.Do("the message", [&] { EXPECT_NE(JournalLines().back().find("\tInterval time error!\tOK\t"), std::string::npos); });
  }
  // A refused interval must not leave traces, so the folder appears with the first accepted one.
  wb.Do("no record file yet", [&] { EXPECT_FALSE(std::filesystem::exists(records)); });
  // The spaces around the number are accepted, and the short interval keeps the test quick.
  wb.Do("1 s", [&] { wb.Find(L"1_2_Refresh_Interval_ED")->SetText(L" 1 "); });
  wb.Then("switched on", [&] { return wb.Click(L"1_2_Auto_Refresh_button"); });
  wb.Then("three reports recorded", [&] {
    if (!std::filesystem::exists(records)) return false;
    int blocks = 0;
    // Counts the heading of each report over the files in the folder. They are read again on each
    // poll, since the page keeps appending to them.
    for (const auto& f : std::filesystem::directory_iterator(records)) {
      std::ifstream in(f.path());
      std::stringstream text;
      text << in.rdbuf();
      for (std::size_t at = text.str().find("Rat_Data_Record:"); at != std::string::npos;
           at = text.str().find("Rat_Data_Record:", at + 1))
        ++blocks;
    }
    return blocks >= 3;
  }, 10s);
  std::string recorded;
  wb.Then("switched off", [&] {
    // The interval cannot be edited while auto refresh is on; the edit comes back after switching
    // off, as checked below.
    EXPECT_FALSE(Enabled(wb, L"1_2_Refresh_Interval_ED"));
    return wb.Click(L"1_2_Auto_Refresh_button");
  });
  wb.Then("the timer stops", [&, since = std::make_shared<Clock::time_point>()] {
    const auto files = std::vector<std::filesystem::path>(std::filesystem::directory_iterator(records),
                                                          std::filesystem::directory_iterator());
    if (files.size() != 1) {
      // The failure is recorded and the step still ends, because waiting would not change the
      // number of files and files[0] below needs at least one.
      ADD_FAILURE() << files.size() << " record files";
      return true;
    }
    std::ifstream in(files[0]);
    std::stringstream text;
    text << in.rdbuf();
    if (*since == Clock::time_point{}) {
      *since = Clock::now();
      // The first poll keeps the text as it was just after switching off. If it has the same size
      // 2.5 s later, at least two ticks of the 1 s timer have written nothing.
      recorded = text.str();
    }
    if (Clock::now() - *since < 2500ms) return false;
    EXPECT_TRUE(Enabled(wb, L"1_2_Refresh_Interval_ED"));
    EXPECT_EQ(text.str().size(), recorded.size()) << "appended after switching off";
    EXPECT_EQ(files[0].filename().string().rfind("RAT_DATA_Record_", 0), 0u);
    EXPECT_NE(recorded.find("Register bands:\r\n------PCC------\r\n"), std::string::npos);
    EXPECT_NE(recorded.find("RRC States:Connected mode\r\n"), std::string::npos);
    return true;
  }, 5s);
  wb.Do("RAT combo rules", [&] {
    // Automatic and a single RAT leave nothing to rank, so the preference combos are emptied and
    // disabled.
    SelectCombo(wb, L"1_2_RAT_cmbo", L"Automatic");
    EXPECT_TRUE(ComboItems(wb, L"1_2_ACT1_cmbo").empty());
    EXPECT_FALSE(Enabled(wb, L"1_2_ACT1_cmbo"));
    SelectCombo(wb, L"1_2_RAT_cmbo", L"LTE/UMTS");
    // The RAT is called UMTS in the first combo and WCDMA in the preference combos.
    EXPECT_EQ(ComboItems(wb, L"1_2_ACT1_cmbo"), (std::vector<std::wstring>{L"LTE", L"WCDMA"}));
    EXPECT_TRUE(Enabled(wb, L"1_2_ACT1_cmbo"));
    SelectCombo(wb, L"1_2_RAT_cmbo", L"NR-RAN/LTE/WCDMA");
    EXPECT_EQ(ComboItems(wb, L"1_2_ACT1_cmbo"), (std::vector<std::wstring>{L"NR-RAN", L"WCDMA", L"LTE"}));
    SelectCombo(wb, L"1_2_ACT1_cmbo", L"WCDMA");
    // The second combo offers what the first choice leaves over: WCDMA is taken from the three, so
    // NR-RAN and LTE remain.
    EXPECT_EQ(ComboItems(wb, L"1_2_ACT2_cmbo"), (std::vector<std::wstring>{L"NR-RAN", L"LTE"}));
    EXPECT_TRUE(Enabled(wb, L"1_2_ACT2_cmbo"));
    SelectCombo(wb, L"1_2_RAT_cmbo", L"NR-RAN");
    EXPECT_TRUE(ComboItems(wb, L"1_2_ACT1_cmbo").empty());
    EXPECT_TRUE(ComboItems(wb, L"1_2_ACT2_cmbo").empty());
    EXPECT_FALSE(Enabled(wb, L"1_2_ACT2_cmbo"));
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

TEST(NetworkPageWorkbench, PingTestHandsItsBoxToTheUiThread) {
  NetworkRun run;
  Workbench& wb = run.wb;
  const std::filesystem::path runs = run.programFolder / "runs.txt";
  {
    // A stand-in ping in the program folder: 127.0.0.1 answers after a
    // while, other names are unknown.
    const std::filesystem::path ping = run.programFolder / "ping";
    std::ofstream(ping) << "#!/bin/sh\nPATH=/usr/bin:/bin\necho \"$1\" >> '" << runs.string()
                        << "'\nif [ \"$1\" = 127.0.0.1 ]; then sleep 1.5; "
                           "printf 'Reply from 127.0.0.1: bytes=32 time<1ms TTL=64\\r\\n'; exit 0; fi\n"
                           "printf 'Ping request could not find host %s. Please check the name and try again.\\r\\n' \"$1\"\n"
                           "exit 1\n";
    // A file written through a stream has no execute permission, and without it the script could
    // not be started.
    std::filesystem::permissions(ping, std::filesystem::perms::owner_all);
  }
  // One line is written per start of the script, so the number of lines is the number of pings run
  // so far.
  const auto runCount = [&] {
    std::ifstream in(runs);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  run.EnterPage();
  run.WaitRefreshed("the first refresh");
  wb.Do("hosts", [&] { moduleInfoRAT::GetInstance()->SetPingHosts(L"127.0.0.1", L"backup.invalid"); });
  wb.Then("Ping", [&] { return wb.Click(L"1_2_Ping_button"); });
  wb.Then("the test runs", [&] { return runCount() == 1; });
  wb.Do("Ping stays off", [&] {
    EXPECT_FALSE(Enabled(wb, L"1_2_Ping_button"));
    EXPECT_TRUE(moduleInfoRAT::GetInstance()->PingRunning());
  });
  wb.Then("a full query meanwhile", [&] { return wb.Click(L"1_2_Refresh_button"); });
  // The at+gtact? reply normally enables Refresh and Ping together. Refresh coming back shows that
  // the reply was handled, so the next step can check that Ping was left out while its test runs.
  wb.Then("its at+gtact? reply", [&] { return Enabled(wb, L"1_2_Refresh_button"); });
  wb.Do("leaves Ping alone, and a second click starts nothing", [&] {
    EXPECT_TRUE(moduleInfoRAT::GetInstance()->PingRunning());
    EXPECT_FALSE(Enabled(wb, L"1_2_Ping_button"));
    // The click is sent as a notification straight to the page, so the disabled state of the
    // button does not hold it back and the page's own running check is what gets tested.
    wb.pm().SendNotify(wb.Find(L"1_2_Ping_button"), DUI_MSGTYPE_CLICK);
    EXPECT_TRUE(JournalLines().empty());
  });
  wb.Then("the box, then Ping", [&] {
    if (JournalLines().empty()) return false;
    EXPECT_TRUE(Enabled(wb, L"1_2_Ping_button"));
    EXPECT_FALSE(moduleInfoRAT::GetInstance()->PingRunning());
    EXPECT_EQ(WithoutCaption(JournalLines().back()), "ping 127.0.0.1 success !\tOK\tIDOK");
    // Still one run: the second click started no ping, and a success on the first host makes the
    // backup host unnecessary.
    EXPECT_EQ(runCount(), 1);
    return true;
  }, 5s);
  wb.Do("unknown hosts", [&] { moduleInfoRAT::GetInstance()->SetPingHosts(L"primary.invalid", L"backup.invalid"); });
  wb.Then("Ping again", [&] { return wb.Click(L"1_2_Ping_button"); });
  wb.Then("the failure names both hosts", [&] {
    if (JournalLines().size() < 2) return false;
    EXPECT_EQ(WithoutCaption(JournalLines().back()),
              "ping primary.invalid and backup.invalid failed three times. Please check the network status "
              "!\tOK\tIDOK");
    // 1 run from before plus 3 tries for each of the 2 hosts: 1 + 3 * 2 = 7.
    EXPECT_EQ(runCount(), 7);
    EXPECT_TRUE(Enabled(wb, L"1_2_Ping_button"));
    return true;
  }, 10s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

// Everything at once, for the sanitizers: auto refresh at 1 s, a ping test,
// Refresh clicks and page switches.
TEST(NetworkPageWorkbench, AutoRefreshPingRefreshAndPageSwitchesTogether) {
  NetworkRun run;
  Workbench& wb = run.wb;
  {
    const std::filesystem::path ping = run.programFolder / "ping";
    // Each ping fails after 0.4 s, so six tries take about 2.4 s and overlap with the refreshes
    // and page switches below.
    std::ofstream(ping) << "#!/bin/sh\nPATH=/usr/bin:/bin\nsleep 0.4\nprintf 'Request timed out.\\r\\n'\nexit 1\n";
    std::filesystem::permissions(ping, std::filesystem::perms::owner_all);
  }
  run.EnterPage();
  run.WaitRefreshed("the first refresh");
  wb.Do("1 s", [&] {
    moduleInfoRAT::GetInstance()->SetPingHosts(L"a.invalid", L"b.invalid");
    wb.Find(L"1_2_Refresh_Interval_ED")->SetText(L"1");
  });
  wb.Then("auto refresh on", [&] { return wb.Click(L"1_2_Auto_Refresh_button"); });
  wb.Then("Ping", [&] { return wb.Click(L"1_2_Ping_button"); });
  for (int i = 0; i < 4; ++i) {
    // The click is tried only once the button is enabled, that is, after the at+gtact? reply of
    // the running query.
    wb.Then("Refresh", [&] { return Enabled(wb, L"1_2_Refresh_button") && wb.Click(L"1_2_Refresh_button"); }, 8s);
    GoTo(wb, "away", L"opt_ModuleInfo_DataCall", 103);
    GoTo(wb, "back", L"opt_ModuleInfo_RAT", 102);
    wb.Then("auto refresh again", [&] {
      // A click toggles the box, so it is skipped when the box is already checked; otherwise it
      // would switch auto refresh off.
      return Checked(wb, L"1_2_Auto_Refresh_button") || wb.Click(L"1_2_Auto_Refresh_button");
    });
  }
  // The box may appear during the loop above or after it. The journal keeps it either way, so this
  // step does not depend on the moment.
  wb.Then("the ping box", [&] { return !JournalLines().empty(); }, 15s);
  wb.Do("still whole", [&] {
    EXPECT_NE(JournalLines().back().find("a.invalid and b.invalid failed three times"), std::string::npos);
    EXPECT_TRUE(Enabled(wb, L"1_2_Ping_button"));
    EXPECT_TRUE(std::filesystem::exists(run.programFolder / "RAT_Data_Record"));
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

// A silent module: the registration poll and auto refresh skip their ticks
// while their previous rounds wait, so the main queue does not grow.
TEST(NetworkPageWorkbench, PollsSkipWhileASilentModuleKeepsTheirRoundsWaiting) {
  NetworkRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  run.WaitRefreshed("the first refresh");
  wb.Do("1 s", [&] { wb.Find(L"1_2_Refresh_Interval_ED")->SetText(L"1"); });
  wb.Then("auto refresh on", [&] { return wb.Click(L"1_2_Auto_Refresh_button"); });
  // From here on commands get no reply, so each one holds up the queue until it times out.
  wb.Do("silence", [&] { ASSERT_EQ(run.sim.Order("silent at on"), "ok"); });
  int mostQueued = 0;
  wb.Then("eight seconds of silence", [&, since = std::make_shared<Clock::time_point>()] {
    if (*since == Clock::time_point{}) *since = Clock::now();
    // The queue length goes up and down, so the highest value over the polls is kept for the check
    // afterwards.
    mostQueued = std::max(mostQueued, ComThread_Process::GetInstance()->MainAtQueue().GetCount());
    return Clock::now() - *since > 8s;
  }, 10s);
  wb.Do("skipped ticks, a bounded queue", [&] {
    const auto log = LogLines();
    EXPECT_GE(CountLinesWith(log, "registration poll skipped"), 1);
    // Eight seconds hold about eight ticks of the 1 s timer. Asking for 4 skips leaves room for
    // the first tick, which may still queue its round, and for a slow machine.
    EXPECT_GE(CountLinesWith(log, "auto refresh skipped"), 4);
    // At most one auto-refresh round, one registration round and the
    // common-information page's polls wait at once (a slow build may still
    // hold the tail of the round before the silence); without the skips the
    // queue grows by ten a second, past 80 in these eight seconds.
    EXPECT_LE(mostQueued, 40);
    // The module answers again before the window is closed, so closing does not have to wait for
    // silent commands.
    ASSERT_EQ(run.sim.Order("silent at off"), "ok");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

// The ping test with the host's own ping tool: the loopback address answers,
// names under ".invalid" are never found.
TEST(NetworkPageWorkbench, PingWithTheHostsPingTool) {
  NetworkRun run;
  {
    // Where this machine allows no echo at all, the tool says so and the
    // loopback case cannot be checked.
    CProcessRunner probe;
    // One echo with a wait of 500 ms tells whether the tool can work here, before the workbench
    // steps are set up.
    probe.Start(std::string(), "ping -n 1 -w 500 127.0.0.1", std::string());
    probe.WaitForExit();
    std::string output;
    // The output comes in parts that may split the message, so they are joined before the search.
    for (const auto& part : probe.CopyOutput()) output += part;
    if (output.find("General failure.") != std::string::npos) GTEST_SKIP() << "General failure.";
  }
  Workbench& wb = run.wb;
  run.EnterPage();
  run.WaitRefreshed("the first refresh");
  wb.Do("hosts", [&] { moduleInfoRAT::GetInstance()->SetPingHosts(L"127.0.0.1", L"backup.invalid"); });
  wb.Then("Ping", [&] { return wb.Click(L"1_2_Ping_button"); });
  wb.Then("the success message", [&] {
    if (JournalLines().empty()) return false;
    EXPECT_EQ(WithoutCaption(JournalLines().back()), "ping 127.0.0.1 success !\tOK\tIDOK");
    return true;
  }, 10s);
  wb.Do("unknown hosts", [&] { moduleInfoRAT::GetInstance()->SetPingHosts(L"primary.invalid", L"backup.invalid"); });
  // The journal line can be seen before the button is back, so the step waits for Enabled and then
  // clicks.
  wb.Then("Ping again", [&] { return Enabled(wb, L"1_2_Ping_button") && wb.Click(L"1_2_Ping_button"); });
  wb.Then("the failure names both hosts", [&] {
    // The first line is the success from before. Waiting for a second one keeps that old line from
    // being compared with the failure text.
    if (JournalLines().size() < 2) return false;
    EXPECT_EQ(WithoutCaption(JournalLines().back()),
              "ping primary.invalid and backup.invalid failed three times. Please check the network status "
              "!\tOK\tIDOK");
    return true;
  }, 20s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

}  // namespace
