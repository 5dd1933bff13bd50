// The workbench's GNSS test-port switch end to end: the service program that
// the build lays beside the workbench switches the simulated module's GNSS
// test port on and off, and the workbench finds the port it presents.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/ComThread_Process.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

TEST(GnssDebugPortEndToEnd, TheServiceProgramBesideTheWorkbenchSwitchesThePort) {
  testing_support::ScopedHostRoot root;
  // The program folder as the build lays it: the workbench's and the
  // service program's, without the ".exe" the workbench names.
  const auto programDir = root.path() / "program";
  std::filesystem::create_directories(programDir);
  std::filesystem::copy_file(PALVENOR_PROGRAM, programDir / "PalvenorService");
  ::setenv(win32::host::kProgramDirVariable, programDir.c_str(), 1);

  sim::SimProcess module;
  ASSERT_EQ(module.Order("drop gnss"), "ok");  // a PCIe module without its GNSS port
  ComThread_Process engine;
  ASSERT_TRUE(engine.NeedGnssDebugPort());
  EXPECT_TRUE(engine.SwitchGnssDebugPort(1));
  EXPECT_TRUE(engine.FindGnssPort());
  EXPECT_TRUE(engine.HasPcieGnssPort());
  EXPECT_TRUE(engine.SwitchGnssDebugPort(0));
  EXPECT_FALSE(engine.FindGnssPort());
  EXPECT_TRUE(std::filesystem::exists(programDir / "Service_log"));
  ::unsetenv(win32::host::kProgramDirVariable);
}

}  // namespace
