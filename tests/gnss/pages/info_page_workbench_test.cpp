// The GNSS information page in the real workbench against the simulated
// module: the power round trip, a fix with its satellites and bars, NMEA
// recording into its two files, the satellite list page, and TTFF rows for a cold and a hot start
// whose times follow the simulator's fix model. The page while fixing is kept
// as gnss_info_page.png in the build folder.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../app/workbench_harness.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_List.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"

namespace {

using namespace workbench_test;

// Drives the GNSS pages of the running workbench against a simulated module and checks both what
// the page shows and what the module received. The test is a chain of named steps: a Then step
// waits until its condition holds, a Do step acts or checks once. The order matters, since each
// stage needs the state the one before it left: power, then a fix, then recording, then TTFF.
// Results that later steps need, such as the record file's path and the cold times, live in locals
// captured by reference, so these must outlive the final Run.
COrvessaApp theApp;

bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

// A missing control and a control that is no option both read as unchecked.
bool Checked(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
  return option && option->IsSelected();
}

DuiLib::CListUI* List(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c ? static_cast<DuiLib::CListUI*>(c->GetInterface(DUI_CTR_LIST)) : nullptr;
}

std::wstring Cell(Workbench& wb, const wchar_t* list, int row, int column) {
  DuiLib::CListUI* l = List(wb, list);
  if (!l || row >= l->GetCount()) return L"<none>";
  auto* e = static_cast<DuiLib::CListTextElementUI*>(l->GetItemAt(row)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
  return e ? e->GetText(column).str() : L"<none>";
}

// Joins the row's name and value, as in "Longitude=11.57...". The rows follow the order of the
// detail items: 0 is longitude, 1 latitude, 6 speed.
std::wstring Detail(Workbench& wb, std::size_t row) {
  DuiLib::CControlUI* c = wb.Find(L"2_2_Detail_Information_FBLS");
  auto* list = c ? static_cast<QV_List*>(c->GetInterface(L"QV_List")) : nullptr;
  std::vector<QV_ListRow> rows;
  if (list) list->GetRows(rows);
  return row < rows.size() ? rows[row].second.str() + L"=" + rows[row].third.str() : L"<none>";
}

// Selects the combo item of that text as a click does ("itemselect").
void SelectByText(Workbench& wb, const wchar_t* name, const wchar_t* text) {
  auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(name)->GetInterface(DUI_CTR_COMBO));
  // A text that matches no item leaves the selection as it was, and the step that waits for the
  // effect then fails.
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemAt(i)->GetText().str() == text) combo->SelectItem(i);
}

// Binary mode keeps "\r\n" as written, which the check of the record's trailer relies on. A file
// that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void GoTo(Workbench& wb, const std::string& name, const wchar_t* option, int pageId) {
  // The condition is polled, so the clicks are spaced by at least 300 ms to give the page time to
  // change. The shared pointer keeps the last click's time between polls, although the lambda's
  // own captures are const; it starts at the clock's zero, so the first poll clicks at once.
  wb.Then(name, [&wb, option, pageId, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == pageId) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(L"opt_GNSS");
      wb.Click(option);
    }
    return false;
  });
}

// Members are built in this order and destroyed in reverse: the simulator needs the root's path,
// the program folder must exist before the workbench starts, and the workbench goes before the
// simulator it talks to.
struct GnssRun {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;
};

// Runs a TTFF test of `loops` cycles in the given mode and waits for its end.
void RunTtff(Workbench& wb, const wchar_t* mode, const wchar_t* loops, std::chrono::milliseconds bound) {
  wb.Do("TTFF settings", [&wb, mode, loops] {
    wb.Find(L"2_2_Loop_Times_ED")->SetText(loops);
    wb.Find(L"2_2_Time_Out_ED")->SetText(L"20");
    static_cast<DuiLib::COptionUI*>(wb.Find(mode)->GetInterface(DUI_CTR_OPTION))->Selected(true);
  });
  wb.Then("TTFF start", [&wb] { return wb.Click(L"2_2_Start_TTFF_Test_BT"); });
  // The button also reads "Start" before the test begins. Without this wait for "Stop", the next
  // step could take the old caption for the end of the run.
  wb.Then("TTFF running", [&wb] { return wb.Text(L"2_2_Start_TTFF_Test_BT") == L"Stop"; });
  wb.Then("TTFF done", [&wb] { return wb.Text(L"2_2_Start_TTFF_Test_BT") == L"Start"; }, bound);
}

TEST(GnssInfoPageWorkbench, PowerFixSatellitesRecordingAndTtff) {
  GnssRun run;
  Workbench& wb = run.wb;
  // Set before any step runs, because the time ranges checked at the end depend on this model.
  ASSERT_EQ(run.sim.Order("gnss ttff 4500 2500 1200"), "ok");
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  GoTo(wb, "the information page", L"opt_GNSS_Factory_Test", 203);
  // The click below toggles the option, so the receiver has to be seen off first for the click to
  // mean on.
  wb.Then("the receiver reads off", [&] { return !Checked(wb, L"2_3_Gnss_Power_OPT"); });
  wb.Do("nothing but power while off", [&] { EXPECT_FALSE(Enabled(wb, L"2_3_Cotainer2_CN")); });
  wb.Then("power on", [&] { return wb.Click(L"2_3_Gnss_Power_OPT"); });
  wb.Then("the receiver reads on", [&] { return Checked(wb, L"2_3_Gnss_Power_OPT") && Enabled(wb, L"2_3_Cotainer2_CN"); });
  // The satellite systems: the module's value selects its item, a choice is
  // sent, and a refresh selects what the module holds whatever is shown.
  wb.Then("refresh the systems", [&] { return wb.Click(L"2_2_Satellite_System_Refresh_BT"); });
  wb.Then("the module's systems selected", [&] { return wb.Text(L"2_2_Gnss_Satellite_System_CB") == L"GPS + GLONASS"; });
  wb.Do("choose all four", [&] { SelectByText(wb, L"2_2_Gnss_Satellite_System_CB", L"GPS + GLONASS + BeiDou + Galileo"); });
  wb.Then("the module got them", [&] {
    // The log shows that the command reached the module; the combo's text alone would just show
    // the local choice.
    return run.sim.Order("log gnss").find("\tAT+GTGPSCFG=2,15") != std::string::npos;
  });
  wb.Do("show another item without sending it", [&] {
    // The quiet selection sends no command, so the module still holds all four systems. When the
    // refresh brings them back, the text must have come from the module.
    static_cast<CCst_ComboUI*>(wb.Find(L"2_2_Gnss_Satellite_System_CB")->GetInterface(DUI_CTR_COMBO))->SelectItemQuiet(0);
    EXPECT_EQ(wb.Text(L"2_2_Gnss_Satellite_System_CB"), L"GPS");
  });
  wb.Then("refresh again", [&] { return wb.Click(L"2_2_Satellite_System_Refresh_BT"); });
  wb.Then("the module's four systems selected",
          [&] { return wb.Text(L"2_2_Gnss_Satellite_System_CB") == L"GPS + GLONASS + BeiDou + Galileo"; });
  wb.Then("a fix and the satellites", [&] {
    DuiLib::CListUI* view = List(wb, L"2_2_Satellite_View_LS");
    // Both conditions are needed, since the position and the full satellite list need not arrive
    // together.
    return Detail(wb, 0).find(L"11.57") != std::wstring::npos && view && view->GetCount() == 21;
  }, 10s);
  wb.Do("the fix and the satellites by system", [&] {
    // Comparing prefixes leaves the later decimals free: "Longitude=" has 10 characters and
    // "11.57" has 5, hence 15. For the speed just the name is compared.
    EXPECT_EQ(Detail(wb, 0).substr(0, 15), L"Longitude=11.57");
    EXPECT_EQ(Detail(wb, 1).substr(0, 13), L"Latitude=48.1");
    EXPECT_EQ(Detail(wb, 6).substr(0, 11), L"Speed(m/s)=");
    // GPS first, then GLONASS, then BeiDou, each with its own number.
    EXPECT_EQ(Cell(wb, L"2_2_Satellite_View_LS", 0, 0), L"2");
    EXPECT_EQ(Cell(wb, L"2_2_Satellite_View_LS", 10, 0), L"65");
    EXPECT_EQ(Cell(wb, L"2_2_Satellite_View_LS", 16, 0), L"6");
    EXPECT_NE(wb.Text(L"2_2_NMEA_Data_RED").find(L"+ELCS: $GPGGA,"), std::wstring::npos);
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "gnss_info_page");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });

  // The satellite list page shows each satellite once, with its system.
  GoTo(wb, "the satellite list page", L"opt_GNSS_Map_Show", 202);
  wb.Then("the satellite list", [&] {
    DuiLib::CListUI* list = List(wb, L"2_2_statellite_Info_list");
    return list && list->GetCount() == 21;
  }, 6s);
  wb.Do("its rows", [&] {
    EXPECT_EQ(Cell(wb, L"2_2_statellite_Info_list", 0, 0), L"GPS 2");
    EXPECT_EQ(Cell(wb, L"2_2_statellite_Info_list", 10, 0), L"GLN 65");
    EXPECT_EQ(Cell(wb, L"2_2_statellite_Info_list", 16, 0), L"BDS 6");
    EXPECT_EQ(Cell(wb, L"2_2_statellite_Info_list", 16, 1), L"44");
  });
  GoTo(wb, "back on the information page", L"opt_GNSS_Factory_Test", 203);
  wb.Then("the receiver reads on again", [&] { return Enabled(wb, L"2_3_Cotainer2_CN"); });

  // Recording: two files named after the start, filled chunk by chunk.
  wb.Then("record start", [&] { return wb.Click(L"2_2_Start_Record_GGA_BT"); });
  wb.Then("recording", [&] { return wb.Text(L"2_2_Recording_GGA_LB") == L"Recording..."; });
  std::filesystem::path ggaFile;
  wb.Then("two chunks recorded", [&] {
    const std::filesystem::path folder = run.programFolder / "NMEA_Data_Record";
    // The folder may not exist yet, and iterating a missing directory would throw.
    if (!std::filesystem::is_directory(folder)) return false;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().rfind("NMEA_DATA_GGA_", 0) == 0) ggaFile = e.path();
    // The first and the last "$GPGGA" lie at different places only when the file holds at least
    // two such sentences.
    return !ggaFile.empty() && std::filesystem::exists(ggaFile) &&
           ReadAll(ggaFile).find("$GPGGA") != ReadAll(ggaFile).rfind("$GPGGA");
  }, 6s);
  wb.Then("record stop", [&] { return wb.Click(L"2_2_Start_Record_GGA_BT"); });
  wb.Do("the record files", [&] {
    EXPECT_EQ(wb.Text(L"2_2_Recording_GGA_LB"), L"");
    const std::string name = ggaFile.filename().string();
    // The time in the name varies, so just the length is compared: 14 characters of prefix, 17
    // digits and ".txt" make 35.
    EXPECT_EQ(name.size(), std::string("NMEA_DATA_GGA_20261227194500123.txt").size()) << name;
    EXPECT_NE(wb.Text(L"2_2_Generate_File_RED").find(L"NMEA_Data_Record\\NMEA_DATA_GGA_"), std::wstring::npos);
    const std::string gga = ReadAll(ggaFile);
    EXPECT_EQ(gga.rfind("$GPGGA,", 0), 0u) << gga.substr(0, 80);
    EXPECT_EQ(gga.find("$GPRMC"), std::string::npos);
    std::filesystem::path all = ggaFile;
    // Dropping the 14 characters of "NMEA_DATA_GGA_" leaves the time stamp, so both files must
    // carry the same one.
    all.replace_filename("NMEA_DATA_ALL_" + name.substr(14));
    const std::string allText = ReadAll(all);
    EXPECT_NE(allText.find("$GPRMC,"), std::string::npos);
    EXPECT_NE(allText.find("\r\n\r\nOK\r\n\r\n\r\n\r\nAvg CN/0: "), std::string::npos);
  });

  // TTFF: two cold cycles, then one hot; each row's time lies past the
  // model's time to fix, and the cold ones exceed the hot one.
  RunTtff(wb, L"2_2_Cold_RD", L"2", 60s);
  std::vector<double> cold;
  wb.Do("the cold rows", [&] {
    ASSERT_EQ(List(wb, L"2_2_TTFF_BeginEndTime_LS")->GetCount(), 2);
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(Cell(wb, L"2_2_TTFF_BeginEndTime_LS", row, 0), std::to_wstring(row + 1));
      cold.push_back(std::wcstod(Cell(wb, L"2_2_TTFF_BeginEndTime_LS", row, 3).c_str(), nullptr));
      EXPECT_NE(Cell(wb, L"2_2_TTFF_BeginEndTime_LS", row, 4).find(L"  "), std::wstring::npos);
    }
  });
  RunTtff(wb, L"2_2_Hot_RD", L"1", 30s);
  wb.Do("the hot row", [&] {
    // One row, not three: the new run must have cleared the two cold ones.
    ASSERT_EQ(List(wb, L"2_2_TTFF_BeginEndTime_LS")->GetCount(), 1);
    const double hot = std::wcstod(Cell(wb, L"2_2_TTFF_BeginEndTime_LS", 0, 3).c_str(), nullptr);
    // A fatal failure in the cold step leaves just that step's lambda, so the times could be
    // missing here.
    ASSERT_EQ(cold.size(), 2u);
    for (double c : cold) {
      EXPECT_GT(c, 3.0);
      EXPECT_LT(c, 8.0);
      EXPECT_GT(c, hot);
    }
    EXPECT_GT(hot, 0.0);
    EXPECT_LT(hot, 3.5);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  // The bounds written out above add up to 122 s, and this one leaves room for the remaining
  // steps.
  wb.Run(150s);
}

}  // namespace
