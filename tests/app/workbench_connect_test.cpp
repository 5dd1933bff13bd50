// The workbench against the simulated module: it finds the AT port by its
// friendly name, connects at once and sends "ATE0" before anything else,
// shows the module's identity in the common-information strip, switches
// pages by clicks, and closes with every worker stopped. The connected window
// is kept as workbench_main_window.png in the build folder.
#include <algorithm>
#include <string>

#include "orvessa/CommonInfo.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/device_table.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

// Two scripts drive the real window through the harness: one from the first connection to the
// closing click, the other through two edits of the device table, each followed by a click on
// refresh. Then and Do only queue steps, and Run plays them inside the dialog's modal loop, so
// locals that the lambdas capture by reference must live until Run returns. A Then step is polled
// until it is true, while a Do step reads its values once. Run reaches this global application
// object through AfxGetApp.
COrvessaApp theApp;

using testing_support::SimLog;

TEST(Workbench, ConnectsAtOnceShowsTheModuleAndClosesCleanly) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  ASSERT_EQ(sim.Order("set cfgelemver 5045.1000.00.08"), "ok");
  MakeProgramFolder(root.path());
  Workbench wb;

  // No step asks for the connection; the window makes it by itself, within a bound longer than the
  // default 5 s.
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Do("the panel", [&] {
    EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"KT590 AT Port (COM7)");
    EXPECT_EQ(wb.frame().ConnectedPort(), 7);
    auto* light = static_cast<DuiLib::COptionUI*>(wb.Find(L"0_1_Po_Light")->GetInterface(DUI_CTR_OPTION));
    EXPECT_TRUE(light->IsSelected());
    EXPECT_EQ(g_bModemConnected.load(), 1);
    // "MBIM" comes first; of the ports only the AT port qualifies, the GNSS
    // port does not.
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
    ASSERT_EQ(combo->GetCount(), 3);  // and the META port
    EXPECT_EQ(combo->GetItemAt(0)->GetText().str(), L"MBIM");
    EXPECT_EQ(combo->GetText().str(), L"KT590 AT Port (COM7)");
  });
  wb.Then("the identity of the module", [&] { return wb.Text(L"4_1_DEV_OTA_RHED") == L"00.01.0008"; }, 10s);
  wb.Do("the strip", [&] {
    EXPECT_EQ(wb.Text(L"4_1_Manufacturer_RHED"), L"Quvenda");
    EXPECT_EQ(wb.Text(L"4_1_Model_ID_RHED"), L"KT590");
    EXPECT_EQ(wb.Text(L"4_1_FW_RHED"), L"89590.1000.00.29.20.00");
    EXPECT_EQ(wb.Text(L"4_1_HW_RHED"), L"V1.00");
    EXPECT_EQ(wb.Text(L"4_1_IMEI_RHED").size(), 15u);
    EXPECT_EQ(wb.Text(L"4_1_SN_RHED"), L"QV590A24A0012345");
    EXPECT_EQ(wb.Text(L"4_1_IOT_State_RHED"), L"Enable");
    EXPECT_EQ(wb.Text(L"4_1_Service_Mode_RHED"), L"Default");
    EXPECT_EQ(g_bExtSarFirmware.load(), 1);
    EXPECT_EQ(wb.Text(L"Instance_Name_LB"), L"Orvessa-KT590-5G  V1.0.0.1");

    const auto commands = SimLog(sim);
    // An empty log would make front() and begin() + 1 undefined. The assertion leaves only this
    // step, and the script goes on.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "ATE0");
    // Skips ATE0 and takes up to ten commands, entries 1 to 10. With a log of 6 entries the end is
    // begin() + 6, so five are compared and the check fails instead of reading past the end.
    // Whatever follows entry 10 is ignored.
    const std::vector<std::string> identity(commands.begin() + 1, commands.begin() + std::min<std::size_t>(11, commands.size()));
    EXPECT_EQ(identity, (std::vector<std::string>{"AT+CGMI?", "AT+CGMM?", "AT+CGMR?", "ATI9", "AT+CGSN?", "AT+CFSN?",
                                                  "AT+GTDEVMODE?", "AT+GTPCIOTEN?", "AT+GTCFGELEMVER?",
                                                  "AT+GTCUSTDATAVER?"}));
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "workbench_main_window");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });
  // Click returns false while the control is hidden or has no size, so the step is tried again on
  // a later tick. True only means that the click was injected, which is why the page is awaited
  // separately.
  wb.Then("a click on a menu option", [&] { return wb.Click(L"opt_ModuleInfo_Device"); });
  wb.Then("the device page", [&] { return wb.frame().CurrentPageId() == 104; });
  wb.Do("check", [&] { EXPECT_EQ(wb.SubTab(L"ModuleInfo_tool"), 3); });
  wb.Then("a click on a tab", [&] { return wb.Click(L"opt_FwSwitch"); });
  wb.Then("the firmware switch page", [&] { return wb.frame().CurrentPageId() == 301; });
  wb.Do("check", [&] {
    EXPECT_EQ(wb.SubTab(L"main_page"), 2);
    // Entering the page queued its carrier-lock query.
  });
  wb.Then("the carrier-lock query reached the module", [&] {
    for (const auto& c : SimLog(sim))
      if (c == "AT+GTLOCKCAR?") return true;
    return false;
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(30s);

  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
  // Besides the flags, the thread handles themselves must be signalled. The macro is needed
  // because a fatal failure inside the helper returns only from the helper.
  ASSERT_NO_FATAL_FAILURE(ExpectEveryWorkerEnded());
  const auto log = LogLines();
  EXPECT_EQ(CountLinesWith(log, "ALL Thread close!"), 1);
  // The text counted above is also part of "Not ALL Thread close!", so a zero here shows that the
  // one match was not that line.
  EXPECT_EQ(CountLinesWith(log, "Not ALL Thread close"), 0);
}

// The port list keeps the entry it showed when a refresh finds it at another
// place, and shows none once that entry is gone; refreshing never connects.
TEST(Workbench, RefreshingThePortListKeepsTheShownEntryWhereverItIs) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  MakeProgramFolder(root.path());
  Workbench wb;
  // Looked up at each call, because the lambda is defined before Run opens the dialog.
  auto combo = [&] { return static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO)); };
  auto entries = [&] {
    std::vector<std::wstring> texts;
    for (int i = 0; i < combo()->GetCount(); ++i) texts.push_back(combo()->GetItemAt(i)->GetText().str());
    return texts;
  };
  const std::wstring at = L"KT590 AT Port (COM7)", other = L"KT590 AT Port (COM12)",
                     meta = L"KT590 META MD Port (COM9)";

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Do("a second AT port listed before the first", [&] {
    win32::devices::DeviceTable table = win32::devices::Load();
    auto row = std::find_if(table.devices.begin(), table.devices.end(),
                            [](const win32::devices::DeviceRow& r) { return r.friendlyName == "KT590 AT Port (COM7)"; });
    ASSERT_NE(row, table.devices.end());
    // Copied before the insert below, which invalidates row.
    win32::devices::DeviceRow second = *row;
    second.instanceId += "2";
    second.friendlyName = "KT590 AT Port (COM12)";
    second.comNumber = 12;
    // The copied PortName belongs to the first port, so it must not stay in the second row.
    second.properties.erase("PortName");
    table.devices.insert(table.devices.begin(), second);
    ASSERT_TRUE(win32::devices::Save(table));
    EXPECT_TRUE(wb.Click(L"0_1_Refresh_BT"));
  });
  wb.Then("both listed", [&] { return entries().size() == 4; });
  wb.Do("the shown entry at its new place", [&] {
    EXPECT_EQ(entries(), (std::vector<std::wstring>{L"MBIM", other, at, meta}));
    // COM7 was entry 1 and is now entry 2, behind COM12. A selection kept by index would show
    // COM12 here.
    EXPECT_EQ(combo()->GetCurSel(), 2);
    EXPECT_EQ(combo()->GetText().str(), at);
    EXPECT_EQ(wb.frame().ConnectedPort(), 7);  // no new connection
    // The shown entry's device goes away.
    win32::devices::DeviceTable table = win32::devices::Load();
    std::erase_if(table.devices,
                  [](const win32::devices::DeviceRow& r) { return r.friendlyName == "KT590 AT Port (COM7)"; });
    ASSERT_TRUE(win32::devices::Save(table));
    EXPECT_TRUE(wb.Click(L"0_1_Refresh_BT"));
  });
  wb.Then("one listed", [&] { return entries().size() == 3; });
  wb.Do("none shown", [&] {
    EXPECT_EQ(entries(), (std::vector<std::wstring>{L"MBIM", other, meta}));
    EXPECT_EQ(combo()->GetCurSel(), -1);
    // Losing the shown entry leaves the connection alone: only the list changed, and the port
    // opened at the start is still the connected one.
    EXPECT_EQ(wb.frame().ConnectedPort(), 7);
    wb.Click(L"closebtn");
  });
  wb.Run(30s);
}

}  // namespace
