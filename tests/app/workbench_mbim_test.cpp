// The workbench against a simulated module that offers the AT device service
// over MBIM: it connects over MBIM at start, fills the common-information
// strip through it, moves to the AT port when that entry is picked, and
// shows "Connect" with a rebuilt list once four MBIM commands in a row fail.
// The window connected over MBIM is kept as workbench_mbim_window.png in the
// build folder.
#include <string>

#include "app/MbnDeviceServiceClient.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

DuiLib::CComboUI* Combo(Workbench& wb) {
  return static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
}

TEST(WorkbenchMbim, ConnectsOverMbimFillsTheStripAndMovesToTheAtPort) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.hostRoot = root.path();
  sim::SimProcess sim(options);
  MakeProgramFolder(root.path());
  Workbench wb;
  ComThread_Process* engine = ComThread_Process::GetInstance();

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Do("over MBIM", [&] {
    EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"MBIM");
    EXPECT_EQ(wb.frame().ConnectedPort(), 0);
    EXPECT_FALSE(engine->IsMbimIdle());
    EXPECT_TRUE(engine->IsComIdle());
    EXPECT_EQ(Combo(wb)->GetCurSel(), 0);
  });
  wb.Then("the strip filled over MBIM", [&] { return wb.Text(L"4_1_FW_RHED") == L"89590.1000.00.29.20.00"; }, 10s);
  wb.Do("the strip", [&] {
    EXPECT_EQ(wb.Text(L"4_1_Manufacturer_RHED"), L"Quvenda");
    EXPECT_EQ(wb.Text(L"4_1_Model_ID_RHED"), L"KT590");
    EXPECT_EQ(wb.Text(L"4_1_SN_RHED"), L"QV590A24A0012345");
    // Nothing went over the AT port.
    EXPECT_EQ(sim.Order("log at"), "ok");
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "workbench_mbim_window");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });
  wb.Then("the device mode over MBIM", [&] { return wb.Text(L"4_1_Device_Mode_RHED") == L"1"; }, 6s);
  wb.Do("picking the AT port", [&] { Combo(wb)->SelectItem(1); });
  wb.Then("connected over the AT port", [&] { return wb.Text(L"0_1_CurConnect_RHED") == L"KT590 AT Port (COM7)"; },
          6s);
  wb.Do("MBIM was let go", [&] {
    EXPECT_EQ(wb.frame().ConnectedPort(), 7);
    EXPECT_TRUE(engine->IsMbimIdle());
    EXPECT_FALSE(engine->IsComIdle());
    EXPECT_FALSE(MbnClientHasInterface());
  });
  wb.Then("echo off on the AT port", [&] { return sim.Order("log at").rfind("ok\tATE0", 0) == 0; }, 6s);
  wb.Do("back to MBIM", [&] { Combo(wb)->SelectItem(0); });
  wb.Then("connected over MBIM again", [&] { return wb.Text(L"0_1_CurConnect_RHED") == L"MBIM"; }, 6s);
  wb.Do("the module fails every command", [&] {
    EXPECT_TRUE(engine->IsComIdle());
    EXPECT_FALSE(engine->AtPort().IsOpen());
    // The strip asks for the device mode every 2 s.
    ASSERT_EQ(sim.Order("mbim fail atservice 2 1000"), "ok");
    ASSERT_EQ(sim.Order("mbim fail devmode 2 1000"), "ok");
  });
  wb.Then("the connection ends", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 15s);
  wb.Do("the disconnected panel", [&] {
    EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"");
    EXPECT_EQ(wb.frame().ConnectedPort(), -1);
    EXPECT_EQ(g_bModemConnected.load(), 0);
    EXPECT_TRUE(engine->IsMbimIdle());
    ASSERT_EQ(Combo(wb)->GetCount(), 3);  // rebuilt: "MBIM", the AT port and the META port
    EXPECT_EQ(Combo(wb)->GetItemAt(0)->GetText().str(), L"MBIM");
    wb.Click(L"closebtn");
  });
  wb.Run(60s);
  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
}

}  // namespace
