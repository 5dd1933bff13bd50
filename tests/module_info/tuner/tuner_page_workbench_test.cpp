// The antenna tuner page in the real workbench against the simulated module:
// entering shows the six statuses, a typed set is confirmed by its query
// unless the module refuses it, the power box and Clear power reach the
// module, export writes the statuses each on one line, and import with
// AllSet writes a settings file's Set keys to the module. The page after its
// refresh is kept as tuner_page.png in the build folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "../../app/workbench_harness.h"
#include "app/ToolConfigFile.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/host.h"

namespace {

using namespace workbench_test;

// Runs one long scripted session of the application against a simulated module. Steps are handed
// to the workbench in order: Then steps wait for a condition or a click to succeed, Do steps check
// or prepare something in between, and Run at the end drives them under one time limit. The same
// labels, edits and simulator serve the whole script, so a step relies on what earlier ones left:
// the refused set must find profile 3 already shown, and AllSet needs the refusal lifted.
COrvessaApp theApp;

// Compares whole commands, so a query such as AT+GTANTPROFILE? is not counted together with a set
// that begins the same way.
int CountCommands(const std::vector<std::string>& commands, const std::string& text) {
  int n = 0;
  for (const auto& c : commands) n += c == text;
  return n;
}

// Locals are destroyed in reverse order, so the workbench goes first, then the simulator whose
// port lies under the root folder, and the root last.
TEST(TunerPageWorkbench, StatusesSetsPowerAndExport) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  const std::filesystem::path programFolder = MakeProgramFolder(root.path());
  Workbench wb;
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  // The step is tried repeatedly, so clicks are held at least 300 ms apart. The time sits behind a
  // shared pointer because a lambda that is not mutable cannot change its own captures; its zero
  // start lets the first try click at once.
  wb.Then("the tuner page", [&, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == 106) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(L"opt_ModuleInfo_Tunable");
    }
    return false;
  });
  wb.Then("the six statuses", [&] {
    return wb.Text(L"1_6_controlModeShow_Lable").find(L"+GTANTCTRLMODE: 0") != std::wstring::npos &&
           wb.Text(L"1_6_MIPIcfgShow_Lable").find(L"+GTANTMIPICFG: 1,0x1C") != std::wstring::npos;
  }, 10s);
  wb.Do("all six", [&] {
    EXPECT_NE(wb.Text(L"1_6_TuneModeShow_Lable").find(L"+GTANTTUNEMODE: 1"), std::wstring::npos);
    EXPECT_NE(wb.Text(L"1_6_profileShow_Lable").find(L"+GTANTPROFILE: 0"), std::wstring::npos);
    EXPECT_NE(wb.Text(L"1_6_GPOShow_Lable").find(L"+GTANTGPOCFG: 0,0,0,0"), std::wstring::npos);
    EXPECT_NE(wb.Text(L"1_6_tunerCfgShow_Lable").find(L"+GTANTTUNERCFG: 2,1,1"), std::wstring::npos);
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "tuner_page");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
    wb.Find(L"1_6_profileSet_edit")->SetText(L"AT+GTANTPROFILE=3");
  });
  wb.Then("Set profile", [&] { return wb.Click(L"1_6_profileSet_button"); });
  wb.Then("shows 3", [&] { return wb.Text(L"1_6_profileShow_Lable").find(L"+GTANTPROFILE: 3") != std::wstring::npos; }, 10s);
  wb.Do("a refused set", [&] {
    // The pattern matches sets of the profile but not its query, and it must be in force before
    // the click below.
    sim.Order("fail AT+GTANTPROFILE=* error");
    wb.Find(L"1_6_profileSet_edit")->SetText(L"AT+GTANTPROFILE=5");
  });
  wb.Then("Set profile again", [&] { return wb.Click(L"1_6_profileSet_button"); });
  wb.Then("the power box, twice, and Clear power", [&] {
    return wb.Click(L"1_6_AntennaTuningPower_button") && wb.Click(L"1_6_AntennaTuningPower_button") &&
           wb.Click(L"1_6_ClearPower_button");
  });
  // The bare AT+ belongs to the last of the three clicks, so its arrival means the two power
  // commands are in the log as well.
  wb.Then("reach the module", [&] {
    const auto log = testing_support::SimLog(sim);
    return CountCommands(log, "AT+") == 1;
  }, 10s);
  wb.Do("in order, and the refused set is not queried again", [&] {
    const auto log = testing_support::SimLog(sim);
    EXPECT_EQ(CountCommands(log, "AT+GTANTTUNINGEN=1"), 1);
    EXPECT_EQ(CountCommands(log, "AT+GTANTTUNINGEN=0"), 1);
    EXPECT_EQ(CountCommands(log, "AT+GTANTPROFILE?"), 2);  // the entry and the first set
    EXPECT_NE(wb.Text(L"1_6_profileShow_Lable").find(L"+GTANTPROFILE: 3"), std::wstring::npos);
  });
  wb.Then("Export", [&] { return wb.Click(L"1_6_Export_button"); });
  wb.Do("six one-line statuses", [&] {
    std::ifstream in(win32::host::ToNative(std::wstring_view(CToolConfigFile::GetInstance()->m_strExportPath.str())));
    int statuses = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find("Status=") == std::string::npos) continue;
      ++statuses;
      // A reply whose OK stayed on a line of its own would fail here, since the text is read line
      // by line.
      EXPECT_NE(line.find(" OK"), std::string::npos) << line;
    }
    // Without this count a missing or empty export would pass, as the loop would check nothing.
    EXPECT_EQ(statuses, 6);
  });
  // Import fills the six edits from the Set keys; AllSet sends them in table
  // order and each accepted set is queried again.
  wb.Do("a settings file with Set keys", [&] {
    sim.Order("fail AT+GTANTPROFILE=* off");
    const std::filesystem::path file =
        win32::host::ToNative(std::wstring_view(CToolConfigFile::GetInstance()->m_strImportPath.str()));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::trunc);
    // The values contain an equals sign themselves, so a key ends at the first one: ControlModeSet
    // gives AT+GTANTCTRLMODE=2. They differ from what the page showed before, so old text cannot
    // satisfy the later checks.
    out << "[Tunable]\r\nControlModeSet=AT+GTANTCTRLMODE=2\r\nTuneModeSet=AT+GTANTTUNEMODE=3\r\n"
           "ProfileSet=AT+GTANTPROFILE=7\r\nGPOSet=AT+GTANTGPOCFG=1,0,1,0\r\n"
           "TunerCfgSet=AT+GTANTTUNERCFG=3,2,1\r\nMIPICfgSet=AT+GTANTMIPICFG=2,0x1D\r\n";
  });
  wb.Then("Import", [&] { return wb.Click(L"1_6_Import_button"); });
  wb.Do("fills the edits", [&] {
    EXPECT_EQ(wb.Text(L"1_6_controlModeSet_edit"), L"AT+GTANTCTRLMODE=2");
    EXPECT_EQ(wb.Text(L"1_6_MIPIcfgSet_edit"), L"AT+GTANTMIPICFG=2,0x1D");
  });
  wb.Then("AllSet", [&] { return wb.Click(L"1_6_AllSet_button"); });
  wb.Then("every status reads back", [&] {
    return wb.Text(L"1_6_MIPIcfgShow_Lable").find(L"+GTANTMIPICFG: 2,0x1D") != std::wstring::npos &&
           wb.Text(L"1_6_controlModeShow_Lable").find(L"+GTANTCTRLMODE: 2") != std::wstring::npos;
  }, 10s);
  wb.Do("the module holds them", [&] {
    EXPECT_NE(sim.Order("show rf").find("\ttuner ctrlmode 2 tunemode 3 profile 7 gpo 1,0,1,0 tunercfg 3,2,1 "
                                        "mipicfg 2,0x1D"),
              std::string::npos)
        << sim.Order("show rf");
    EXPECT_NE(wb.Text(L"1_6_GPOShow_Lable").find(L"+GTANTGPOCFG: 1,0,1,0"), std::wstring::npos);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  // The steps capture locals by reference, so they have to run before the function returns.
  wb.Run(60s);
}

}  // namespace
