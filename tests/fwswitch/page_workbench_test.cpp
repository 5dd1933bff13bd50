// The firmware switch page in the running workbench against the simulated
// module and the real download tool: entering the page reads the carrier
// modes into their list, a chosen folder lists its packages, and a one-time
// flash of a picked row locks the other tabs, runs the progress to 100 %,
// counts one success, unlocks the tabs and shows the firmware the module
// came back with. The page is kept as fwswitch_page.png in the build folder.
#include <filesystem>
#include <fstream>

#include "../app/workbench_harness.h"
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
namespace fs = std::filesystem;

COrvessaApp theApp;

// The texts of the list's shown rows.
std::vector<std::vector<std::wstring>> Rows(Workbench& wb, const wchar_t* name) {
  std::vector<std::vector<std::wstring>> rows;
  auto* list = static_cast<QV_Collocation_List*>(wb.Find(name)->GetInterface(L"QV_Collocation_List"));
  for (int i = 0; list && i < QV_Collocation_List::kRows; ++i) {
    if (!list->GetHolder(i)->IsVisible()) break;
    std::vector<std::wstring> row;
    for (int k = 0; k < 3; ++k) row.push_back(list->GetItem(i)->GetCell(k)->GetText().str());
    rows.push_back(row);
  }
  return rows;
}

bool ClickCell(Workbench& wb, const wchar_t* list, int row, int cell) {
  wb.pm().UpdateLayout();
  auto* l = static_cast<QV_Collocation_List*>(wb.Find(list)->GetInterface(L"QV_Collocation_List"));
  const RECT r = l->GetItem(row)->GetCell(cell)->GetPos();
  if (r.right <= r.left || r.bottom <= r.top) return false;
  return win32::display::InjectMouse(wb.dialog().m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                     win32::display::MouseAction::LeftClick);
}

bool Enabled(Workbench& wb, const wchar_t* name) { return wb.Find(name)->IsEnabled(); }

TEST(FwSwitchPage, ReadsCarrierModesListsPackagesAndFlashesAPickedRow) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  const fs::path program = MakeProgramFolder(root.path());
  for (const char* name : {"Tarnwick.exe", "Ebrolan.dll", "Quillarde.dll", "EbrolanConfig.ini"})
    fs::copy_file(fs::path(FLASH_TOOL_DIR) / name, program / name);
  ASSERT_TRUE(flash::WritePackage((root.path() / "D" / "pkg").string(), flash::SampleCarriers()));
  win32::dialogs::SetScriptedAnswers({L"D:\\pkg"});
  Workbench wb;

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Then("the firmware switch tab", [&] { return wb.Click(L"opt_FwSwitch"); });
  wb.Then("the carrier modes listed", [&] { return Rows(wb, L"3_1_CarrierMode_List").size() == 5; }, 10s);
  wb.Do("the modes", [&] {
    using R = std::vector<std::wstring>;
    EXPECT_EQ(Rows(wb, L"3_1_CarrierMode_List"),
              (std::vector<R>{{L"Locked", L"disable", L"65535"},
                              {L"Manual", L"disable", L"65535"},
                              {L"Auto", L"enable", L"--"},
                              {L"Factory", L"enable", L"10001"},
                              {L"Current Mode", L"Auto", L"--"}}));
    EXPECT_EQ(CFwSwitchMain::GetInstance()->CurrentMode(), 103);
    EXPECT_TRUE(wb.Click(L"3_1_Open_File_button"));
  });
  wb.Then("the packages listed", [&] { return Rows(wb, L"3_1_Choice_List").size() == 4; });
  wb.Do("pick the third", [&] {
    EXPECT_EQ(Rows(wb, L"3_1_Choice_List")[2],
              (std::vector<std::wstring>{L"20003", L"kt590_fw_b.fwx", L"nvm_20003.fwx"}));
    EXPECT_NE(wb.Text(L"3_1_Open_File_edit").find(L"pkg"), std::wstring::npos);
    EXPECT_TRUE(ClickCell(wb, L"3_1_Choice_List", 2, 0));
  });
  wb.Then("update", [&] { return wb.Click(L"3_1_Update_button"); });
  wb.Then("the other tabs locked while it runs", [&] {
    return !Enabled(wb, L"opt_ModuleInfo") && !Enabled(wb, L"opt_GNSS") && !Enabled(wb, L"3_1_Update_button");
  });
  wb.Then("one flash succeeded", [&] { return wb.Text(L"3_1_Cur_Times_label") == L"1 times"; }, 40s);
  wb.Do("the end of the series", [&] {
    EXPECT_EQ(wb.Text(L"3_1_Cur_Update_progress"), L"100%");
    EXPECT_TRUE(Enabled(wb, L"3_1_Update_button"));
    EXPECT_TRUE(Enabled(wb, L"3_1_Switch_Mode_button"));
  });
  wb.Then("the tabs unlocked", [&] { return Enabled(wb, L"opt_ModuleInfo") && Enabled(wb, L"opt_GNSS"); });
  // The module left during the flash: its version query got no answer, and
  // the label keeps the firmware from before until the module is connected
  // again, when the page asks once more.
  wb.Then("the transport lost with the reboot", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 20s);
  wb.Do("the old version kept", [&] { EXPECT_EQ(wb.Text(L"3_1_Cur_ShowFirmVersion_label"), L""); });
  // The user picks the module's AT port again once it is listed.
  wb.Then("the port listed again", [&] {
    wb.Click(L"0_1_Refresh_BT");
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
    if (combo->GetText().str() == L"KT590 AT Port (COM7)") return wb.Click(L"0_1_Connect_BT");
    for (int i = 0; i < combo->GetCount(); ++i)
      if (combo->GetItemAt(i)->GetText().str() == L"KT590 AT Port (COM7)") return combo->SelectItem(i);
    return false;
  }, 20s);
  wb.Then("connected again", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 20s);
  wb.Then("the new firmware shown", [&] { return wb.Text(L"3_1_Cur_ShowFirmVersion_label") == L"89590.1000.02.00.31.00"; },
          20s);
  wb.Do("the module and the log", [&] {
    EXPECT_EQ(sim.Order("carrier"), "ok lock=0,65535 manual=65535 auto=1 factory=20003");
    const std::wstring log = wb.Text(L"3_1_State_ShoW_edit");
    EXPECT_NE(log.find(L"Update One Time."), std::wstring::npos);
    EXPECT_NE(log.find(L"当前升级进度：[100]"), std::wstring::npos);
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, testing_support::ShotPath(WORKBENCH_SHOT_DIR, "fwswitch_page")));
  });
  // Locking the module to a carrier: without a number the page asks for one
  // and sends nothing; with one it sends the lock and reads the modes again.
  wb.Do("locked", [&] {
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"3_1_Choice_Type_cbx")->GetInterface(DUI_CTR_COMBO));
    combo->SelectItem(0);
  });
  wb.Then("set without a number", [&] { return wb.Click(L"3_1_Set_Mode_button"); });
  wb.Do("asked for one", [&] {
    std::ifstream in(win32::msgbox::JournalPath());
    const std::string journal(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(journal.find("Please enter the number."), std::string::npos);
    for (const auto& c : testing_support::SimLog(sim)) EXPECT_EQ(c.find("AT+GTLOCKCAR=1"), std::string::npos);
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"3_1_Choice_Type_cbx")->GetInterface(DUI_CTR_COMBO));
    combo->SelectItem(0);
    wb.Find(L"3_1_Set_Mode_edit")->SetText(L"20003");
  });
  wb.Then("set with it", [&] { return wb.Click(L"3_1_Set_Mode_button"); });
  wb.Then("the modes read again", [&] {
    const auto rows = Rows(wb, L"3_1_CarrierMode_List");
    return rows.size() == 5 && rows[0] == std::vector<std::wstring>{L"Locked", L"enable", L"20003"} &&
           rows[4] == std::vector<std::wstring>{L"Current Mode", L"Locked", L"20003"};
  }, 10s);
  wb.Do("the combo cleared", [&] {
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"3_1_Choice_Type_cbx")->GetInterface(DUI_CTR_COMBO));
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(sim.Order("carrier"), "ok lock=1,20003 manual=65535 auto=1 factory=20003");
  });
  // Three flashes of the same row, one after the other.
  wb.Do("three times", [&] { wb.Find(L"3_1_Update_Count_edit")->SetText(L"3"); });
  wb.Then("update three times", [&] { return wb.Click(L"3_1_Update_button"); });
  wb.Then("the first of them counted", [&] { return wb.Text(L"3_1_Cur_Times_label") == L"1 times"; }, 40s);
  wb.Then("all three", [&] { return wb.Text(L"3_1_Cur_Times_label") == L"3 times"; }, 60s);
  wb.Then("the series ended", [&] { return Enabled(wb, L"3_1_Update_button") && Enabled(wb, L"opt_ModuleInfo"); });
  wb.Do("the series in the log", [&] {
    EXPECT_NE(wb.Text(L"3_1_State_ShoW_edit").find(L"Update 3 Time."), std::wstring::npos);
    // The one-time flash and the three: a FW image and a CustPack each.
    EXPECT_EQ(testing_support::SimLog(sim, "flash").size(), 8u);
    // The whole list next.
    auto* all = static_cast<DuiLib::COptionUI*>(wb.Find(L"3_1_UpdateAll_option")->GetInterface(DUI_CTR_OPTION));
    all->Selected(true);
  });
  wb.Then("update the whole list", [&] { return wb.Click(L"3_1_Update_button"); });
  // Locked to 20003, the list's other CustPacks are refused, each with its
  // box, and the list goes on with the next.
  wb.Then("the list done", [&] {
    return wb.Text(L"3_1_State_ShoW_edit").find(L"Update All List finished!.total num:4, succeed num:1") !=
           std::wstring::npos;
  }, 90s);
  wb.Do("only the locked carrier's package flashed", [&] {
    EXPECT_TRUE(Enabled(wb, L"3_1_Open_File_button"));
    EXPECT_EQ(testing_support::SimLog(sim, "flash").size(), 10u);
    EXPECT_EQ(sim.Order("carrier"), "ok lock=1,20003 manual=65535 auto=1 factory=20003");
    const std::wstring log = wb.Text(L"3_1_State_ShoW_edit");
    EXPECT_NE(log.find(L"UpdateAllList, Update[D:\\pkg\\nvm_20002.fwx] failed! -- [CarrierID is not match with the "
                       L"Locked carrierID, can not download this custpack.]"),
              std::wstring::npos);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(240s);
}

}  // namespace
