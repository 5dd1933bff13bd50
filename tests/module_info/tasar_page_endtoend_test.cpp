// The TA-SAR page used as a user does, in the real workbench against the
// simulated module in a fresh host root: the commands entering sends, the
// regulation switch under old and new firmware, a cell edited and set row by
// row, the list written to several tables, the multi-table box, clearing,
// the multiple export of nine tables while Refresh is clicked, and the waits
// that a module going quiet ends within their bound. The page with table 0
// read and the multi-table box open is kept as tasar_page_tables.png in the
// build folder.
#include <filesystem>
#include <fstream>

#include "../app/workbench_harness.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_EditBar_EX.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/moduleInfoTASAR.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"

namespace {

using namespace workbench_test;

// Drives the TA-SAR page in the running workbench against a simulated module. Each test queues
// steps on a Workbench, with Do acting once and Then polling a condition within a time limit, and
// wb.Run at the end plays them. Results are judged from three sides: the control texts, the
// simulator's log of received commands and the journal of message boxes. Both logs only grow
// during a test, so steps note their length before acting and look at what came after. The steps
// capture the test's locals by reference, which therefore have to live until Run returns.
COrvessaApp theApp;

const wchar_t* const kValueTip = L"Please add/reduce by 0.5dBm per unit for the power edit";

// Clicks again about every 300 ms until the page is shown, as a click can come before the option
// reacts. The time of the last click is shared so that it survives between polls; it starts at the
// clock's zero, so the first poll clicks at once.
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

// Returns null while the control is not found, so polling steps can call it at any time.
QV_EditList_EX* List(Workbench& wb) {
  DuiLib::CControlUI* c = wb.Find(L"1_11_ta_sar_EditList_read");
  return c ? static_cast<QV_EditList_EX*>(c->GetInterface(L"QV_EditList_EX")) : nullptr;
}

// A missing list gives no rows, the same as an empty one; steps that expect 0 rows therefore also
// wait for the read button.
std::vector<QV_EditListExRow> ListRows(Workbench& wb) {
  std::vector<QV_EditListExRow> rows;
  if (QV_EditList_EX* list = List(wb)) list->GetRows(rows);
  return rows;
}

bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

bool Visible(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsVisible();
}

void SelectQuietly(Workbench& wb, const wchar_t* combo, int item) {
  DuiLib::CControlUI* c = wb.Find(combo);
  auto* box = c ? static_cast<CCst_ComboUI*>(c->GetInterface(L"CCst_ComboUI")) : nullptr;
  // A failed assertion in a void helper leaves just the helper; the calling step goes on and its
  // own checks fail too.
  ASSERT_NE(box, nullptr);
  box->SelectItemQuiet(item);
}

// Ticks or clears a box of the multi-table box as a click does.
void Tick(Workbench& wb, const wchar_t* name, bool ticked) {
  DuiLib::CControlUI* c = wb.Find(name);
  auto* box = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
  ASSERT_NE(box, nullptr);
  box->Selected(ticked);
}

std::vector<int> TickedTables(Workbench& wb) {
  std::vector<int> out;
  // Walks the 31 table boxes in ascending order, so the result compares directly with a sorted
  // list. A box that is not found counts as not ticked.
  for (int i = 0; i <= 30; ++i) {
    DuiLib::CControlUI* c = wb.Find((L"1_11_Table_" + std::to_wstring(i)).c_str());
    auto* box = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
    if (box && box->IsSelected()) out.push_back(i);
  }
  return out;
}

// A left click in the middle of a control found otherwise than by name.
bool ClickControl(Workbench& wb, DuiLib::CControlUI* c) {
  // The layout is brought up to date first, since the click is aimed at the control's current
  // rectangle.
  wb.pm().UpdateLayout();
  if (!c || !c->IsVisible()) return false;
  const RECT r = c->GetPos();
  // A control without an area has no middle to hit, so the helper reports failure instead of
  // clicking elsewhere.
  if (r.right <= r.left || r.bottom <= r.top) return false;
  return win32::display::InjectMouse(wb.dialog().m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                     win32::display::MouseAction::LeftClick);
}

std::vector<std::string> JournalTexts() {
  std::vector<std::string> out;
  std::ifstream in(win32::msgbox::JournalPath());
  for (std::string line; std::getline(in, line);) {
    // The text is the second tab-separated field: in "3, tab, Hi, tab, x" the tabs are at 1 and 4,
    // so two characters from position 2 are taken. A line without tabs comes back whole, because
    // npos + 1 wraps to 0.
    const std::size_t a = line.find('\t');
    out.push_back(line.substr(a + 1, line.find('\t', a + 1) - a - 1));
  }
  return out;
}

// With `from` set to the number of boxes seen before an action, an older box with the same text
// does not count. The start is clamped to the list's length.
bool Shown(const std::string& text, std::size_t from = 0) {
  const std::vector<std::string> boxes = JournalTexts();
  return std::find(boxes.begin() + static_cast<std::ptrdiff_t>(std::min(from, boxes.size())), boxes.end(), text) !=
         boxes.end();
}

// Whether `wanted` appears in `log` in its order, other lines between.
bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
  // One forward pass is enough: taking the earliest match leaves the most room for the rest. A
  // command wanted twice needs two log lines.
  std::size_t w = 0;
  for (const std::string& line : log)
    if (w < wanted.size() && line == wanted[w]) ++w;
  return w == wanted.size();
}

std::vector<std::string> Since(const std::vector<std::string>& log, std::size_t from) {
  return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end());
}

int Count(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  // A match at position 0 counts, so "AT+GTTASCFG=" catches the writes but not the query
  // "AT+GTTASCFG?".
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0;
  return n;
}

// The order of the members matters: the simulator and the program folder use the root's path, and
// the workbench comes last. Destruction runs backwards, so the window goes before the simulator
// and the root goes last.
struct TaSarRun {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;

  std::vector<std::string> Log() { return testing_support::SimLog(sim); }

  void EnterPage() {
    wb.Then("connected", [this] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 20s);
    GoTo(wb, "the TA-SAR page", L"opt_ModuleInfo_TA_SAR", 111);
    // Waits for values that come from several different replies, and for the read button, so that
    // a test does not start while the page is still filling.
    wb.Then("the states", [this] {
      return wb.Text(L"1_11_Current_SarMode_LB") == L"FCC&&CE" && wb.Text(L"1_11_ta_sar_Version_edit") == L"V1.0.3" &&
             Enabled(wb, L"1_11_read_ta_sar_button") && wb.Text(L"1_11_control_roll_period_ED") == L"100";
    }, 20s);
  }
  // Reads the edited profile into the list; `rows` rows are then shown.
  void Read(const std::string& name, std::size_t rows) {
    wb.Do(name, [this] { EXPECT_TRUE(wb.Click(L"1_11_read_ta_sar_button")); });
    // The enabled button tells that the page is free again and the row count that the list holds
    // this table; a cleared table is awaited with 0 rows.
    wb.Then(name + ": the list", [this, rows] {
      return Enabled(wb, L"1_11_read_ta_sar_button") && ListRows(wb).size() == rows;
    }, 15s);
  }
  void Profile(const std::string& name, int table) {
    // Goes straight to the page object instead of the combo, then waits until the combo shows the
    // table, so that a following Read asks for the new profile.
    wb.Do(name, [this, table] { moduleInfoTASAR::GetInstance()->SetProfile(table); });
    wb.Then(name + ": shown", [this, table] {
      return wb.Text(L"1_11_modify_table_combo") == L"Table " + std::to_wstring(table);
    }, 10s);
  }
  void Close() {
    // Click reports whether it reached the button, so the step repeats until it has.
    wb.Then("the close button", [this] { return wb.Click(L"closebtn"); });
  }
};

TEST(TaSarPageEndToEnd, EnteringAndTheRegulation) {
  TaSarRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  std::size_t mark = 0;
  wb.Do("what entering sent and shows", [&] {
    const std::vector<std::string> log = run.Log();
    // The query of all states, then the follow-up of the enable reply, and
    // the rule of the regulation it showed ahead of the queries after it.
    EXPECT_TRUE(InOrder(log, {"AT+GTTASEN?", "AT+GTTASMODE?", "AT+GTTASPROFILE?", "AT+GTTASTRIGIDX?", "AT+GTTASON?",
                              "AT+GTTASVER?", "AT+GTTASCTRL?", "AT+CGMR?", "AT+GTTASRULE=0", "AT+GTTASMODE?",
                              "AT+GTTASPROFILE?", "AT+GTTASTRIGIDX?", "AT+GTTASON?", "AT+GTTASVER?", "AT+GTTASCTRL?",
                              "AT+GTTASRULE?"}));
    EXPECT_GE(Count(log, "AT+GTTASON?"), 2);
    for (const wchar_t* c : {L"1_11_ta_sar_mode_combo", L"1_11_modify_table_combo", L"1_11_set_sar_table_to_module_button",
                             L"1_11_clear_table_button", L"1_11_clear_all_table_button", L"1_11_export_mutiple_BT",
                             L"1_11_ta_sar_EditList_read", L"1_11_control_off_offset_ED"})
      EXPECT_TRUE(Enabled(wb, c)) << CStringA(c).GetString();
    EXPECT_EQ(wb.Text(L"1_11_control_on_offset_ED"), L"48");
    EXPECT_EQ(wb.Text(L"1_11_control_check_period_ED"), L"20");
    // Leaving and entering again aligns the rule first.
    mark = log.size();
    moduleInfoTASAR::GetInstance()->Enter();
  });
  // The version query ends the round of state queries, so its first appearance after the mark
  // means the round has been sent.
  wb.Then("entered again", [&] { return Count(Since(run.Log(), mark), "AT+CGMR?") == 1; }, 10s);
  wb.Do("the rule first", [&] {
    const std::vector<std::string> again = Since(run.Log(), mark);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0], "AT+GTTASRULE=0");
    // Old firmware: ISED is refused, only body SAR off and the rule query go.
    EXPECT_EQ(run.sim.Order("set firmware 89590.1000.00.29.19.06"), "ok");
    EXPECT_TRUE(wb.Click(L"1_11_refresh_button"));
  });
  wb.Then("the old firmware read", [&] {
    return moduleInfoTASAR::GetInstance()->Firmware().nMinor == 19 && Enabled(wb, L"1_11_read_ta_sar_button");
  }, 15s);
  std::size_t boxes = 0;
  wb.Do("choose ISED", [&] {
    // Both lengths are noted before the click; taken later, they could already include what the
    // click caused.
    mark = run.Log().size();
    boxes = JournalTexts().size();
    SelectQuietly(wb, L"1_11_ta_sar_enable_combo", 2);
    EXPECT_TRUE(wb.Click(L"1_11_set_tasar_enable_button"));
  });
  wb.Then("refused", [&] {
    // The box alone is not enough: a refusal is followed by a new round of state queries, and the
    // checks below need that round in the log.
    return Shown("ISED is not supported before FW 29.19.07!", boxes) && Enabled(wb, L"1_11_read_ta_sar_button") &&
           Count(Since(run.Log(), mark), "AT+CGMR?") == 1;
  }, 15s);
  wb.Do("what went", [&] {
    const std::vector<std::string> sent = Since(run.Log(), mark);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "AT+BODYSAREN=0");
    EXPECT_EQ(sent[1], "AT+GTTASRULE?");
    // The trailing equals sign keeps the state query AT+GTTASEN? out of the count, which would
    // otherwise spoil the zero.
    EXPECT_EQ(Count(sent, "AT+GTTASEN="), 0);
    EXPECT_EQ(Count(sent, "AT+GTTASRULE=1"), 0);
    EXPECT_EQ(wb.Text(L"1_11_Current_SarMode_LB"), L"FCC&&CE");
    // New firmware: ISED is switched on.
    EXPECT_EQ(run.sim.Order("set firmware 89590.1000.00.29.20.00"), "ok");
    EXPECT_TRUE(wb.Click(L"1_11_refresh_button"));
  });
  wb.Then("the new firmware read", [&] {
    return moduleInfoTASAR::GetInstance()->Firmware().nMinor == 20 && Enabled(wb, L"1_11_read_ta_sar_button");
  }, 15s);
  wb.Do("choose ISED again", [&] {
    mark = run.Log().size();
    SelectQuietly(wb, L"1_11_ta_sar_enable_combo", 2);
    EXPECT_TRUE(wb.Click(L"1_11_set_tasar_enable_button"));
  });
  wb.Then("ISED", [&] {
    return wb.Text(L"1_11_Current_SarMode_LB") == L"ISED" && wb.Text(L"1_11_ta_sar_enable_combo") == L"ISED" &&
           Enabled(wb, L"1_11_read_ta_sar_button");
  }, 15s);
  wb.Do("what went", [&] {
    const std::vector<std::string> sent = Since(run.Log(), mark);
    // Body SAR goes off before TA-SAR is enabled as 3, and the rule follows it; the final query
    // reads the rule back.
    EXPECT_TRUE(InOrder(sent, {"AT+BODYSAREN=0", "AT+GTTASEN=3", "AT+GTTASRULE=1", "AT+GTTASPLMNEN=0", "AT+GTTASRULE?"}));
  });
  run.Read("read under ISED", 5);
  wb.Do("12 eighths higher, exported to the ISED folder", [&] {
    const std::vector<QV_EditListExRow> rows = ListRows(wb);
    // The list shows dB while the module counts eighths: (160 + 12) / 8 = 21.5, and for the NR
    // half (104 + 12) / 8 = 14.5.
    EXPECT_EQ(rows[0].texts[QV_EditListExRow::kV0_1], L"21.5");  // 160 + 12 eighths
    EXPECT_EQ(rows[4].texts[QV_EditListExRow::kV0_2], L"14.5");  // EN-DC band 2: 104 + 12
    // The answers are laid down before the click, because the export opens its boxes during the
    // click's handling and takes them in this order.
    win32::msgbox::SetScriptedAnswers({IDYES, IDOK});
    EXPECT_TRUE(wb.Click(L"1_11_export_from_read_table"));
  });
  const std::filesystem::path ised = run.programFolder / "ISED_TA_sar" / "TA_SAR_ISED_File_Table_0.xml";
  wb.Then("the ISED file", [&] { return std::filesystem::exists(ised) && Shown("Export Succeed!"); }, 15s);
  wb.Do("its values are the module's", [&] {
    std::ifstream in(ised);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 12 eighths belong to the display: the file holds the module's own 160, not 172.
    EXPECT_NE(text.find("ANT_0=\"160\""), std::string::npos);
    // The export must not also land in the folder used for the other regulation.
    EXPECT_FALSE(std::filesystem::exists(run.programFolder / "TA_sar" / "TA_SAR_File_Table_0.xml"));
  });
  run.Close();
  // Up to here the steps were only queued; this plays them, with a limit for the whole script.
  wb.Run(120s);
}

TEST(TaSarPageEndToEnd, TablesEditedWrittenAndCleared) {
  TaSarRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  wb.Do("clearing with no table chosen", [&] {
    // The clear combo starts without a choice, and this makes the click below a refusal instead of
    // clearing some table.
    EXPECT_EQ(wb.Text(L"1_11_activate_table_clear_table_combo"), L"");
    EXPECT_TRUE(wb.Click(L"1_11_clear_table_button"));
  });
  wb.Then("is refused", [&] { return Shown("Please select the table to clear."); });
  run.Read("read table 0", 5);
  wb.Do("the rows in dB with their tips", [&] {
    const std::vector<QV_EditListExRow> rows = ListRows(wb);
    EXPECT_EQ(rows[1].texts[QV_EditListExRow::kBand1], L"Band1");
    // 12.5 dB is 100 eighths in the module. Antenna 1 has no value in this row and shows "NA".
    EXPECT_EQ(rows[1].texts[QV_EditListExRow::kV0_1], L"12.5");
    EXPECT_EQ(rows[1].texts[QV_EditListExRow::kV1_1], L"NA");
    // The EN-DC row shows its two bands on two lines.
    EXPECT_EQ(rows[4].texts[QV_EditListExRow::kRat1], L"ENDC-LTE");
    EXPECT_EQ(rows[4].texts[QV_EditListExRow::kRat2], L"ENDC-NR");
    QV_EditBar_EX* endc = List(wb)->GetBar(4);
    EXPECT_TRUE(endc->IsEndc());
    EXPECT_EQ(endc->GetValueText(QV_EditBar_EX::kValueV0, 2), L"13.0");
    EXPECT_EQ(CStringW(endc->GetEdit(QV_EditBar_EX::kValueV0, 1)->GetToolTip().GetData()), kValueTip);
    EXPECT_EQ(CStringW(endc->GetEdit(QV_EditBar_EX::kValueV0, 2)->GetToolTip().GetData()), kValueTip);
  });
  wb.Do("open the multi-table box", [&] { EXPECT_TRUE(wb.Click(L"1_11_SeleteMulTable")); });
  wb.Then("the multi-table box", [&] { return Visible(wb, L"1_11_MulTable_Box"); });
  // The picture once the window has painted the box.
  wb.Then("painted", [&, since = std::make_shared<Clock::time_point>()] {
    // The time is taken at the first poll, not when the step is queued, so the half second starts
    // once the box is visible.
    if (*since == Clock::time_point()) *since = Clock::now();
    return Clock::now() - *since > 500ms;
  });
  wb.Do("its boxes", [&] {
    EXPECT_TRUE(Visible(wb, L"1_11_MulTable_Box"));
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd,
                                         testing_support::ShotPath(WORKBENCH_SHOT_DIR, "tasar_page_tables")));
    // Mode n stands for the tables n, n + 10 and n + 20, one from each group of ten.
    Tick(wb, L"1_11_Mode_3", true);
    EXPECT_EQ(TickedTables(wb), (std::vector<int>{3, 13, 23}));
    Tick(wb, L"1_11_Mode_3", false);
    Tick(wb, L"1_11_CE_Tables", true);
    EXPECT_EQ(TickedTables(wb), (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    Tick(wb, L"1_11_CE_Tables", false);
    // Mode 10 ticks 10, 20 and 30. Ticking and then clearing the FCC group takes 10 away with it,
    // so 20 and 30 remain.
    Tick(wb, L"1_11_Mode_10", true);
    Tick(wb, L"1_11_FCC_Tables", true);
    Tick(wb, L"1_11_FCC_Tables", false);
    EXPECT_EQ(TickedTables(wb), (std::vector<int>{20, 30}));  // no box ticks table 0 but its own
    Tick(wb, L"1_11_Mode_10", false);
    EXPECT_TRUE(TickedTables(wb).empty());
    EXPECT_TRUE(wb.Click(L"1_11_SeleteMulTable"));
  });
  // The box closed again brings the list's first rows back into view.
  wb.Then("the box closed", [&] { return !Visible(wb, L"1_11_MulTable_Box"); });
  wb.Do("one cell edited, then its row's Set", [&] {
    // Bar 1 is the Band1 row. Typing changes just the edit; the click on this row's own Set button
    // sends it.
    QV_EditBar_EX* bar = List(wb)->GetBar(1);
    bar->GetEdit(QV_EditBar_EX::kValueV0, 1)->SetText(L"21.0");
    EXPECT_TRUE(ClickControl(wb, bar->GetSetButton()));
  });
  wb.Then("the row reaches table 0", [&] {
    const std::vector<std::string> log = run.Log();
    // 21.0 dB becomes 168 eighths. The 5 marks antennas 0 and 2, and the untouched 96 goes along,
    // since the command carries the whole row.
    return !log.empty() && std::find(log.begin(), log.end(), "AT+GTTASCFG=1,\"0x1\",5,168,96") != log.end();
  }, 10s);
  // The list is read anew so that the value checked next comes from the module and not from the
  // typed text.
  run.Read("read table 0 again", 5);
  std::size_t mark = 0;
  wb.Do("the edited value, then tables 3 and 5 ticked", [&] {
    EXPECT_EQ(ListRows(wb)[1].texts[QV_EditListExRow::kV0_1], L"21.0");
    Tick(wb, L"1_11_Table_3", true);
    Tick(wb, L"1_11_Table_5", true);
    mark = run.Log().size();
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(wb.Click(L"1_11_set_sar_table_to_module_button"));
  });
  // Five rows in two tables make ten configuration commands. The running flag and the container
  // are checked too, since the last command being logged does not mean its answer was handled.
  wb.Then("written to both", [&] {
    return !moduleInfoTASAR::GetInstance()->IsTableWriteRunning() && Enabled(wb, L"ModuleInfo_TA_SAR") &&
           Count(Since(run.Log(), mark), "AT+GTTASCFG=") == 10;
  }, 20s);
  wb.Do("in order, the confirmation naming them", [&] {
    const std::vector<std::string> sent = Since(run.Log(), mark);
    // The profile command has to come ahead of its table's rows, because the rows themselves do
    // not name a table.
    EXPECT_TRUE(InOrder(sent, {"AT+GTTASPROFILE=3", "AT+GTTASCFG=0,\"0x1\",5,160,152", "AT+GTTASPROFILE=5",
                               "AT+GTTASCFG=0,\"0x1\",5,160,152"}));
    // The journal keeps one box per line, so a line break in the message appears as the written
    // characters \r\n.
    EXPECT_EQ(JournalTexts().back(),
              "The current parameter will be written to the following table:\\r\\nTable3  Table5  ");
  });
  run.Profile("profile 3", 3);
  run.Read("read table 3", 5);
  // Table 3 is still ticked but is now the profile being edited, so it drops out: one table of
  // five rows is written, and its profile command is not sent.
  wb.Do("table 3 holds the edit; with profile 3 only table 5 is named", [&] {
    EXPECT_EQ(ListRows(wb)[1].texts[QV_EditListExRow::kV0_1], L"21.0");
    mark = run.Log().size();
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(wb.Click(L"1_11_set_sar_table_to_module_button"));
  });
  wb.Then("written to table 5", [&] {
    return !moduleInfoTASAR::GetInstance()->IsTableWriteRunning() && Count(Since(run.Log(), mark), "AT+GTTASCFG=") == 5;
  }, 20s);
  wb.Do("the profile command and the confirmation", [&] {
    const std::vector<std::string> sent = Since(run.Log(), mark);
    EXPECT_EQ(Count(sent, "AT+GTTASPROFILE=3"), 0);
    EXPECT_TRUE(InOrder(sent, {"AT+GTTASPROFILE=5", "AT+GTTASCFG="}) ||
                InOrder(sent, {"AT+GTTASPROFILE=5", "AT+GTTASCFG=0,\"0x1\",5,160,152"}));
    EXPECT_EQ(JournalTexts().back(), "The current parameter will be written to the following table:\\r\\nTable5  ");
    Tick(wb, L"1_11_Table_3", false);
    Tick(wb, L"1_11_Table_5", false);
  });
  run.Profile("profile 5", 5);
  run.Read("read table 5", 5);
  std::size_t boxes = 0;
  wb.Do("clear table 3", [&] {
    // Table 5 shows the edit as well, so the write went to both ticked tables and not twice to
    // one.
    EXPECT_EQ(ListRows(wb)[1].texts[QV_EditListExRow::kV0_1], L"21.0");
    boxes = JournalTexts().size();
    // Item 3 is table 3 here: the combo's items begin with table 0.
    SelectQuietly(wb, L"1_11_activate_table_clear_table_combo", 3);
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(wb.Click(L"1_11_clear_table_button"));
  });
  wb.Then("cleared", [&] { return Shown("Clear table Success.", boxes); }, 10s);
  run.Profile("profile 3 again", 3);
  // Zero rows after selecting profile 3 again shows that the module's table was emptied, not just
  // the list.
  run.Read("table 3 is empty", 0);
  wb.Do("clear all", [&] {
    EXPECT_EQ(Count(run.Log(), "AT+GTTASCLEAR=3"), 1);
    // Clearing one table and clearing all end with the same text, so the count is taken again to
    // keep the earlier box from passing for this one.
    boxes = JournalTexts().size();
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(wb.Click(L"1_11_clear_all_table_button"));
  });
  wb.Then("all cleared", [&] { return Shown("Clear table Success.", boxes) && Enabled(wb, L"1_11_clear_all_table_button"); },
          10s);
  run.Profile("profile 5 again", 5);
  // Table 5 was filled by the writes above and not cleared by itself, so its being empty proves
  // that clear all reached it.
  run.Read("table 5 is empty", 0);
  run.Close();
  wb.Run(150s);
}

TEST(TaSarPageEndToEnd, NineTablesExportedAndAQuietModule) {
  TaSarRun run;
  Workbench& wb = run.wb;
  const std::filesystem::path folder = run.programFolder / "TA_sar";
  // Counts the files on disk from 0 to 8, so progress is judged by finished output and not by what
  // the page says.
  auto exported = [&] {
    int n = 0;
    for (int t = 0; t <= 8; ++t) n += std::filesystem::exists(folder / ("TA_SAR_File_Table_" + std::to_string(t) + ".xml"));
    return n;
  };
  // Both the page's own state and the cover must show the end; a cover left up would block the
  // page for the user.
  auto over = [&] { return moduleInfoTASAR::GetInstance()->MultiExportState() == 0 && !Visible(wb, L"1_11_tasar_cover"); };
  run.EnterPage();
  wb.Do("export tables 0 to 8", [&] {
    EXPECT_EQ(wb.Text(L"1_11_export_mutiple_start_CB"), L"Table 0");
    EXPECT_EQ(wb.Text(L"1_11_export_mutiple_end_CB"), L"Table 8");
    EXPECT_TRUE(wb.Click(L"1_11_export_mutiple_BT"));
  });
  wb.Then("the cover", [&] { return Visible(wb, L"1_11_tasar_cover"); });
  // Refresh while the export runs and the replies come in.
  auto refreshes = std::make_shared<int>(0);
  wb.Then("nine files", [&, refreshes, last = std::make_shared<Clock::time_point>(Clock::now())] {
    // Refreshes are spread over the run: the first needs 1 file, the second 3 and the third 5, at
    // least a second apart. Their replies thus mix with those of the export at different tables.
    if (*refreshes < 3 && exported() > *refreshes * 2 && Clock::now() - *last > 1s) {
      *last = Clock::now();
      ++*refreshes;
      // The cover takes the clicks meant for the page: Refresh's handler.
      moduleInfoTASAR::GetInstance()->QueryAllStates();
    }
    return exported() == 9 && over();
  }, 60s);
  wb.Do("no message", [&] {
    // Without at least one refresh during the export the step would have passed without testing
    // the overlap.
    EXPECT_GE(*refreshes, 1);
    const std::vector<std::string> boxes = JournalTexts();
    // The streamed text is evaluated only when the check fails, and then the list is not empty, so
    // back() has an element.
    EXPECT_TRUE(boxes.empty() || boxes.back().find("export") == std::string::npos) << boxes.back();
  });
  // A table read the module never answers ends the export within its bound.
  std::size_t boxes = 0;
  Clock::time_point start;
  wb.Do("the module quiet on table reads", [&] {
    // From here the simulator leaves the table query unanswered, so only the page's own time limit
    // can end the export.
    EXPECT_EQ(run.sim.Order("fail AT+GTTASCFG? mute"), "ok");
    boxes = JournalTexts().size();
    start = Clock::now();
    EXPECT_TRUE(wb.Click(L"1_11_export_mutiple_BT"));
  });
  // The step may wait 5 s past the bound, while the check after it allows 1 s: an export that ends
  // a little late is reported as late and not as a step that timed out.
  wb.Then("the export ended", [&] { return over() && JournalTexts().size() > boxes; },
          std::chrono::milliseconds(moduleInfoTASAR::WaitBound(2) + 5000));
  wb.Do("the cover hidden, the table named", [&] {
    EXPECT_FALSE(Visible(wb, L"1_11_tasar_cover"));
    // The very first read gets no answer, so the message has to name table 0; the space after the
    // digit ends the number.
    EXPECT_NE(JournalTexts().back().find("Table 0 "), std::string::npos) << JournalTexts().back();
    EXPECT_LE(Clock::now() - start, std::chrono::milliseconds(moduleInfoTASAR::WaitBound(2) + 1000));
    EXPECT_EQ(run.sim.Order("fail AT+GTTASCFG? off"), "ok");
  });
  // The read the export started ends within its own bound.
  wb.Then("the read given up", [&] { return Enabled(wb, L"1_11_read_ta_sar_button"); },
          std::chrono::milliseconds(moduleInfoTASAR::WaitBound(3)));
  // A configuration command never answered ends the write within its bound.
  run.Read("read table 0", 5);
  wb.Do("the module quiet on table writes", [&] {
    // The pattern covers the write form alone, so queries are still answered and only the
    // configuration commands stay silent.
    EXPECT_EQ(run.sim.Order("fail AT+GTTASCFG=* mute"), "ok");
    boxes = JournalTexts().size();
    start = Clock::now();
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(wb.Click(L"1_11_set_sar_table_to_module_button"));
  });
  // The container must first be seen disabled; otherwise its enabled state in the next step could
  // still be the one from before the click.
  wb.Then("the container held", [&] { return !Enabled(wb, L"ModuleInfo_TA_SAR"); });
  wb.Then("the container back", [&] { return Enabled(wb, L"ModuleInfo_TA_SAR") && Shown("Set Error!", boxes); },
          std::chrono::milliseconds(moduleInfoTASAR::WaitBound(2) + 5000));
  wb.Do("the write ended, the command logged", [&] {
    EXPECT_LE(Clock::now() - start, std::chrono::milliseconds(moduleInfoTASAR::WaitBound(2) + 1000));
    EXPECT_FALSE(moduleInfoTASAR::GetInstance()->IsTableWriteRunning());
    EXPECT_TRUE(Enabled(wb, L"1_11_read_ta_sar_button"));
    // The log names the unanswered command, here the first row of the table, and reports it once.
    EXPECT_EQ(CountLinesWith(LogLines(), "TA-SAR table write: no answer to AT+GTTASCFG=0,\"0x1\",5,160,152"), 1);
    // The list has five rows, but one command was sent: the write waits for each answer and stops
    // at the first one missing.
    EXPECT_EQ(Count(run.Log(), "AT+GTTASCFG="), 1);
  });
  run.Close();
  wb.Run(180s);
}

}  // namespace
