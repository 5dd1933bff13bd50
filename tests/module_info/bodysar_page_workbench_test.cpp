// The body SAR page in the real workbench against the simulated module: the
// states it shows on entry, the settings, reading a table, a row Set, a
// write-all into the chosen tables, a refused write, and the XML export
// read back. The page with its read table is kept as bodysar_page.png.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "../app/workbench_harness.h"
#include "../platform/office/workbook_reader.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/moduleInfoBodySAR.h"
#include "module_info/sar/SarTableXml.h"
#include "office/excel.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"
#include "win32/registry.h"

namespace {

using namespace workbench_test;

// Drives the body SAR page of the running workbench against a simulated module, and judges each
// action by three sources: the page's controls, the journal of message boxes and the simulator's
// command log or table dumps. The tests are chains of named steps, where Then waits for a
// condition and Do acts once. Reads, writes and multiple exports go on after the call that starts
// them, so a waiting step follows before results are checked. Answers to message boxes are
// scripted ahead of the call that opens them. Simulator failures stay in force until they are
// replaced or switched off.
COrvessaApp theApp;

// The journal is read anew on each call, so a polling step sees boxes added since the last poll. A
// journal that does not exist yet gives no lines.
std::vector<std::string> JournalLines() {
  std::vector<std::string> lines;
  std::ifstream in(win32::msgbox::JournalPath());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Searches the whole journal, so a box from an earlier step matches too. Where the same text can
// appear again, use Count and wait for the next number.
bool Journal(const std::string& text) {
  for (const std::string& line : JournalLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Counts lines that contain the text, not occurrences: a line adds 1 however often the text stands
// in it.
int Count(const std::string& text) {
  int n = 0;
  for (const std::string& line : JournalLines()) n += line.find(text) != std::string::npos;
  return n;
}

// The spreadsheet application, installed in the host as its installer would.
void RegisterExcel() {
  HKEY key = nullptr;
  // Export looks the application up by its program name, and its CLSID subkey holds the class id
  // as default value. A failed ASSERT leaves just this function, not the test.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Excel.Application\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring id = kOfficeExcelClsidText;
  // The size of a REG_SZ value is given in bytes and includes the terminating null, hence the + 1.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                 static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Index -1 means no selection.
void ClearComboQuietly(DuiLib::CComboUI* combo) { SelectComboItemQuiet(combo, -1); }

bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

DuiLib::CComboUI* Combo(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c ? static_cast<DuiLib::CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
}

// A missing list gives no rows, which the waiting steps take as not read yet. The rows are copies:
// changing them does not change the page until SetRows.
std::vector<QV_EditListExRow> ReadRows(Workbench& wb) {
  std::vector<QV_EditListExRow> rows;
  if (auto* list = static_cast<QV_EditList_EX*>(wb.Find(L"1_5_BodySar_EditList_read"))) list->GetRows(rows);
  return rows;
}

void GoTo(Workbench& wb, const std::string& name, const wchar_t* option, int pageId) {
  // The pointer is shared so that the time of the last click survives from poll to poll; the first
  // poll clicks at once.
  wb.Then(name, [&wb, option, pageId, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == pageId) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(option);
    }
    return false;
  });
}

// Returns the commands logged after a position taken earlier. The clamp gives an empty result when
// the log is shorter than that, where the bare iterator sum would run past the end.
std::vector<std::string> Since(sim::SimProcess& sim, std::size_t from) {
  auto all = testing_support::SimLog(sim);
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

// The members depend on each other in this order: the root gives the simulator and the program
// folder their paths, and the workbench starts last. Destruction runs the other way, so the
// workbench is gone before the simulator.
struct BodySarRun {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;

  void EnterPage() {
    wb.Then("connected", [this] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
    GoTo(wb, "the body SAR page", L"opt_ModuleInfo_BodySAR", 105);
    // The version text comes from the module, so its arrival tells that the page has begun to show
    // real states.
    wb.Then("the states", [this] { return wb.Text(L"1_5_BodySar_Version_edit") == L"V1.0"; }, 10s);
  }
  void Read() {
    wb.Do("read", [this] { wb.Click(L"1_5_read_bodysar_button"); });
    // The row count alone does not show that the read is over; the button is enabled again when
    // the page is ready for the next action.
    wb.Then("the rows", [this] { return ReadRows(wb).size() == 69u && Enabled(wb, L"1_5_read_bodysar_button"); },
            15s);
  }
};

TEST(BodySarPageWorkbench, StatesReadRowSetAndWriteAll) {
  BodySarRun run;
  Workbench& wb = run.wb;
  std::size_t mark = 0;
  run.EnterPage();
  wb.Do("what entry shows", [&] {
    EXPECT_EQ(wb.Text(L"1_5_bodysar_enable_combo"), L"Enable");
    EXPECT_EQ(wb.Text(L"1_5_bodysar_on_combo"), L"ON");
    EXPECT_EQ(wb.Text(L"1_5_bodysar_mode_combo"), L"SW control");
    EXPECT_EQ(wb.Text(L"1_5_modify_table_combo"), L"Table 0");
    EXPECT_EQ(Combo(wb, L"1_5_activate_table_combo")->GetCount(), 144);
    EXPECT_TRUE(Enabled(wb, L"1_5_read_bodysar_button"));
    // Taken after the entry's own queries, so that the count below sees just the commands of the
    // read.
    mark = testing_support::SimLog(run.sim).size();
  });
  run.Read();
  wb.Do("the twelve read commands and the rows", [&] {
    std::vector<std::string> reads;
    for (const std::string& c : Since(run.sim, mark))
      if (c.rfind("AT+BODYSARPROFILE=0,", 0) == 0 || c == "AT+BODYSARCFG?") reads.push_back(c);
    // Six parts, 0 to 5, each take a profile command and a query: 6 * 2 = 12. Part 5 therefore has
    // its profile command at index 2 * 5 = 10.
    ASSERT_EQ(reads.size(), 12u);
    EXPECT_EQ(reads[0], "AT+BODYSARPROFILE=0,0");
    EXPECT_EQ(reads[10], "AT+BODYSARPROFILE=0,5");
    const auto rows = ReadRows(wb);
    EXPECT_EQ(rows[0].texts[0], L"WCDMA");
    EXPECT_EQ(rows[0].texts[1], L"WCDMA_I_IMT_2000");
    EXPECT_EQ(rows[0].texts[2], L"23.0");
    EXPECT_EQ(rows[3].texts[3], L"NA") << "WCDMA_V_850 is a low band";
    EXPECT_EQ(rows[57].texts[0], L"ENDC-LTE");
    EXPECT_EQ(rows[57].texts[13], L"N77");
    EXPECT_EQ(rows[57].texts[14], L"29.0") << "N77 beside Band2 is raised by 3 dB";
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd,
                                          testing_support::ShotPath(WORKBENCH_SHOT_DIR, "bodysar_page")));
  });
  // Every row read back gives the command that writes exactly that row.
  wb.Do("row Set", [&] {
    auto rows = ReadRows(wb);
    // SetRow gets the copy as a heap pointer, and the test does not delete or use it afterwards.
    // Row 5 is the first LTE row.
    QV_EditListExRow* row = new QV_EditListExRow(rows[5]);  // LTE Band1
    row->texts[2] = L"22.5";
    moduleInfoBodySAR::GetInstance()->SetRow(row);
  });
  wb.Then("the row changed", [&] {
    // The module holds power in eighths of a dB: 22.5 * 8 = 180 for the changed antenna, while the
    // other keeps 23.0 * 8 = 184.
    return run.sim.Order("sar dump 0").find("+BODYSARCFG: 1,\"0x1\",5,180,184") != std::string::npos;
  });
  wb.Do("write-all into tables 1, 11 and 21", [&] {
    wb.Click(L"1_5_SeleteMulTable");
    auto* mode = static_cast<DuiLib::COptionUI*>(wb.Find(L"1_5_Mode_1")->GetInterface(DUI_CTR_OPTION));
    // Selecting this mode chooses the tables whose number ends in 1, as the checks on 1, 11 and 21
    // below show.
    mode->Selected(true);
    // The shown Band1 row at 22.5 dB on antenna 0.
    auto rows = ReadRows(wb);
    // The same value as in the row Set, so one search string serves for the dumps of all the
    // tables.
    rows[5].texts[2] = L"22.5";
    static_cast<QV_EditList_EX*>(wb.Find(L"1_5_BodySar_EditList_read"))->SetRows(rows);
    // The write asks for confirmation, so the answer has to be in place before the call.
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(moduleInfoBodySAR::GetInstance()->WriteTablesToModule());
  });
  wb.Then("the write ended", [&] { return !moduleInfoBodySAR::GetInstance()->IsWriteRunning(); }, 20s);
  wb.Do("three tables written, the enable state asked again", [&] {
    const auto commands = testing_support::SimLog(run.sim);
    // Searching from the back finds the last selection of table 21. In reverse order, the range
    // from rbegin to it holds the commands sent after it, which are the writes of that last table.
    const auto last = std::find(commands.rbegin(), commands.rend(), "AT+BODYSARPROFILE=21");
    ASSERT_NE(last, commands.rend());
    EXPECT_EQ(std::count_if(commands.rbegin(), last,
                            [](const std::string& c) { return c.rfind("AT+BODYSARCFG=", 0) == 0; }),
              69);
    EXPECT_NE(std::find(commands.rbegin(), last, "AT+BODYSAREN?"), last);
    EXPECT_TRUE(moduleInfoBodySAR::GetInstance()->ChosenTables().empty());
    // Table 2 was not chosen, so it must not hold the new value; this catches a write that spills
    // into other tables.
    EXPECT_EQ(run.sim.Order("sar dump 2").find("+BODYSARCFG: 1,\"0x1\",5,180,184"), std::string::npos);
    for (const char* t : {"1", "11", "21"})
      EXPECT_NE(run.sim.Order(std::string("sar dump ") + t).find("+BODYSARCFG: 1,\"0x1\",5,180,184"),
                std::string::npos)
          << t;
  });
  wb.Do("a refused write", [&] {
    // From here on the simulator answers each row write with an error, until another rule for the
    // same command replaces this one.
    EXPECT_EQ(run.sim.Order("fail AT+BODYSARCFG=* cme 50"), "ok");
    static_cast<DuiLib::COptionUI*>(wb.Find(L"1_5_Mode_1")->GetInterface(DUI_CTR_OPTION))->Selected(false);
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(moduleInfoBodySAR::GetInstance()->WriteTablesToModule());
  });
  wb.Then("the write stopped with a red label", [&] {
    // The label names the band of row 0, so the write stopped at the first refused row and did not
    // go on through the table.
    return !moduleInfoBodySAR::GetInstance()->IsWriteRunning() &&
           wb.Text(L"1_5_set_result_label") == L"Command Fail:Band = (WCDMA_I_IMT_2000)";
  }, 10s);

  wb.Then("the page enabled again", [&] { return Enabled(wb, L"1_5_read_bodysar_button"); }, 10s);
  // A module that stops answering the read: the read ends within its bound.
  wb.Do("a mute read", [&] {
    // This rule covers the query form alone; the refusal of the "=" form set above stays in force
    // beside it.
    EXPECT_EQ(run.sim.Order("fail AT+BODYSARCFG? mute"), "ok");
    wb.Click(L"1_5_read_bodysar_button");
  });
  wb.Then("the read given up", [&] {
    return Journal("Read SAR value from module error.") && Enabled(wb, L"1_5_read_bodysar_button");
  }, 20s);
  // And a write it stops answering ends as a refused one does.
  wb.Do("the read answered again", [&] { EXPECT_EQ(run.sim.Order("fail AT+BODYSARCFG? off"), "ok"); });
  run.Read();
  wb.Do("a mute write", [&] {
    EXPECT_EQ(run.sim.Order("fail AT+BODYSARCFG=* mute"), "ok");
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(moduleInfoBodySAR::GetInstance()->WriteTablesToModule());
  });
  wb.Then("the write given up", [&] {
    // The label's text is the same as after the refused write, so it proves little alone; the
    // ended write and the enabled button are checked with it.
    return !moduleInfoBodySAR::GetInstance()->IsWriteRunning() &&
           wb.Text(L"1_5_set_result_label") == L"Command Fail:Band = (WCDMA_I_IMT_2000)" &&
           Enabled(wb, L"1_5_read_bodysar_button");
  }, 20s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
}

TEST(BodySarPageWorkbench, ExportedXmlImportsBackAndSettingsReachTheModule) {
  BodySarRun run;
  Workbench& wb = run.wb;
  run.EnterPage();
  wb.Do("mode set to HW control", [&] {
    auto* mode = Combo(wb, L"1_5_bodysar_mode_combo");
    // The quiet selection sends nothing, so the button's click is what sends the mode.
    SelectComboItemQuiet(mode, 0);
    win32::msgbox::SetScriptedAnswers({});
    wb.Click(L"1_5_set_bodysar_mode_button");
  });
  wb.Then("HW control held", [&] {
    // Under HW control the trigger table is not chosen by the page, so its combo must be disabled.
    return wb.Text(L"1_5_bodysar_mode_combo") == L"HW control" && Journal("Set succeeded!") &&
           !Enabled(wb, L"1_5_activate_table_combo");
  });
  wb.Do("mode set with nothing chosen", [&] {
    // With no item selected there is no value to send, and the page must report a failure instead
    // of sending a default.
    ClearComboQuietly(Combo(wb, L"1_5_bodysar_mode_combo"));
    wb.Click(L"1_5_set_bodysar_mode_button");
  });
  wb.Then("the set that sent no value failed", [&] { return Journal("Set failed!"); });
  wb.Do("version", [&] {
    // The blanks around the text must be trimmed: the box shows "R2.1" just when the stored value
    // has replaced what was typed.
    wb.Find(L"1_5_BodySar_Version_edit")->SetText(L" R2.1 ");
    wb.Click(L"1_5_set_bodysar_version");
  });
  wb.Then("version read back", [&] { return wb.Text(L"1_5_BodySar_Version_edit") == L"R2.1"; });
  // SelectItem notifies the page, unlike the quiet helper, so the choice itself sends the command
  // and no button is clicked.
  wb.Do("trigger index 7", [&] { Combo(wb, L"1_5_activate_table_combo")->SelectItem(7); });
  wb.Then("the module holds 7", [&] {
    return run.sim.Order("log at").find("AT+BODYSARTRIGIDX=7") != std::string::npos &&
           wb.Text(L"1_5_activate_table_combo") == L"Table 7";
  });
  wb.Do("disable", [&] {
    SelectComboItemQuiet(Combo(wb, L"1_5_bodysar_enable_combo"), 0);
    wb.Click(L"1_5_set_bodysar_enable_button");
  });
  wb.Then("only the enable controls work", [&] {
    // The enable button has to stay usable, or a disabled page could not be switched on again.
    return wb.Text(L"1_5_bodysar_enable_combo") == L"Disable" && !Enabled(wb, L"1_5_read_bodysar_button") &&
           Enabled(wb, L"1_5_set_bodysar_enable_button");
  });
  wb.Do("enable", [&] {
    SelectComboItemQuiet(Combo(wb, L"1_5_bodysar_enable_combo"), 1);
    wb.Click(L"1_5_set_bodysar_enable_button");
  });
  wb.Then("the page works again", [&] {
    return wb.Text(L"1_5_bodysar_enable_combo") == L"Enable" && Enabled(wb, L"1_5_read_bodysar_button") &&
           run.sim.Order("log at").find("AT+GTTASEN=0") != std::string::npos;
  });
  wb.Do("a row changed, then its table cleared", [&] {
    auto* row = new QV_EditListExRow;
    // Clears all cells first, since just the first six are filled below.
    row->Clear();
    const wchar_t* texts[] = {L"LTE", L"Band1", L"20.0", L"20.0", L"NA", L"NA"};
    for (int i = 0; i < 6; ++i) row->texts[i] = texts[i];
    moduleInfoBodySAR::GetInstance()->SetRow(row);
  });
  wb.Then("the row in the module", [&] {
    // 20.0 dB on both antennas is 20.0 * 8 = 160 twice.
    return run.sim.Order("sar dump 0").find("1,\"0x1\",5,160,160") != std::string::npos;
  });
  wb.Do("clear table 0", [&] {
    SelectComboItemQuiet(Combo(wb, L"1_5_activate_table_clear_table_combo"), 0);
    win32::msgbox::SetScriptedAnswers({IDOK});
    EXPECT_TRUE(moduleInfoBodySAR::GetInstance()->ClearTable());
  });
  wb.Then("table 0 is the default again", [&] {
    // The whole dumps are compared, so the changed LTE row must be gone and no other row may
    // differ.
    return Journal("Clear table Success.") && run.sim.Order("sar dump 0") == run.sim.Order("sar dump default");
  });
  // Reads again after the clear, so the export below is made from default values and not from the
  // rows changed before.
  run.Read();
  wb.Do("export", [&] {
    win32::msgbox::SetScriptedAnswers({IDYES});
    moduleInfoBodySAR::GetInstance()->ExportReadTableXml(true);
  });
  wb.Then("the file", [&] { return Journal("Export Succeed!"); });
  wb.Do("the file reads back as the table", [&] {
    const CStringW folder = moduleInfoBodySAR::GetInstance()->SarFolder();
    std::vector<SarTableRow> rows;
    // Fatal on failure, because the checks below index into the rows.
    ASSERT_TRUE(LoadSarTableRows(folder + L"\\BodysarFile_Table_0.xml", rows));
    EXPECT_EQ(rows.size(), 69u);
    EXPECT_EQ(rows[0].band1Name, "WCDMA_I_IMT_2000");
    // The file holds eighths of a dB, as the module does: 23.0 * 8 = 184.
    EXPECT_EQ(rows[0].band1Ant0, "184");
    EXPECT_EQ(rows[57].band2Name, "N77");
    // 26.0 * 8 = 208 and the raise of 3.0 * 8 = 24 give 232, so the export keeps the raised value.
    EXPECT_EQ(rows[57].band2Ant0, "232") << "29.0 dB shown, 26.0 + 3.0";
  });
  wb.Do("the workbook export", [&] {
    // The template must lie in the program folder and the application be registered before the
    // export starts.
    std::filesystem::copy_file(ORVESSA_TEMPLATE_XLSX, run.programFolder / "Template.xlsx");
    RegisterExcel();
    win32::msgbox::SetScriptedAnswers({IDYES});
    moduleInfoBodySAR::GetInstance()->ExportReadTableExcel();
  });
  // The XML export already left one such line, so a plain search would succeed at once; the second
  // line belongs to the workbook.
  wb.Then("its file", [&] { return Count("Export Succeed!") == 2; });
  wb.Do("the workbook's cells", [&] {
    const CStringW folder = moduleInfoBodySAR::GetInstance()->SarFolder();
    const std::string file = win32::host::ToNative(std::wstring_view((folder + L"BodysarFile_Table_0.xlsx").GetString()));
    const std::string cells = office_test::OpenpyxlCells(file);
    EXPECT_NE(cells.find("A2=FW: "), std::string::npos) << cells;
    EXPECT_NE(cells.find("A4=WCDMA\nB4=WCDMA_I_IMT_2000\nC4=23.0\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("=ENDC_NR\n"), std::string::npos) << cells;
    // Without the application on the host, the "Error" box and no file.
    std::filesystem::remove(file);
    // Deletes the key with its CLSID subkey, which undoes the registration made above.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Excel.Application"), ERROR_SUCCESS);
    win32::msgbox::SetScriptedAnswers({IDYES});
    moduleInfoBodySAR::GetInstance()->ExportReadTableExcel();
  });
  wb.Then("the Error box", [&] { return Journal("Error\tCreate Excel Service Failed!"); });
  wb.Do("and no workbook", [&] {
    const CStringW folder = moduleInfoBodySAR::GetInstance()->SarFolder();
    // The first workbook was removed before this export, so a file here could come from the failed
    // one alone.
    EXPECT_FALSE(std::filesystem::exists(
        win32::host::ToNative(std::wstring_view((folder + L"BodysarFile_Table_0.xlsx").GetString()))));
  });
  wb.Do("the multiple export of tables 0 to 2", [&] {
    const CStringW folder = moduleInfoBodySAR::GetInstance()->SarFolder();
    // Removes the file of the single export, so that table 0 must be written anew by the multiple
    // one.
    std::filesystem::remove(win32::host::ToNative(std::wstring_view((folder + L"\\BodysarFile_Table_0.xml").GetString())));
    SelectComboItemQuiet(Combo(wb, L"1_5_export_mutiple_end_CB"), 2);
    moduleInfoBodySAR::GetInstance()->StartMultipleExport();  // the button lies below the fold
  });
  // The cover is hidden before the export starts as well. Seeing it shown first keeps the next
  // step from passing too early.
  wb.Then("the cover shown", [&] { return wb.Find(L"1_5_bodysar_cover")->IsVisible(); });
  wb.Then("the cover hidden", [&] { return !wb.Find(L"1_5_bodysar_cover")->IsVisible(); }, 30s);
  wb.Do("three files, none empty", [&] {
    const CStringW folder = moduleInfoBodySAR::GetInstance()->SarFolder();
    for (int t = 0; t <= 2; ++t) {
      CStringW name;
      name.Format(L"%s\\BodysarFile_Table_%d.xml", folder.GetString(), t);
      // A new vector for each table, so the 69 rows cannot be left over from the file before.
      std::vector<SarTableRow> rows;
      EXPECT_TRUE(LoadSarTableRows(name, rows)) << t;
      EXPECT_EQ(rows.size(), 69u) << t;
    }
    // Zero is the idle state: the export has ended and not just hidden its cover.
    EXPECT_EQ(moduleInfoBodySAR::GetInstance()->ExportState(), 0);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

}  // namespace
