// The thermal settings, function customizer and thermal monitor pages in the
// real workbench against the simulated module: what entering each shows, sets
// that change the module and read back, a failed query, the exports, the
// live monitor with its rates, throttling and recording file. The pages are
// kept as thermal_settings_page.png, customizer_page.png and
// thermal_monitor_page.png in the build folder.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "../app/workbench_harness.h"
#include "controls/QV_SelectPanel.h"
#include "module_info/CErrorLogFile.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

// Binary mode keeps the bytes as they are. A file that does not exist yet gives an empty string,
// so steps can call this while they wait for it.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the whole journal again on each call. A test that looks for a text which may already be
// there has to remember the earlier length and search behind it.
std::string Journal() { return ReadAll(win32::msgbox::JournalPath()); }

// Queues a step that clicks the option again every 300 ms until the page is shown, so a click that
// came too early does no harm. The time of the last click sits behind a shared pointer because
// copies of the step must share it; it starts at the clock's epoch, so the first click goes out at
// once. The option pointer is kept until the step runs and must live that long, as a literal does.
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

// A click notification straight to the page, also for a control scrolled
// out of the window.
bool Press(Workbench& wb, const wchar_t* name) {
  // False means that no control has this name. Whether the control is enabled is not checked, so
  // steps that depend on that wait for it first.
  DuiLib::CControlUI* c = wb.Find(name);
  if (!c) return false;
  wb.pm().SendNotify(c, DUI_MSGTYPE_CLICK, 0, 0, false);
  return true;
}

void Shot(Workbench& wb, const char* name) {
  EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, testing_support::ShotPath(WORKBENCH_SHOT_DIR, name)));
}

// The members are built in the order they are declared and destroyed in reverse: the root folder
// has to exist before the simulated module and the program folder that use its path, and it goes
// last. The workbench comes after the module it connects to. The constructor body runs once all
// members are built, before any step does.
struct PageRun {
  PageRun() { ::setenv(win32::msgbox::kJournalVariable, (root.path() / "boxes.txt").c_str(), 1); }
  // Only queues the step. The button's text turns to Disconnect once the connection is up, so
  // every later step can count on it.
  void Connect() { wb.Then("connected", [this] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s); }

  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;
};

// Collects the edits of the threshold area depth first, so their order is that of the layout: 16
// to a zone, zone z starting at (z - 1) * 16. Zone 2 starts at 16, zone 3 takes 32 to 47, and zone
// 5 ends at 79. A change to the layout's order shifts every index used in the tests.
std::vector<DuiLib::CControlUI*> ThresholdEdits(Workbench& wb) {
  std::vector<DuiLib::CControlUI*> out;
  std::function<void(DuiLib::CControlUI*)> walk = [&](DuiLib::CControlUI* c) {
    // An edit ends the descent, so nothing inside it is collected.
    if (c->GetInterface(DUI_CTR_EDIT)) return out.push_back(c);
    if (auto* box = static_cast<DuiLib::CContainerUI*>(c->GetInterface(DUI_CTR_CONTAINER)))
      for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
  };
  walk(wb.Find(L"1_7_Zone_Threshold_CO"));
  return out;
}

// Strategies and acts both count from 1, while the row's children count from 0.
DuiLib::CControlUI* Act(Workbench& wb, int strategy, int act) {
  auto* row = static_cast<DuiLib::CContainerUI*>(
      wb.Find((L"1_7_Strategy_" + std::to_wstring(strategy) + L"_ED_CO").c_str())->GetInterface(DUI_CTR_CONTAINER));
  return row->GetItemAt(act - 1);
}

TEST(ThermalPagesWorkbench, ThermalSettingsReadSetFailAndExport) {
  PageRun run;
  Workbench& wb = run.wb;
  run.Connect();
  GoTo(wb, "the thermal settings page", L"opt_ModuleInfo_Thermal", 107);
  // Edit 79 is the last threshold of zone 5. Waiting for it along with the other settings keeps
  // the checks below from running on a half-filled page.
  wb.Then("the module's settings", [&] {
    return wb.Text(L"1_7_System_Enable_CB") == L"ON" && wb.Text(L"1_7_Check_Interval_ED") == L"5000" &&
           wb.Text(L"1_7_Sensor_Zoning_Zone_5_ED") != L"" && ThresholdEdits(wb)[79]->GetText().str() == L"105000";
  }, 10s);
  wb.Do("every control", [&] {
    EXPECT_EQ(wb.Text(L"1_7_Trigger_Enable_CB"), L"ON");
    EXPECT_EQ(wb.Text(L"1_7_Zone_1_Shutdown_TEMP_Val_ED"), L"95000");
    EXPECT_EQ(Act(wb, 8, 8)->GetText().str(), L"4");
    EXPECT_EQ(wb.Text(L"1_7_Sensor_Zoning_Zone_1_ED"), L"1,2,3,4,5");
    const auto edits = ThresholdEdits(wb);
    EXPECT_EQ(edits[0]->GetText().str(), L"");  // zone 1: mask 0
    EXPECT_EQ(edits[16]->GetText().str(), L"65000");
    EXPECT_EQ(edits[17]->GetText().str(), L"70000");
    Shot(wb, "thermal_settings_page");
    // Strategy 4, zone 2's thresholds, zone 3's sensors and the interval.
    for (int a = 1; a <= 8; ++a) Act(wb, 4, a)->SetText(a == 1 ? L"8" : L"0");
    // Zone 2 starts at edit 16, so these four are its edits 0, 1, 4 and 5.
    edits[16]->SetText(L"40000");
    edits[17]->SetText(L"45000");
    edits[20]->SetText(L"50000");
    edits[21]->SetText(L"55000");
    wb.Find(L"1_7_Sensor_Zoning_Zone_3_ED")->SetText(L"9,10");
    wb.Find(L"1_7_Check_Interval_ED")->SetText(L"2000");
    EXPECT_TRUE(Press(wb, L"1_7_Set_Strategy_4_BT"));
    EXPECT_TRUE(Press(wb, L"1_7_Set_Threshold_Zone_2_BT"));
    EXPECT_TRUE(Press(wb, L"1_7_Set_Sensor_Zoning_Zone_3_BT"));
    EXPECT_TRUE(Press(wb, L"1_7_Set_Check_Interval_BT"));
  });
  wb.Then("the new values read back", [&] {
    const auto edits = ThresholdEdits(wb);
    return wb.Text(L"1_7_Check_Interval_ED") == L"2000" && wb.Text(L"1_7_Sensor_Zoning_Zone_3_ED") == L"9,10" &&
           Act(wb, 4, 1)->GetText().str() == L"8" && edits[20]->GetText().str() == L"50000";
  }, 10s);
  wb.Do("the module holds them", [&] {
    // The log shows what was really sent: strategy 4 followed by its eight acts, an 8 and seven
    // zeros.
    EXPECT_NE(run.sim.Order("log at").find("AT+GTTHMLSTRATEGY=4,8,0,0,0,0,0,0,0"), std::string::npos);
    // The fault has to be in place before the press, as the refresh sends the query that is meant
    // to fail.
    ASSERT_EQ(run.sim.Order("fail AT+GTZONERDTHD=3 error"), "ok");
    EXPECT_TRUE(Press(wb, L"1_7_Refresh_Threshold_Zone_3_BT"));
  });
  wb.Then("Set Error! for the failed query", [&] { return Journal().find("Set Error!") != std::string::npos; }, 10s);
  wb.Do("zone 3 stays empty; export", [&] {
    // Zone 3 is (3 - 1) * 16 = 32 up to 47. A failed query leaves these edits blank and does not
    // bring back the old values.
    const auto edits = ThresholdEdits(wb);
    for (int i = 32; i < 48; ++i) EXPECT_EQ(edits[i]->GetText().str(), L"") << i;
    for (int i = 32; i < 48; ++i) edits[i]->SetText(L"");
    EXPECT_TRUE(Press(wb, L"1_7_Export_XML_BT"));
  });
  wb.Then("the export", [&] { return Journal().find("Export succeed!") != std::string::npos; });
  wb.Do("the file", [&] {
    std::string xml;
    // The file's name is not known here, so it is found by its extension.
    for (const auto& e : std::filesystem::directory_iterator(run.programFolder / "Thermal"))
      if (e.path().extension() == ".xml") xml = ReadAll(e.path());
    EXPECT_NE(xml.find("Temperature_Check_Interval=\"2000\""), std::string::npos) << xml;
    // The number of sensors is derived from the list: "9,10" gives 2.
    EXPECT_NE(xml.find("Sensor_NUM=\"2\" Sensor_ID=\"9,10\""), std::string::npos) << xml;
    wb.Click(L"closebtn");
  });
  // The calls above only queue the steps, which run here in order. The lambdas may therefore refer
  // to the test's locals, as these outlive the run. The last step closes the window to end it, and
  // the time given is the limit for the whole run.
  wb.Run(60s);
}

TEST(ThermalPagesWorkbench, CustomizerReadsSetsAndExports) {
  PageRun run;
  Workbench& wb = run.wb;
  run.Connect();
  GoTo(wb, "the customizer page", L"opt_ModuleInfo_Customizer", 112);
  // Compares one bar's title and its number of bands that are on. The count is checked first, so
  // an entry is read only when the panel has it; until then the answer is false and a waiting step
  // tries again.
  auto panelHas = [&](int bar, const wchar_t* title, std::size_t bands) {
    auto* panel = static_cast<QV_SelectPanel*>(wb.Find(L"1_12_BAND_QV_SelectPanel")->GetInterface(L"QV_SelectPanel"));
    QV_SelectPanelData d;
    panel->GetData(d);
    return d.count > bar && d.entries[bar].title == title && static_cast<std::size_t>(d.entries[bar].onItems.GetSize()) == bands;
  };
  // The set button is part of the condition because the page turns it off while requests are under
  // way; once it is on again, the read is complete.
  wb.Then("the module's RAT mode and bands", [&] {
    return wb.Text(L"1_12_RAT_et") == L"NR-RAN/LTE" && panelHas(1, L"LTE", 2) && panelHas(2, L"NR-RAN", 2) &&
           wb.Find(L"1_12_Set_band_button")->IsEnabled();
  }, 10s);
  wb.Do("the panel", [&] {
    EXPECT_EQ(wb.Text(L"1_12_ACT1_et"), L"NR-RAN");
    EXPECT_EQ(wb.Text(L"1_12_ACT2_et"), L"LTE");
    // The mode is NR-RAN/LTE, so the UMTS bar is there but has no band on.
    EXPECT_TRUE(panelHas(0, L"UMTS", 0));
    EXPECT_TRUE(panelHas(3, L"HPUE", 4));  // all but N78, whose HPUE is disabled
    Shot(wb, "customizer_page");
    EXPECT_TRUE(Press(wb, L"1_12_Restore_button"));
  });
  // The factory set brings WCDMA back: UMTS goes from no band to five, and HPUE from four to five.
  wb.Then("the factory set read back", [&] {
    return wb.Find(L"1_12_Set_band_button")->IsEnabled() && wb.Text(L"1_12_RAT_et") == L"NR-RAN/LTE/WCDMA" &&
           panelHas(0, L"UMTS", 5) && panelHas(3, L"HPUE", 5);
  }, 15s);
  wb.Do("set fails without an answer", [&] {
    // Muted, the module gives no answer at all, not even an ERROR, so the page has to get out of
    // its wait by itself.
    ASSERT_EQ(run.sim.Order("fail at+gtact? mute"), "ok");
    EXPECT_TRUE(Press(wb, L"1_12_Set_band_button"));
  });
  // Without this step the next one could pass at once on buttons that had not been turned off yet.
  // It then allows 13 * 3000 + 5000 + 2000 = 46000 ms for them to return.
  wb.Then("the buttons are off", [&] { return !wb.Find(L"1_12_Set_band_button")->IsEnabled(); });
  // 12 requests, each of which may take the engine's time-out, and 5 s more.
  wb.Then("the buttons come back within the bound", [&] { return wb.Find(L"1_12_Set_band_button")->IsEnabled(); },
          std::chrono::milliseconds(13 * 3000 + 5000 + 2000));
  wb.Do("the queries", [&] {
    // Ends the mute, which would otherwise hold for every later query of this kind.
    ASSERT_EQ(run.sim.Order("fail at+gtact? off"), "ok");
    // The access-URL query is gated by the text in this control, so the test writes a version
    // straight into it. 29.21.10 passes and 29.9.00 below does not: the parts count as numbers,
    // since as text "21" would sort before "9".
    wb.Find(L"4_1_FW_RHED")->SetText(L"81600.0000.00.29.21.10");
    EXPECT_TRUE(Press(wb, L"1_12_Query_TASAR_3DB_OFFSET_STATUS_BT"));
    EXPECT_TRUE(Press(wb, L"1_12_Query_Current_Access_URL_BT"));
  });
  wb.Then("the answers", [&] {
    return wb.Text(L"1_12_TASAR_3DB_OFFSET_STATUS_ShOW_LB") == L"Enable" &&
           wb.Text(L"1_12_Current_Access_URL_ShOW_LB") == L"coaps://bootstrap.simnet.test:5684";
  }, 10s);
  wb.Do("export", [&] {
    // The same query is refused with a message box this time. The export does not depend on it and
    // is pressed in the same step.
    wb.Find(L"4_1_FW_RHED")->SetText(L"81600.0000.00.29.9.00");
    EXPECT_TRUE(Press(wb, L"1_12_Query_Current_Access_URL_BT"));
    EXPECT_TRUE(Press(wb, L"1_12_export_customizer_to_xml_BT"));
  });
  wb.Then("the gate and the export", [&] {
    return Journal().find("Query are not supported in the current FW version.") != std::string::npos &&
           Journal().find("Export succeed!") != std::string::npos;
  });
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  wb.Run(120s);
  // The module still runs after the window has closed, so its log can be read here. The command
  // carries the bands 1, 2, 4, 5 and 8, which fits the five UMTS bands in the panel.
  const std::string log = run.sim.Order("log at");
  EXPECT_NE(log.find("AT+GTACT=20,6,3,1,2,4,5,8,101"), std::string::npos);
}

// Picks the item whose text matches exactly. False means that it is not in the list, so a waiting
// step can call this until the list has been filled.
bool SelectText(Workbench& wb, const wchar_t* name, const wchar_t* text) {
  auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(name)->GetInterface(DUI_CTR_COMBO));
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemAt(i)->GetText().str() == std::wstring(text)) {
      combo->SelectItem(i);
      return true;
    }
  return false;
}

// Set RAT changes the module's mode and preferences, read back by the page;
// the access-URL query follows the module's firmware on both sides of the
// gate, as the strip reads the module's firmware.
TEST(ThermalPagesWorkbench, CustomizerSetRatAndTheFirmwareGate) {
  PageRun run;
  Workbench& wb = run.wb;
  // Lives outside the steps because one step stores the length and a later one uses it.
  std::size_t journal = 0;
  // Set before the connection is made, so that the strip's first reading already finds this
  // version.
  ASSERT_EQ(run.sim.Order("set firmware 81600.0000.00.29.21.10"), "ok");
  run.Connect();
  GoTo(wb, "the customizer page", L"opt_ModuleInfo_Customizer", 112);
  wb.Then("its first read", [&] {
    return wb.Find(L"1_12_Set_band_button")->IsEnabled() && wb.Text(L"1_12_ACT1_et") == L"NR-RAN";
  }, 10s);
  // The condition itself makes the choices. The preference is tried only once the RAT has been
  // found, and both are tried again until their lists hold the text.
  wb.Then("NR-RAN/LTE preferring LTE", [&] {
    return SelectText(wb, L"1_12_RATs_Select_CB", L"NR-RAN/LTE") && SelectText(wb, L"1_12_RAT_Prefer_1_CB", L"LTE");
  });
  wb.Do("Set RAT", [&] {
    // Leaves the second preference without a selection. The command expected below still names
    // both, 3 and then 6, and they read back as LTE and NR-RAN.
    if (auto* p2 = static_cast<DuiLib::CComboUI*>(wb.Find(L"1_12_RAT_Prefer_2_CB")->GetInterface(DUI_CTR_COMBO)))
      p2->SelectItem(-1);
    EXPECT_TRUE(Press(wb, L"1_12_Set_RAT_button"));
  });
  wb.Then("the module's new preference reads back", [&] {
    return wb.Text(L"1_12_ACT1_et") == L"LTE" && wb.Text(L"1_12_ACT2_et") == L"NR-RAN" &&
           wb.Find(L"1_12_Set_band_button")->IsEnabled();
  }, 15s);
  wb.Do("the command and the access URL on the newer firmware", [&] {
    // The tab in front ties the match to the start of a logged command.
    EXPECT_NE(run.sim.Order("log at").find("\tat+gtact=17,3,6"), std::string::npos) << run.sim.Order("log at");
    EXPECT_EQ(wb.Text(L"4_1_FW_RHED"), L"81600.0000.00.29.21.10");
    EXPECT_TRUE(Press(wb, L"1_12_Query_Current_Access_URL_BT"));
  });
  wb.Then("the URL", [&] {
    return wb.Text(L"1_12_Current_Access_URL_ShOW_LB") == L"coaps://bootstrap.simnet.test:5684";
  }, 10s);
  wb.Do("an older firmware", [&] { ASSERT_EQ(run.sim.Order("set firmware 81600.0000.00.29.9.00"), "ok"); });
  // The strip reads the module's identity again every 30 s.
  wb.Then("the strip shows it", [&] { return wb.Text(L"4_1_FW_RHED") == L"81600.0000.00.29.9.00"; }, 35s);
  wb.Do("query the URL", [&] {
    // Taken before the press, so that only boxes shown after this point count in the next step.
    journal = Journal().size();
    EXPECT_TRUE(Press(wb, L"1_12_Query_Current_Access_URL_BT"));
  });
  wb.Then("the gate refuses it", [&] {
    return Journal().substr(journal).find("Query are not supported in the current FW version.") != std::string::npos;
  });
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  wb.Run(120s);
}

TEST(ThermalPagesWorkbench, MonitorShowsRecordsAndThrottles) {
  PageRun run;
  Workbench& wb = run.wb;
  run.Connect();
  GoTo(wb, "the thermal monitor", L"opt_ModuleInfo_Thermal_2", 113);
  // Nothing is pressed here: the page has to fill in the values by itself within four seconds of
  // being entered.
  wb.Then("the live values", [&] {
    return !wb.Text(L"1_13_Temperature_S_23_LB").empty() && wb.Text(L"1_13_Current_Power1_LB") == L"21" &&
           wb.Text(L"1_13_Current_BandName2_LB") == L"N78" && wb.Text(L"1_13_Thermal_throttling_combo") == L"ON" &&
           wb.Text(L"1_13_Download_Rate_LB").find(L"/s") != std::wstring::npos;
  }, 4s);
  wb.Do("what is shown", [&] {
    EXPECT_EQ(wb.Text(L"1_13_Current_RAT1_LB"), L"LTE");
    EXPECT_EQ(wb.Text(L"1_13_Current_BandName1_LB"), L"B3");
    EXPECT_EQ(wb.Text(L"1_13_Current_RAT2_LB"), L"NR-RAN");
    EXPECT_EQ(wb.Text(L"1_13_CA_MIMO_LB"), L"2 x 1");
  });
  // Two line ends mean the header and at least one complete row.
  wb.Then("a row", [&] {
    for (const auto& e : std::filesystem::directory_iterator(run.programFolder / "Thermal"))
      if (e.path().extension() == ".csv") {
        const std::string text = ReadAll(e.path());
        if (std::count(text.begin(), text.end(), '\n') >= 2) return true;
      }
    return false;
  }, 8s);
  wb.Do("the picture and low thresholds", [&] {
    Shot(wb, "thermal_monitor_page");
    // 5000000 / 1048576 = 4.77, which the page rounds to the 4.8 MB/s awaited below. Sensor 1 is
    // set to 60 degrees, well above the thresholds that zone 1 gets later.
    ASSERT_EQ(run.sim.Order("traffic rate 5000000 100000"), "ok");
    ASSERT_EQ(run.sim.Order("sensor 1 60000"), "ok");
  });
  wb.Then("the download rate follows", [&] { return wb.Text(L"1_13_Download_Rate_LB").find(L"4.8 MB/s") == 0; }, 5s);
  GoTo(wb, "the thermal settings", L"opt_ModuleInfo_Thermal", 107);
  wb.Then("settings shown", [&] { return wb.Text(L"1_7_Check_Interval_ED") == L"5000"; }, 10s);
  // Zone 1 takes in sensor 1, so its 60000 lies above both 30000 and 40000. The interval goes from
  // 5000 to 1000, so that the module checks more often and the power drops within the wait below.
  wb.Do("low thresholds for zone 1", [&] {
    const auto edits = ThresholdEdits(wb);
    edits[0]->SetText(L"30000");
    edits[1]->SetText(L"40000");
    wb.Find(L"1_7_Check_Interval_ED")->SetText(L"1000");
    EXPECT_TRUE(Press(wb, L"1_7_Set_Threshold_Zone_1_BT"));
    EXPECT_TRUE(Press(wb, L"1_7_Set_Check_Interval_BT"));
  });
  GoTo(wb, "the monitor again", L"opt_ModuleInfo_Thermal_2", 113);
  // One throttle level takes 3 dB off: 21 - 3 = 18.
  wb.Then("the TX power drops", [&] { return wb.Text(L"1_13_Current_Power1_LB") == L"18"; }, 10s);
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  wb.Run(90s);
  // Both entries went into one file with one header.
  std::string csv;
  for (const auto& e : std::filesystem::directory_iterator(run.programFolder / "Thermal"))
    if (e.path().extension() == ".csv") csv = ReadAll(e.path());
  // Searching backwards from position 0 can match only at the start, so this checks that the file
  // begins with the header.
  EXPECT_EQ(csv.rfind("Time,Connect Band,Connect Band,Sensor1", 0), 0u) << csv.substr(0, 200);
  // The search starts behind the first character, so it would find a second header written when
  // the page was entered again.
  EXPECT_EQ(csv.find("Time,", 1), std::string::npos);
  EXPECT_NE(csv.find(",B3,N78,"), std::string::npos);
}

// A sensor label's temperature in degrees; NaN while it is blank.
double Degrees(Workbench& wb, const wchar_t* label) {
  const std::wstring text = wb.Text(label);
  // NaN makes every comparison false, so a step that waits for a temperature above or below a
  // limit goes on waiting while the label is blank.
  return text.empty() ? std::nan("") : std::wcstod(text.c_str(), nullptr);
}

// The time since a step first ran.
std::function<Clock::duration()> Since() {
  // The clock starts at the first call and not when the step is queued, which may be long before
  // it runs. The start time is shared, so copies of the function measure from the same moment.
  return [start = std::make_shared<std::optional<Clock::time_point>>()] {
    if (!*start) *start = Clock::now();
    return Clock::now() - **start;
  };
}

// Chooses the item and presses the set button in one go. While the list has no such item nothing
// is sent and the result is false, so the waiting step tries again without sending a wrong value.
bool PickThrottling(Workbench& wb, const wchar_t* text) {
  auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"1_13_Thermal_throttling_combo")->GetInterface(DUI_CTR_COMBO));
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemAt(i)->GetText().str() == std::wstring(text)) {
      combo->SelectItem(i);
      return Press(wb, L"1_13_set_Thermal_throttling_button");
    }
  return false;
}

// Traffic heats the module; with page 107's thresholds set low and the
// throttling on, the TX power drops and the temperatures settle lower than
// with the throttling off.
TEST(ThermalPagesWorkbench, TrafficHeatsAndThrottlingCools) {
  PageRun run;
  Workbench& wb = run.wb;
  auto start = std::make_shared<double>(0);
  auto unthrottled = std::make_shared<double>(0);
  run.Connect();
  // The simulated time is moved on by 600 seconds at once, so the test starts from a settled
  // temperature without waiting for it.
  wb.Do("no traffic, long enough to settle", [&] {
    ASSERT_EQ(run.sim.Order("traffic rate 0 0"), "ok");
    ASSERT_EQ(run.sim.Order("thermal advance 600"), "ok");
  });
  GoTo(wb, "the thermal monitor", L"opt_ModuleInfo_Thermal_2", 113);
  // Each try overwrites the start value, so the one kept was read at least 1.5 seconds into the
  // step.
  wb.Then("a first reading", [&, since = Since()] {
    *start = Degrees(wb, L"1_13_Temperature_S_2_LB");
    return since() > 1500ms && !std::isnan(*start);
  }, 10s);
  wb.Do("heavy traffic for five minutes", [&] {
    ASSERT_EQ(run.sim.Order("traffic rate 8000000 1000000"), "ok");
    ASSERT_EQ(run.sim.Order("thermal advance 300"), "ok");
  });
  // The margin of five degrees keeps small changes in the reading from passing as heating.
  wb.Then("the temperatures have risen", [&] { return Degrees(wb, L"1_13_Temperature_S_2_LB") > *start + 5.0; }, 10s);
  wb.Then("throttling off", [&] { return PickThrottling(wb, L"OFF"); });
  // The command has to reach the module before its time is moved on, or part of the 600 seconds
  // would still run with throttling.
  wb.Then("the module has it off", [&] { return run.sim.Order("log at").find("AT+GTTHERMAL=0") != std::string::npos; });
  wb.Do("settled without throttling", [&] {
    ASSERT_EQ(run.sim.Order("sensor 1 60000"), "ok");
    ASSERT_EQ(run.sim.Order("thermal advance 600"), "ok");
  });
  // A reading polled after the advance: the labels are a second old at most.
  wb.Then("the settled reading", [&, since = Since()] {
    *unthrottled = Degrees(wb, L"1_13_Temperature_S_2_LB");
    // Full power of 21 shows that no throttling is at work, so this reading can serve as the one
    // to compare with.
    return since() > 2500ms && !std::isnan(*unthrottled) && wb.Text(L"1_13_Current_Power1_LB") == L"21";
  }, 10s);
  GoTo(wb, "the thermal settings", L"opt_ModuleInfo_Thermal", 107);
  wb.Then("settings shown", [&] { return wb.Text(L"1_7_Check_Interval_ED") == L"5000"; }, 10s);
  wb.Do("low thresholds for zone 1", [&] {
    const auto edits = ThresholdEdits(wb);
    // Zone 1 covers sensor 1, whose 60000 is above both values, so throttling has a reason to
    // start once it is switched on.
    edits[0]->SetText(L"30000");
    edits[1]->SetText(L"40000");
    wb.Find(L"1_7_Check_Interval_ED")->SetText(L"1000");
    EXPECT_TRUE(Press(wb, L"1_7_Set_Threshold_Zone_1_BT"));
    EXPECT_TRUE(Press(wb, L"1_7_Set_Check_Interval_BT"));
  });
  wb.Then("the interval reads back", [&] { return wb.Text(L"1_7_Check_Interval_ED") == L"1000"; }, 10s);
  GoTo(wb, "the monitor again", L"opt_ModuleInfo_Thermal_2", 113);
  wb.Then("throttling on", [&] { return PickThrottling(wb, L"ON"); });
  // As before, the switch has to arrive first, so that the whole 600 seconds that follow run with
  // throttling.
  wb.Then("the module has it on", [&] { return run.sim.Order("log at").find("AT+GTTHERMAL=1") != std::string::npos; });
  wb.Do("settled with throttling", [&] { ASSERT_EQ(run.sim.Order("thermal advance 600"), "ok"); });
  wb.Then("the TX power drops and the module is cooler", [&] {
    const double t = Degrees(wb, L"1_13_Temperature_S_2_LB");
    const std::wstring power = wb.Text(L"1_13_Current_Power1_LB");  // 3 dB less per throttle level
    // A power of 18 or less means at least one level below 21. The empty text is ruled out first
    // because it would convert to 0 and pass. The temperature must lie more than 0.3 degrees below
    // the reading without throttling.
    return !power.empty() && std::wcstol(power.c_str(), nullptr, 10) <= 18 && !std::isnan(t) && t < *unthrottled - 0.3;
  }, 10s);
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  wb.Run(90s);
}

// The monitor polls each second while the user moves between the three
// pages, refreshes and sets on the settings page and sets bands on the
// customizer with its re-read (the run that the thread sanitizer watches).
TEST(ThermalPagesWorkbench, PollingWhileThePagesChange) {
  PageRun run;
  Workbench& wb = run.wb;
  run.Connect();
  // The second round enters each page again after the others have been used, with the monitor's
  // polls having run in between.
  for (int round = 0; round < 2; ++round) {
    // Used for the step names only. It is gone when the loop body ends, while the steps run much
    // later, so no lambda here may refer to it.
    const std::string r = std::to_string(round);
    GoTo(wb, "the monitor " + r, L"opt_ModuleInfo_Thermal_2", 113);
    wb.Then("polled " + r, [&] { return !wb.Text(L"1_13_Temperature_S_1_LB").empty(); }, 5s);
    GoTo(wb, "the settings " + r, L"opt_ModuleInfo_Thermal", 107);
    wb.Then("read " + r, [&] { return !wb.Text(L"1_7_Check_Interval_ED").empty(); }, 10s);
    // Both presses go out in one step, so the refresh is asked for without waiting for the set to
    // be answered.
    wb.Do("set and refresh " + r, [&] {
      wb.Find(L"1_7_Check_Interval_ED")->SetText(L"3000");
      EXPECT_TRUE(Press(wb, L"1_7_Set_Check_Interval_BT"));
      EXPECT_TRUE(Press(wb, L"1_7_Refresh_Strategy_Val_BT"));
    });
    GoTo(wb, "the customizer " + r, L"opt_ModuleInfo_Customizer", 112);
    wb.Then("its bands " + r, [&] { return wb.Find(L"1_12_Set_band_button")->IsEnabled() && !wb.Text(L"1_12_RAT_et").empty(); },
            10s);
    wb.Do("set band " + r, [&] { EXPECT_TRUE(Press(wb, L"1_12_Set_band_button")); });
    wb.Then("re-read " + r, [&] { return wb.Find(L"1_12_Set_band_button")->IsEnabled(); }, 10s);
  }
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  wb.Run(90s);
}

// PageRun is not used here because it builds the workbench together with the module. The adapter
// has to be dropped in between, so that the workbench never finds it.
TEST(ThermalPagesWorkbench, NoAdapterRowMeansNoDevice) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  ASSERT_EQ(sim.Order("drop pcie"), "ok");
  MakeProgramFolder(root.path());
  Workbench wb;
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  GoTo(wb, "the thermal monitor", L"opt_ModuleInfo_Thermal_2", 113);
  // The module is connected and only its adapter row is gone, so both rate labels show the text
  // instead of a rate.
  wb.Then("No Device", [&] {
    return wb.Text(L"1_13_Download_Rate_LB") == L"No Device" && wb.Text(L"1_13_Upload_Rate_LB") == L"No Device";
  }, 4s);
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  wb.Run(30s);
}

}  // namespace
