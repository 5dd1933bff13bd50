// The connection panel's META entry against the simulated module: choosing
// it switches the module into META mode (the ordinals in order on the
// module's side) and disconnecting leaves it; a module that does not answer
// shows the switch's box with the library's text and the panel stays not
// connected, with no handle kept; a META port that goes away while in META
// mode leaves the panel and the flag in the normal state.
#include <fstream>
#include <string>

#include "metacore/MetaCore.h"
#include "orvessa/MetaModeSwitch.h"
#include "orvessa/ModuleTransports.h"
#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "win32/message_box.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

DuiLib::CComboUI* Combo(Workbench& wb) {
  return static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
}

bool JournalHas(const std::string& line) {
  std::ifstream in(win32::msgbox::JournalPath());
  for (std::string l; std::getline(in, l);)
    if (l.rfind(line, 0) == 0) return true;
  return false;
}

bool LightOn(Workbench& wb) {
  return static_cast<DuiLib::COptionUI*>(wb.Find(L"0_1_Po_Light")->GetInterface(DUI_CTR_OPTION))->IsSelected();
}

// Picks the list entry holding `part`, as a user does.
bool Pick(Workbench& wb, const wchar_t* part) {
  DuiLib::CComboUI* combo = Combo(wb);
  for (int i = 0; i < combo->GetCount(); ++i) {
    if (std::wstring(combo->GetItemAt(i)->GetText().str()).find(part) == std::wstring::npos) continue;
    combo->SelectItem(-1);
    combo->SelectItem(i);
    return true;
  }
  return false;
}

class WorkbenchMeta : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start-up connects over the AT port.
    sim_ = std::make_unique<sim::SimProcess>(testing_support::AtPortModule(root_.path()));
    const auto folder = MakeProgramFolder(root_.path());
    std::filesystem::create_symlink(METACORE_LIBRARY, folder / std::filesystem::path(METACORE_LIBRARY).filename());
  }

  testing_support::ScopedHostRoot root_;
  std::unique_ptr<sim::SimProcess> sim_;
};

TEST_F(WorkbenchMeta, TheMetaEntrySwitchesIntoMetaModeAndDisconnectingLeavesIt) {
  sim::SimProcess& sim = *sim_;
  Workbench wb;
  wb.Then("connected at start", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Then("the META entry is chosen", [&] { return Pick(wb, L"META"); });
  wb.Then("in META mode", [&] { return g_bMetaConnected.load() == 1; }, 10s);
  wb.Do("the panel and the module", [&] {
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Disconnect");
    EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"KT590 META MD Port (COM9)");
    EXPECT_TRUE(LightOn(wb));
    EXPECT_GT(g_nMetaHandle.load(), 0);
    EXPECT_EQ(sim.Order("meta mode"), "ok on");
    EXPECT_EQ(sim.Order("meta log"), "ok 1704 170 1752 170");
  });
  wb.Then("the disconnect button", [&] { return wb.Click(L"0_1_Connect_BT"); });
  wb.Then("disconnected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 10s);
  wb.Do("normal mode again", [&] {
    EXPECT_EQ(g_bMetaConnected.load(), 0);
    EXPECT_LT(g_nMetaHandle.load(), 0);
    EXPECT_EQ(sim.Order("meta mode"), "ok off");
    EXPECT_EQ(sim.Order("meta log"), "ok 1704 170 1752 170 198 292 133 292 131");
    EXPECT_FALSE(JournalHas("warning\t"));
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(40s);
}

TEST_F(WorkbenchMeta, ASilentTargetAndAVanishingPortLeaveThePanelRight) {
  sim::SimProcess& sim = *sim_;
  Workbench wb;
  wb.Then("connected at start", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Do("the module's META side is silent", [&] { ASSERT_EQ(sim.Order("meta silent all on"), "ok"); });
  wb.Then("the META entry is chosen", [&] { return Pick(wb, L"META"); });
  wb.Then("the user is told", [&] {
    return JournalHas("warning\tSwitchToMeTaMode: META: the target did not answer in time\tOK");
  }, 10s);
  wb.Then("not connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 5s);
  wb.Do("no handle kept", [&] {
    EXPECT_FALSE(LightOn(wb));
    EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"");
    EXPECT_EQ(g_bMetaConnected.load(), 0);
    EXPECT_LT(g_nMetaHandle.load(), 0);
    EXPECT_EQ(std::string(g_strMetaError.GetString()), "META: the target did not answer in time");
    ASSERT_EQ(sim.Order("meta silent all off"), "ok");
  });
  // In META mode the module drops its META port; leaving then cannot reach
  // it: the box says so and the workbench is back in normal mode.
  wb.Then("the META entry again", [&] { return Pick(wb, L"META"); });
  wb.Then("in META mode", [&] { return g_bMetaConnected.load() == 1; }, 10s);
  wb.Do("the port goes away", [&] { ASSERT_EQ(sim.Order("drop meta"), "ok"); });
  wb.Then("the disconnect button", [&] { return wb.Click(L"0_1_Connect_BT"); });
  wb.Then("the leave fails visibly", [&] {
    return JournalHas("warning\tSwitchToNormalMode: META: the META port was lost\tOK");
  }, 10s);
  wb.Then("disconnected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 5s);
  wb.Do("normal mode", [&] {
    EXPECT_EQ(g_bMetaConnected.load(), 0);
    EXPECT_LT(g_nMetaHandle.load(), 0);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

}  // namespace
