// The workbench against a module that the host finds among the machine's own
// devices (a synthetic sysfs tree whose WWAN AT and MBIM ports lead to the
// simulated module's ptys): it connects over MBIM, fills the strip, and moves
// to the WWAN AT port under the COM number the machine's table gave it.
#include <stdlib.h>

#include <fstream>
#include <string>

#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "support/scratch_folder.h"
#include "support/synthetic_machine.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

constexpr const char* kBdf = "0000:04:00.0";

DuiLib::CComboUI* Combo(Workbench& wb) {
  return static_cast<DuiLib::CComboUI*>(wb.Find(L"0_1_ConnectMode_CB")->GetInterface(DUI_CTR_COMBO));
}

TEST(WorkbenchMachine, ConnectsToTheMachinesModuleOverMbimAndItsWwanAtPort) {
  // The simulated module's own host, which only the simulator reads: the
  // programs see the machine's table.
  testing_support::ScratchFolder simHost("kt590-sim");
  sim::SimProcess::Options options;
  options.hostRoot = simHost.path();
  sim::SimProcess sim(options);

  testing_support::SyntheticMachine machine;
  machine.AddPciFunction(kBdf, 0x14C3, 0x4D75, 0x0D4000, "kt590_wwan", "2.3.1");
  machine.AddWwanPort(kBdf, "wwan0at0", "AT", sim.port("at").path);
  machine.AddWwanPort(kBdf, "wwan0mbim0", "MBIM", sim.mbimPath());
  machine.AddNetInterface(kBdf, "wwan0", "02:00:00:12:34:56");

  testing_support::ScopedHostRoot root;
  std::ofstream(root.path() / "facts.ini") << "[Devices]\nSource=machine\n";
  MakeProgramFolder(root.path());
  Workbench wb;

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Do("over MBIM", [&] { EXPECT_EQ(wb.Text(L"0_1_CurConnect_RHED"), L"MBIM"); });
  wb.Then("the strip filled over MBIM", [&] { return wb.Text(L"4_1_FW_RHED") == L"89590.1000.00.29.20.00"; }, 10s);
  wb.Do("the machine's AT port is listed", [&] {
    ASSERT_GE(Combo(wb)->GetCount(), 2);
    EXPECT_EQ(Combo(wb)->GetItemAt(1)->GetText().str(), L"KT590 AT Port (COM3)");
    Combo(wb)->SelectItem(1);
  });
  wb.Then("connected over the WWAN AT port",
          [&] { return wb.Text(L"0_1_CurConnect_RHED") == L"KT590 AT Port (COM3)"; }, 6s);
  wb.Then("the module answers on it", [&] {
    for (const auto& c : testing_support::SimLog(sim))
      if (c == "ATE0") return true;
    return false;
  }, 6s);
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  wb.Run(60s);
  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
}

}  // namespace
