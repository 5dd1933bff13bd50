// The common-information strip queries the module again every 30 s: the tick
// count is moved on so that its timer falls due at once, while the result
// pump routes the replies of the queries before (the UI thread's copy of the
// strip's values meets the pump's writes; run under ThreadSanitizer).
#include <string>

#include "sim/sim_process.h"
#include "win32/systime.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

TEST(Workbench, TheStripQueriesTheModuleAgainEveryThirtySeconds) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.hostRoot = root.path();
  sim::SimProcess sim(options);
  MakeProgramFolder(root.path());
  Workbench wb;

  wb.Then("connected with the strip filled", [&] { return wb.Text(L"4_1_DEV_OTA_RHED") == L"00.01.0008"; }, 10s);
  for (int round = 1; round <= 3; ++round) {
    const std::string value = "Maker " + std::to_string(round);
    wb.Do("the module's value changes and 30 s pass", [&, value] {
      ASSERT_EQ(sim.Order("set manufacturer " + value), "ok");
      win32::SetTickOffsetForTesting(win32::TickOffsetForTesting() + 30000);
    });
    const std::wstring shown(value.begin(), value.end());
    wb.Then("the strip shows it", [&, shown] { return wb.Text(L"4_1_Manufacturer_RHED") == shown; }, 8s);
  }
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
  win32::SetTickOffsetForTesting(0);
  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
}

}  // namespace
