// The end of a flash in the running workbench, with a download tool of the
// test's own: a 100 left from an earlier flash does not count, a tool that
// ends without 100 ends its one-time flash as a failed start (its result in
// the state log and a box, the buttons and tabs back), and a cancel returns
// at once, telling of its end only when the tool has ended.
#include <filesystem>
#include <fstream>

#include "../app/workbench_harness.h"
#include "fwswitch_page_steps.h"
#include "controls/QV_Collocation_List.h"
#include "flash/SamplePackage.h"
#include "fwswitch/CFwSwitchMain.h"
#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "win32/errors.h"
#include "win32/message_box.h"
#include "win32/registry.h"
#include "win32/shell_dialogs.h"

namespace {

using namespace workbench_test;
using namespace fwswitch_test;
namespace fs = std::filesystem;

COrvessaApp theApp;

void SetProgress(DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CFwSwitchServiceFunction::kProgressKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"Flash_Progress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

TEST(FwSwitchFlowMends, AStale100DoesNotCountAndAToolThatEndsWithoutItEndsTheFlash) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  const fs::path program = MakeProgramFolder(root.path());
  for (const char* name : {"Ebrolan.dll", "Quillarde.dll", "EbrolanConfig.ini"}) std::ofstream(program / name) << "x";
  const fs::path gate = root.path() / "gate";
  // The tool waits for the test's word, then fails without a 100.
  std::ofstream(program / "Tarnwick.exe") << "#!/bin/sh\nwhile [ ! -e '" << gate.string() << "' ]; do sleep 0.05; done\nexit 1\n";
  fs::permissions(program / "Tarnwick.exe", fs::perms::owner_all);
  ASSERT_TRUE(flash::WritePackage((root.path() / "D" / "pkg").string(), flash::SampleCarriers()));
  win32::dialogs::SetScriptedAnswers({L"D:\\pkg"});
  SetProgress(100);  // left from an earlier flash
  Workbench wb;
  std::chrono::steady_clock::time_point cancelled;

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Then("the firmware switch tab", [&] { return wb.Click(L"opt_FwSwitch"); });
  wb.Then("a current mode", [&] { return CFwSwitchMain::GetInstance()->CurrentMode() == 103; }, 10s);
  wb.Then("open", [&] { return wb.Click(L"3_1_Open_File_button"); });
  wb.Then("pick a row", [&] { return ClickCell(wb, L"3_1_Choice_List", 2, 0); });
  wb.Then("update", [&] { return wb.Click(L"3_1_Update_button"); });
  wb.Then("the stale value shown", [&] { return wb.Text(L"3_1_Cur_Update_progress") == L"100%"; }, 5s);
  wb.Then("three ticks later", [&] {
    static auto start = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - start > 3s;
  }, 5s);
  wb.Do("it has not counted", [&] {
    EXPECT_EQ(wb.Text(L"3_1_Cur_Times_label"), L"0 times");
    EXPECT_FALSE(Enabled(wb, L"3_1_Update_button"));
    EXPECT_FALSE(Enabled(wb, L"opt_ModuleInfo"));
    std::ofstream(gate) << "go";
  });
  wb.Then("the flash ends as failed", [&] {
    return Has(wb.Text(L"3_1_State_ShoW_edit"),
               L"UpdateOneTime, Update[D:\\pkg\\nvm_20003.fwx] failed! -- [Flash complete, Result = 1]");
  }, 10s);
  wb.Then("the buttons and tabs back", [&] {
    return Enabled(wb, L"3_1_Update_button") && Enabled(wb, L"3_1_Switch_Mode_button") && Enabled(wb, L"opt_ModuleInfo");
  });
  wb.Do("the box and the count", [&] {
    EXPECT_NE(Journal().find("Flash complete, Result = 1"), std::string::npos) << Journal();
    EXPECT_EQ(wb.Text(L"3_1_Cur_Times_label"), L"0 times");
    fs::remove(gate);
  });
  // A cancel while the tool runs.
  wb.Then("update again", [&] { return wb.Click(L"3_1_Update_button"); });
  wb.Then("it runs", [&] { return !Enabled(wb, L"3_1_Update_button"); });
  wb.Then("cancel", [&] {
    cancelled = std::chrono::steady_clock::now();
    return wb.Click(L"3_1_Cancel_Update_button");
  });
  wb.Then("the window goes on while the tool runs", [&] {
    return std::chrono::steady_clock::now() - cancelled > 1s;
  });
  wb.Do("no word of the cancel yet", [&] {
    EXPECT_FALSE(Has(wb.Text(L"3_1_State_ShoW_edit"), L"Cancel Remaining Update succeed!"));
    int run = 1;
    CStringW result;
    CFwSwitchMain::GetInstance()->Service().GetUpdateState(run, result);
    EXPECT_EQ(run, 0);
    std::ofstream(gate) << "go";
  });
  wb.Then("the cancel told once the tool ended",
          [&] { return Has(wb.Text(L"3_1_State_ShoW_edit"), L"Cancel Remaining Update succeed!"); }, 10s);
  wb.Then("the box", [&] { return Journal().find("\tCancel!\t") != std::string::npos; });
  // The switch to the factory-default mode: the cancels go out, and after
  // its pause, with the window free, it flashes what matches the factory
  // carrier: nothing here, so the tool fails.
  wb.Then("the series over", [&] { return Enabled(wb, L"3_1_Update_button"); }, 10s);
  wb.Do("factory default", [&] {
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"3_1_Choice_Type_cbx")->GetInterface(DUI_CTR_COMBO));
    combo->SelectItem(3);
  });
  wb.Then("switch", [&] { return Enabled(wb, L"3_1_Switch_Mode_button") && wb.Click(L"3_1_Switch_Mode_button"); });
  wb.Do("disabled from the click on", [&] {
    EXPECT_FALSE(Enabled(wb, L"3_1_Update_button"));
    EXPECT_FALSE(Enabled(wb, L"3_1_Switch_Mode_button"));
  });
  wb.Then("the switch's flash failed",
          [&] { return Has(wb.Text(L"3_1_State_ShoW_edit"), L"Update failed! -- [Flash complete, Result = 1]"); }, 15s);
  wb.Do("the cancels went first", [&] {
    const auto commands = testing_support::SimLog(sim);
    std::vector<std::string> sets;
    for (const auto& c : commands)
      if (c.find('=') != std::string::npos && c.rfind("AT+GT", 0) == 0 && c.find("CAR=") != std::string::npos)
        sets.push_back(c);
    EXPECT_EQ(sets, (std::vector<std::string>{"AT+GTLOCKCAR=0,65535", "AT+GTMSELCAR=65535", "AT+GTASELCAR=0"}));
    EXPECT_TRUE(Enabled(wb, L"3_1_Update_button"));
  });
  // The whole list with a tool that fails every time: each package's flash
  // ends without 100 and the list goes on with the next, to its end.
  wb.Do("the whole list", [&] {
    static_cast<DuiLib::COptionUI*>(wb.Find(L"3_1_UpdateAll_option")->GetInterface(DUI_CTR_OPTION))->Selected(true);
  });
  wb.Then("update the list", [&] { return wb.Click(L"3_1_Update_button"); });
  wb.Then("the list ended", [&] {
    return Has(wb.Text(L"3_1_State_ShoW_edit"), L"Update All List finished!.total num:4, succeed num:0");
  }, 30s);
  wb.Do("every package tried", [&] {
    const std::wstring log = wb.Text(L"3_1_State_ShoW_edit");
    for (const wchar_t* id : {L"20001", L"20002", L"20003", L"20004"})
      EXPECT_TRUE(Has(log, (std::wstring(L"UpdateAllList, Update[D:\\pkg\\nvm_") + id +
                            L".fwx] failed! -- [Flash complete, Result = 1]").c_str()))
          << id;
    EXPECT_TRUE(Enabled(wb, L"3_1_Open_File_button"));
    EXPECT_TRUE(Enabled(wb, L"opt_ModuleInfo"));
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
}

}  // namespace
