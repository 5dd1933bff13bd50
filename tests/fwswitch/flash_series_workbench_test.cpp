// A cancel and a carrier-mode switch in the running workbench, through the
// real download tool into the simulated module. A cancel during a slowed
// flash clears the run flag at once, lets the flash in hand run on to 100 %
// and count, and tells of its end once the tool has ended. A switch to
// Manual on a locked module sends the unlock first and then flashes the
// package of the manual carrier. The page is kept mid-flash and after the
// series as fwswitch_midflash.png and fwswitch_series.png in the build folder.
#include <filesystem>
#include <fstream>

#include "../app/workbench_harness.h"
#include "fwswitch_page_steps.h"
#include "controls/QV_Collocation_List.h"
#include "flash/SamplePackage.h"
#include "fwswitch/CFwSwitchMain.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"

namespace {

using namespace workbench_test;
using namespace fwswitch_test;
namespace fs = std::filesystem;

COrvessaApp theApp;

// The percentage the progress bar shows; -1 when it shows none.
int BarValue(Workbench& wb) {
  const std::wstring text = wb.Text(L"3_1_Cur_Update_progress");
  if (text.empty() || text.back() != L'%') return -1;
  return std::stoi(text);
}

TEST(FwSwitchSeries, ACancelLetsTheFlashInHandFinishAndASwitchUnlocksThenFlashesTheManualCarrier) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  const fs::path program = MakeProgramFolder(root.path());
  for (const char* name : {"Tarnwick.exe", "Ebrolan.dll", "Quillarde.dll", "EbrolanConfig.ini"})
    fs::copy_file(fs::path(FLASH_TOOL_DIR) / name, program / name);
  ASSERT_TRUE(flash::WritePackage((root.path() / "D" / "pkg").string(), flash::SampleCarriers()));
  ASSERT_EQ(sim.Order("carrier lock 1 20002"), "ok");
  ASSERT_EQ(sim.Order("carrier manual 20004"), "ok");
  // About nine seconds for the 2.25 MiB of a package.
  ASSERT_EQ(sim.Order("flash rate 256"), "ok");
  win32::dialogs::SetScriptedAnswers({L"D:\\pkg"});
  Workbench wb;

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Then("the firmware switch tab", [&] { return wb.Click(L"opt_FwSwitch"); });
  wb.Then("locked is the current mode", [&] { return CFwSwitchMain::GetInstance()->CurrentMode() == 101; }, 10s);
  wb.Then("open", [&] { return wb.Click(L"3_1_Open_File_button"); });
  wb.Then("pick the locked carrier's row", [&] { return ClickCell(wb, L"3_1_Choice_List", 1, 0); });
  wb.Then("update", [&] { return wb.Click(L"3_1_Update_button"); });
  wb.Then("the bar about a third of the way", [&] { return BarValue(wb) >= 30 && BarValue(wb) < 60; }, 20s);
  wb.Do("kept mid-flash, then cancel", [&] {
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd,
                                         testing_support::ShotPath(WORKBENCH_SHOT_DIR, "fwswitch_midflash")));
    EXPECT_FALSE(Enabled(wb, L"opt_ModuleInfo"));
    EXPECT_TRUE(wb.Click(L"3_1_Cancel_Update_button"));
  });
  wb.Then("the run flag cleared at once", [&] {
    int run = 1;
    CStringW result;
    CFwSwitchMain::GetInstance()->Service().GetUpdateState(run, result);
    return run == 0;
  }, 3s);
  wb.Do("the tool still runs", [&] {
    EXPECT_FALSE(CFwSwitchMain::GetInstance()->Service().WorkerEnded());
    EXPECT_FALSE(Has(wb.Text(L"3_1_State_ShoW_edit"), L"Cancel Remaining Update succeed!"));
  });
  wb.Then("the flash in hand counted", [&] { return wb.Text(L"3_1_Cur_Times_label") == L"1 times"; }, 40s);
  wb.Then("the cancel told once the tool ended",
          [&] { return Has(wb.Text(L"3_1_State_ShoW_edit"), L"Cancel Remaining Update succeed!"); }, 10s);
  wb.Then("its box", [&] { return Journal().find("\tCancel!\t") != std::string::npos; });
  wb.Then("the series over", [&] { return Enabled(wb, L"3_1_Update_button") && Enabled(wb, L"opt_ModuleInfo"); });
  wb.Do("kept after the series", [&] {
    EXPECT_EQ(BarValue(wb), 100);
    EXPECT_EQ(sim.Order("carrier"), "ok lock=1,20002 manual=20004 auto=1 factory=20002");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd,
                                         testing_support::ShotPath(WORKBENCH_SHOT_DIR, "fwswitch_series")));
    EXPECT_EQ(sim.Order("flash rate off"), "ok");
  });
  // The module rebooted with the flash; the user picks its AT port again.
  wb.Then("the transport lost with the reboot", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 20s);
  wb.Then("the port listed again", [&] {
    wb.Click(L"0_1_Refresh_BT");
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
    if (combo->GetText().str() == L"KT590 AT Port (COM7)") return wb.Click(L"0_1_Connect_BT");
    for (int i = 0; i < combo->GetCount(); ++i)
      if (combo->GetItemAt(i)->GetText().str() == L"KT590 AT Port (COM7)") return combo->SelectItem(i);
    return false;
  }, 20s);
  wb.Then("connected again", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 20s);
  wb.Then("the modes read again", [&] {
    return CFwSwitchMain::GetInstance()->CurrentMode() == 101 &&
           CFwSwitchMain::GetInstance()->CarrierMode(104).carrierId == CStringW(L"20002");
  }, 10s);
  wb.Do("manual", [&] {
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"3_1_Choice_Type_cbx")->GetInterface(DUI_CTR_COMBO));
    combo->SelectItem(1);
  });
  wb.Then("switch", [&] { return Enabled(wb, L"3_1_Switch_Mode_button") && wb.Click(L"3_1_Switch_Mode_button"); });
  wb.Then("the switch's flash done", [&] {
    return sim.Order("carrier") == "ok lock=0,65535 manual=20004 auto=1 factory=20004";
  }, 40s);
  wb.Then("the buttons and tabs back", [&] {
    return Enabled(wb, L"3_1_Update_button") && Enabled(wb, L"opt_ModuleInfo");
  }, 10s);
  wb.Do("the unlock before the manual carrier's package", [&] {
    std::vector<std::string> sets;
    for (const auto& c : testing_support::SimLog(sim))
      if (c.find("CAR=") != std::string::npos) sets.push_back(c);
    EXPECT_EQ(sets, (std::vector<std::string>{"AT+GTLOCKCAR=0,65535"}));
    const auto images = testing_support::SimLog(sim, "flash");
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[2], "fw size=2097152 received=2097152 verified version=89590.1000.02.00.31.00");
    EXPECT_EQ(images[3], "custpack size=262144 received=262144 verified version=01.00.0004 carrier=20004");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(180s);
}

// Over MBIM: the workbench, the download tool and the module share the MBIM
// device through the host's Mobile Broadband service. The tool asks for
// download mode while the workbench holds the device; after the flash the
// user connects again and the page shows the new firmware.
TEST(FwSwitchSeries, AFlashWhileTheWorkbenchIsConnectedOverMbim) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.hostRoot = root.path();
  sim::SimProcess sim(options);
  const fs::path program = MakeProgramFolder(root.path());
  for (const char* name : {"Tarnwick.exe", "Ebrolan.dll", "Quillarde.dll", "EbrolanConfig.ini"})
    fs::copy_file(fs::path(FLASH_TOOL_DIR) / name, program / name);
  ASSERT_TRUE(flash::WritePackage((root.path() / "D" / "pkg").string(), flash::SampleCarriers()));
  win32::dialogs::SetScriptedAnswers({L"D:\\pkg"});
  Workbench wb;

  wb.Then("connected over MBIM", [&] { return wb.Text(L"0_1_CurConnect_RHED") == L"MBIM"; }, 10s);
  wb.Then("the firmware switch tab", [&] { return wb.Click(L"opt_FwSwitch"); });
  wb.Then("a current mode", [&] { return CFwSwitchMain::GetInstance()->CurrentMode() == 103; }, 10s);
  wb.Do("the modes came over MBIM", [&] { EXPECT_EQ(sim.Order("log at"), "ok"); });
  wb.Then("open", [&] { return wb.Click(L"3_1_Open_File_button"); });
  wb.Then("pick a row", [&] { return ClickCell(wb, L"3_1_Choice_List", 3, 0); });
  wb.Then("update", [&] { return wb.Click(L"3_1_Update_button"); });
  wb.Then("one flash succeeded", [&] { return wb.Text(L"3_1_Cur_Times_label") == L"1 times"; }, 40s);
  wb.Do("both images taken", [&] {
    EXPECT_EQ(testing_support::SimLog(sim, "flash").size(), 2u);
    EXPECT_EQ(sim.Order("carrier"), "ok lock=0,65535 manual=65535 auto=1 factory=20004");
    EXPECT_TRUE(fs::exists(root.path() / "mbn" / "service.sock"));  // the shared service holds the device
  });
  wb.Then("the series over", [&] { return Enabled(wb, L"3_1_Update_button") && Enabled(wb, L"opt_ModuleInfo"); });
  // The module left the bus with the flash; the user connects again, once
  // every two seconds until the module is back.
  std::chrono::steady_clock::time_point lastTry{};
  wb.Then("connect again", [&] {
    if (wb.Text(L"0_1_Connect_BT") == L"Disconnect") return wb.Text(L"0_1_CurConnect_RHED") == L"MBIM";
    if (std::chrono::steady_clock::now() - lastTry < 2s) return false;
    lastTry = std::chrono::steady_clock::now();
    wb.Click(L"0_1_Refresh_BT");
    wb.Click(L"0_1_Connect_BT");
    return false;
  }, 30s);
  wb.Then("the new firmware shown",
          [&] { return wb.Text(L"3_1_Cur_ShowFirmVersion_label") == L"89590.1000.02.00.31.00"; }, 20s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
}

}  // namespace
