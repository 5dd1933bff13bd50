// The connected workbench when the module misbehaves: a reply split over
// chunks (with a value that holds "OK") is gathered whole, a silent module
// costs one reply and leaves the connection up, and a port the module drops
// shows the disconnected state and a rebuilt port list; picking a port that
// has gone tells the user through the host dialog's message box, and picking
// it once it is back connects at once with "ATE0" first.
#include <fstream>
#include <string>

#include "win32/message_box.h"

#include "orvessa/CommonInfo.h"
#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

DuiLib::CComboUI* Combo(Workbench& wb) {
  return static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
}

bool JournalHas(const std::string& text) {
  std::ifstream in(win32::msgbox::JournalPath());
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

bool LightOn(Workbench& wb) {
  return static_cast<DuiLib::COptionUI*>(wb.Find(L"0_1_Po_Light")->GetInterface(DUI_CTR_OPTION))->IsSelected();
}

TEST(Workbench, SplitRepliesSilenceAndALostPort) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  MakeProgramFolder(root.path());
  Workbench wb;
  auto queryManufacturer = [] { CCommonInfo::GetInstance()->PushRequest(0, L"AT+CGMI?"); };

  wb.Then("connected with the strip filled", [&] { return wb.Text(L"4_1_DEV_OTA_RHED") == L"00.01.0008"; }, 10s);
  wb.Do("split replies", [&] {
    ASSERT_EQ(sim.Order("set manufacturer OKAY Modems ok Inc"), "ok");
    ASSERT_EQ(sim.Order("chunks at 6"), "ok");
    queryManufacturer();
  });
  wb.Then("the whole value", [&] { return wb.Text(L"4_1_Manufacturer_RHED") == L"OKAY Modems ok Inc"; }, 6s);
  wb.Do("a silent module", [&] {
    ASSERT_EQ(sim.Order("chunks at 1"), "ok");
    ASSERT_EQ(sim.Order("silent at on"), "ok");
    ASSERT_EQ(sim.Order("set manufacturer Quiet"), "ok");
    queryManufacturer();
  });
  wb.Then("the reply is given up", [&] { return CountLinesWith(LogLines(), "COM NO Recv") == 1; }, 8s);
  wb.Do("still connected, value kept", [&] {
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Disconnect");
    EXPECT_EQ(wb.Text(L"4_1_Manufacturer_RHED"), L"OKAY Modems ok Inc");
    ASSERT_EQ(sim.Order("silent at off"), "ok");
    queryManufacturer();
  });
  wb.Then("the module answers again", [&] { return wb.Text(L"4_1_Manufacturer_RHED") == L"Quiet"; }, 6s);
  wb.Do("the module drops its AT port", [&] { ASSERT_EQ(sim.Order("drop at"), "ok"); });
  wb.Then("disconnected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Connect"; }, 6s);
  wb.Do("the disconnected panel", [&] {
    EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"");
    EXPECT_FALSE(LightOn(wb));
    EXPECT_EQ(g_bModemConnected.load(), 0);
    EXPECT_EQ(wb.frame().ConnectedPort(), -1);
    EXPECT_EQ(Combo(wb)->GetCount(), 2);  // the list was rebuilt without the port: "MBIM" and the META port
    ASSERT_EQ(sim.Order("restore at"), "ok");
  });
  wb.Then("the refresh button", [&] { return wb.Click(L"0_1_Refresh_BT"); });
  wb.Then("the port is listed again", [&] { return Combo(wb)->GetCount() == 3; }, 6s);
  wb.Do("picking it after it went away again", [&] {
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Connect");  // refreshing never connects
    ASSERT_EQ(sim.Order("drop at"), "ok");
    Combo(wb)->SelectItem(1);
  });
  // The engine's message goes through the host dialog's message box.
  wb.Then("the user is told", [&] { return JournalHas("Open COM port failed!"); }, 6s);
  wb.Do("still disconnected", [&] {
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Connect");
    EXPECT_EQ(g_bModemConnected.load(), 0);
    ASSERT_EQ(sim.Order("restore at"), "ok");
  });
  wb.Then("the refresh button again", [&] { return wb.Click(L"0_1_Refresh_BT"); });
  wb.Then("listed", [&] { return Combo(wb)->GetCount() == 3; }, 6s);
  wb.Do("picking it", [&] {
    Combo(wb)->SelectItem(-1);
    Combo(wb)->SelectItem(1);
  });
  wb.Then("connected again", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 6s);
  wb.Do("echo off first", [&] {
    EXPECT_TRUE(LightOn(wb));
    EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"KT590 AT Port (COM7)");
  });
  wb.Then("the new session began with ATE0", [&] {
    // The port's log runs across sessions: the command after the lost
    // session's last one is ATE0.
    const std::string reply = sim.Order("log at");
    const std::size_t lastQuery = reply.rfind("\tAT+CGMI?");
    return lastQuery != std::string::npos && reply.find("\tATE0", lastQuery) != std::string::npos;
  }, 6s);
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(40s);

  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
}

}  // namespace
