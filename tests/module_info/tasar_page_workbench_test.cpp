// The TA-SAR page in the real workbench against the simulated module: what
// entering it shows, a table read into the list and exported to its file,
// and the list written to a table chosen in the multi-table box, read back
// from there. The page after its first read is kept as tasar_page.png in the
// build folder.
#include <filesystem>
#include <fstream>

#include "../app/workbench_harness.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/TaSarTableFile.h"
#include "module_info/moduleInfoTASAR.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"

namespace {

using namespace workbench_test;

// MFC expects one application object with static lifetime, so it is built before main and shared
// by the tests below, while each test makes its own Workbench.
COrvessaApp theApp;

// Clicks the menu option until its page is the current one.
void GoTo(Workbench& wb, const std::string& name, const wchar_t* option, int pageId) {
  // The step may be polled many times, so the time of the last click lives behind a shared_ptr
  // that survives between polls and copies of the lambda. The page id is checked before clicking,
  // so no click follows once the page is current. After a click the step returns false and a later
  // poll sees the result; the 300 ms gap gives the page change time to happen.
  wb.Then(name, [&wb, option, pageId, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == pageId) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(option);
    }
    return false;
  });
}

// A missing control, or one that does not offer the list interface, gives an empty vector. Waits
// for five rows therefore go on polling instead of failing on a null pointer.
std::vector<QV_EditListExRow> ListRows(Workbench& wb) {
  std::vector<QV_EditListExRow> rows;
  DuiLib::CControlUI* c = wb.Find(L"1_11_ta_sar_EditList_read");
  if (auto* list = c ? static_cast<QV_EditList_EX*>(c->GetInterface(L"QV_EditList_EX")) : nullptr) list->GetRows(rows);
  return rows;
}

// A control that cannot be found counts as disabled, so a wait on it simply continues.
bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

// Each journal line is cut at its tabs and the second field kept: "a\tb\tc" gives "b". With one
// tab the rest of the line is taken, and with none the whole line, because npos + 1 wraps to 0. If
// the file is not there yet the result is empty, so check that before calling back().
std::vector<std::string> JournalTexts() {
  std::vector<std::string> out;
  std::ifstream in(win32::msgbox::JournalPath());
  for (std::string line; std::getline(in, line);) {
    const std::size_t a = line.find('\t');
    out.push_back(line.substr(a + 1, line.find('\t', a + 1) - a - 1));
  }
  return out;
}

// The member order matters. The simulated module and the program folder both use root.path(), so
// root comes first; destruction runs backwards, so the workbench goes before the module it talks
// to, and the folder goes last.
struct TaSarRun {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;

  // The connection comes first because the states shown on the page are answers from the module.
  // The read button is part of the last condition, so a test that continues from here can click it
  // at once.
  void EnterPage() {
    wb.Then("connected", [this] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 20s);
    GoTo(wb, "the TA-SAR page", L"opt_ModuleInfo_TA_SAR", 111);
    wb.Then("the states", [this] {
      return wb.Text(L"1_11_Current_SarMode_LB") == L"FCC&&CE" && wb.Text(L"1_11_ta_sar_Version_edit") == L"V1.0.3" &&
             Enabled(wb, L"1_11_read_ta_sar_button");
    }, 20s);
  }
};

// One run goes through read, export, import, refused import and failed export. The steps depend on
// each other: the exported file is what the import reads, and it is removed before the failing
// export so that its absence proves something.
TEST(TaSarPageWorkbench, EntryReadAndExport) {
  TaSarRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  wb.Do("what the page shows", [&] {
    // The combo shows FCC for the same state that the label names FCC&&CE.
    EXPECT_EQ(wb.Text(L"1_11_ta_sar_enable_combo"), L"FCC");
    EXPECT_EQ(wb.Text(L"1_11_ta_sar_mode_combo"), L"SW control");
    EXPECT_EQ(wb.Text(L"1_11_ta_sar_on_combo"), L"ON");
    EXPECT_EQ(wb.Text(L"1_11_modify_table_combo"), L"Table 0");
    EXPECT_EQ(wb.Text(L"1_11_activate_table_combo"), L"Table 0");
    EXPECT_EQ(wb.Text(L"1_11_control_off_offset_ED"), L"16");
    EXPECT_EQ(wb.Text(L"1_11_control_roll_period_ED"), L"100");
    // With the state ON, the activating button is disabled and the deactivating one enabled.
    EXPECT_FALSE(Enabled(wb, L"1_11_ON_activate_table_button"));
    EXPECT_TRUE(Enabled(wb, L"1_11_OFF_activate_table_button"));
    wb.Click(L"1_11_read_ta_sar_button");
  });
  // Five rows show that the list is filled, and the enabled button shows that the read is over.
  wb.Then("the table", [&] { return ListRows(wb).size() == 5 && Enabled(wb, L"1_11_read_ta_sar_button"); }, 10s);
  wb.Do("its rows", [&] {
    const std::vector<QV_EditListExRow> rows = ListRows(wb);
    EXPECT_EQ(rows[0].texts[QV_EditListExRow::kBand1], L"WCDMA_I_IMT_2000");
    EXPECT_EQ(rows[2].texts[QV_EditListExRow::kBand1], L"Band41");
    // Cells show the module's number divided by 8, with one decimal: 88 / 8 = 11.0.
    EXPECT_EQ(rows[2].texts[QV_EditListExRow::kV2_1], L"11.0");  // antenna 2: 88
    // An EN-DC entry is one list row with two halves: the LTE part in the fields ending in 1, the
    // NR part in those ending in 2.
    EXPECT_EQ(rows[4].texts[QV_EditListExRow::kRat1], L"ENDC-LTE");
    EXPECT_EQ(rows[4].texts[QV_EditListExRow::kBand2], L"N78");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, testing_support::ShotPath(WORKBENCH_SHOT_DIR, "tasar_page")));
    // The export reads the table again and writes it once the list shows it.
    win32::msgbox::SetScriptedAnswers({IDYES, IDOK});
    // The answers are scripted before the click, since the boxes it brings up take them.
    wb.Click(L"1_11_export_from_read_table");
  });
  const std::filesystem::path file = run.programFolder / "TA_sar" / "TA_SAR_File_Table_0.xml";
  wb.Then("the exported file", [&] { return std::filesystem::exists(file); }, 10s);
  wb.Do("its rows", [&] {
    std::vector<SarTableRow> rows;
    EXPECT_TRUE(TaSarTableFile::ReadRows(CStringA(file.string().c_str()), rows));
    EXPECT_EQ(rows.size(), 5u);
    const std::vector<std::string> boxes = JournalTexts();
    // ASSERT leaves this lambda before back() can be called on an empty vector.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Export Succeed!");
    // Imported back: eighths shown in dB, EN-DC on two lines.
    EXPECT_TRUE(moduleInfoTASAR::GetInstance()->ImportRows(CStringW(file.wstring().c_str())));
    const std::vector<QV_EditListExRow> shown = ListRows(wb);
    ASSERT_EQ(shown.size(), 5u);
    // In eighths, 20.0 is 160 and 19.0 is 152. An antenna without a value comes back as NA, not as
    // 0.
    EXPECT_EQ(shown[0].texts[QV_EditListExRow::kV0_1], L"20.0");
    EXPECT_EQ(shown[0].texts[QV_EditListExRow::kV2_1], L"19.0");
    EXPECT_EQ(shown[0].texts[QV_EditListExRow::kV1_1], L"NA");
    EXPECT_EQ(shown[4].texts[QV_EditListExRow::kRat2], L"ENDC-NR");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // import opens it. Its tags are left unclosed to make it invalid XML.
    std::ofstream(run.programFolder / "bad.xml") << "<TA_sar><TA_SAR_Data>";
    EXPECT_FALSE(moduleInfoTASAR::GetInstance()->ImportRows(CStringW((run.programFolder / "bad.xml").wstring().c_str())));
    EXPECT_EQ(JournalTexts().back(), "The input xml file is illegality!");
    // An export whose fresh read fails writes nothing.
    std::filesystem::remove(file);
    // Reading a table starts with this profile switch, so failing it stops the read before any row
    // arrives.
    EXPECT_EQ(run.sim.Order("fail AT+GTTASPROFILE=0,6 error"), "ok");
    win32::msgbox::SetScriptedAnswers({IDYES});
    wb.Click(L"1_11_export_from_read_table");
  });
  // Waiting for the export's own message, not the read's, makes sure the whole failure path has
  // run before the file is looked for.
  wb.Then("the export failed", [&] {
    const std::vector<std::string> boxes = JournalTexts();
    return !boxes.empty() && boxes.back() == "Export Failed!";
  }, 20s);
  wb.Do("no file", [&] {
    EXPECT_FALSE(std::filesystem::exists(file));
    const std::vector<std::string> boxes = JournalTexts();
    // The read reports its error before the export does, so the message is searched for in the
    // journal instead of being expected at the end.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Read SAR value from module error."), boxes.end());
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

// The write is checked twice: by the commands in the module's log, and by switching to table 5 and
// reading it back.
TEST(TaSarPageWorkbench, WriteToAChosenTableAndReadItBack) {
  TaSarRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  wb.Do("read", [&] { wb.Click(L"1_11_read_ta_sar_button"); });
  wb.Then("the table", [&] { return ListRows(wb).size() == 5 && Enabled(wb, L"1_11_read_ta_sar_button"); }, 10s);
  wb.Then("the multi-table box", [&] {
    return wb.Click(L"1_11_SeleteMulTable") && wb.Find(L"1_11_MulTable_Box")->IsVisible();
  });
  wb.Do("table 5 ticked, then set all", [&] {
    // GetInterface returns an untyped pointer, so the cast is right only because it matches the
    // interface name asked for.
    auto* box = static_cast<DuiLib::COptionUI*>(wb.Find(L"1_11_Table_5")->GetInterface(DUI_CTR_OPTION));
    box->Selected(true);
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(wb.Click(L"1_11_set_sar_table_to_module_button"));
  });
  wb.Then("the write goes to table 5", [&] {
    const auto log = testing_support::SimLog(run.sim);
    return std::find(log.begin(), log.end(), "AT+GTTASPROFILE=5") != log.end();
  }, 10s);
  // The first sight of the profile switch in the log is too early to count rows, as they follow
  // one by one.
  wb.Then("the write is over", [&] { return !moduleInfoTASAR::GetInstance()->IsTableWriteRunning(); }, 15s);
  wb.Do("the commands", [&] {
    const auto log = testing_support::SimLog(run.sim);
    const auto it = std::find(log.begin(), log.end(), "AT+GTTASPROFILE=5");
    ASSERT_NE(it, log.end());
    int configured = 0;
    // rfind with position 0 tests for a prefix, and the bool adds 0 or 1. Counting starts at the
    // switch to table 5, so earlier commands do not count; five list rows must give five commands.
    for (auto c = it; c != log.end(); ++c) configured += c->rfind("AT+GTTASCFG=", 0) == 0;
    EXPECT_EQ(configured, 5);
    // The journal keeps one box per line and stores a line break as the characters \r\n, hence the
    // doubled backslashes.
    EXPECT_EQ(JournalTexts().back(), "The current parameter will be written to the following table:\\r\\nTable5  ");
    moduleInfoTASAR::GetInstance()->SetProfile(5);
  });
  // The click must wait for this, or the read could still go to the table selected before.
  wb.Then("profile 5", [&] { return wb.Text(L"1_11_modify_table_combo") == L"Table 5"; }, 10s);
  wb.Do("read table 5", [&] { wb.Click(L"1_11_read_ta_sar_button"); });
  wb.Then("table 5 holds the rows", [&] { return ListRows(wb).size() == 5 && Enabled(wb, L"1_11_read_ta_sar_button"); },
          10s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

// The first export is made to stop at its second table, and the second, with the failure lifted,
// must run through the same range.
TEST(TaSarPageWorkbench, MultipleExportAndAFailedRead) {
  TaSarRun run;
  Workbench& wb = run.wb;
  const std::filesystem::path folder = run.programFolder / "TA_sar";
  auto file = [&](int table) { return folder / ("TA_SAR_File_Table_" + std::to_string(table) + ".xml"); };
  // Both conditions are needed: the export's state is back to 0 and the cover over the page is
  // gone.
  auto over = [&] {
    return moduleInfoTASAR::GetInstance()->MultiExportState() == 0 && !wb.Find(L"1_11_tasar_cover")->IsVisible();
  };
  run.EnterPage();
  wb.Do("tables 0 to 2, the read of table 1 failing", [&] {
    EXPECT_EQ(run.sim.Order("fail AT+GTTASPROFILE=1,6 error"), "ok");
    moduleInfoTASAR::GetInstance()->StartMultiExport(0, 2);
    EXPECT_TRUE(wb.Find(L"1_11_tasar_cover")->IsVisible());
  });
  // The file of table 0 is part of the wait because it proves that the export got past its first
  // table before it stopped.
  wb.Then("the export stopped", [&] { return std::filesystem::exists(file(0)) && over(); }, 20s);
  wb.Do("naming the table", [&] {
    EXPECT_FALSE(std::filesystem::exists(file(1)));
    EXPECT_EQ(JournalTexts().back(), "Reading Table 1 failed: the export stopped.");
    // The ordered failure stays in force until it is switched off, so the second export needs this
    // line.
    EXPECT_EQ(run.sim.Order("fail AT+GTTASPROFILE=1,6 off"), "ok");
    moduleInfoTASAR::GetInstance()->StartMultiExport(0, 2);
  });
  // The file of table 0 is left over from the first export and would prove nothing here, so the
  // other two are awaited.
  wb.Then("three files", [&] { return std::filesystem::exists(file(1)) && std::filesystem::exists(file(2)) && over(); },
          30s);
  wb.Do("table 2 is empty", [&] {
    std::vector<SarTableRow> rows;
    // An empty table is still exported to a file, but reading that file back reports failure.
    EXPECT_FALSE(TaSarTableFile::ReadRows(CStringA(file(2).string().c_str()), rows));  // no "Data"
    EXPECT_TRUE(TaSarTableFile::ReadRows(CStringA(file(1).string().c_str()), rows));
    EXPECT_EQ(rows.size(), 5u);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(90s);
}

}  // namespace
