// The debug ports and the adapter as rows of the MBIM side: a dropped debug
// port stays out whatever ports are switched on until it is restored, the
// adapter is dropped with its MBIM endpoint, and leaving the bus takes every
// row away and forgets the drops.
#include <gtest/gtest.h>

#include <string>

#include "mbim/mbim_module.h"
#include "sim/at_command_table.h"
#include "sim/device_table_writer.h"
#include "sim/event_loop.h"
#include "sim/module_state.h"
#include "sim/row_names.h"
#include "support/host_root.h"

namespace {

class DebugPortDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    module.device().state().usbProfile = 1 | 2 | 8;  // AT debug, MD logging, ADB
    ASSERT_EQ(module.BringUp(), "");
  }
  void TearDown() override { module.TakeDown(); }
  // As the trace-port command does: the new mask, then its rows.
  void Switch(std::uint32_t ports) {
    module.device().state().debugPorts = ports;
    module.device().function().extensions().onDebugPortsChanged(ports);
  }
  bool Has(const char* row) const { return table.Has(row); }
  std::size_t AdapterInterfaces() const {
    for (const auto& d : win32::devices::Load().devices)
      if (d.instanceId.rfind("PCI\\", 0) == 0) return d.interfaces.size();
    return 0;
  }

  testing_support::ScopedHostRoot root;
  sim::EventLoop loop;
  sim::ModuleState state = sim::ModuleState::Default();
  const sim::CommandTable commands = sim::BuildAtPortCommands();
  sim::DeviceTableWriter table;
  sim::MbimModule module{loop, commands, state, table};
};

TEST_F(DebugPortDrops, ADroppedPortStaysOutUntilRestored) {
  EXPECT_TRUE(Has("debug-at") && Has("debug-md") && Has("debug-adb"));
  EXPECT_EQ(module.DropRow("debug-md"), "");
  EXPECT_FALSE(Has("debug-md"));
  EXPECT_EQ(module.DropRow("debug-md"), "port debug-md is already dropped");
  Switch(1 | 2 | 4 | 8);
  EXPECT_FALSE(Has("debug-md")) << "switching ports on does not bring a dropped port back";
  EXPECT_TRUE(Has("debug-sap"));
  EXPECT_EQ(module.RestoreRow("debug-md"), "");
  EXPECT_TRUE(Has("debug-md"));
  EXPECT_EQ(module.RestoreRow("debug-md"), "port debug-md is present");

  // A port restored while switched off comes with its switch.
  EXPECT_EQ(module.DropRow("debug-adb"), "");
  Switch(1);
  EXPECT_EQ(module.RestoreRow("debug-adb"), "");
  EXPECT_FALSE(Has("debug-adb"));
  Switch(1 | 8);
  EXPECT_TRUE(Has("debug-adb"));
  EXPECT_EQ(module.DropRow("debug-npt"), "port debug-npt is switched off");
}

TEST_F(DebugPortDrops, TheAdapterGoesWithItsEndpointAndLeavingTheBusForgetsTheDrops) {
  EXPECT_EQ(AdapterInterfaces(), 3u);
  EXPECT_EQ(module.DropRow(sim::kAdapterRow), "");
  EXPECT_EQ(AdapterInterfaces(), 0u);
  EXPECT_EQ(module.DropRow(sim::kAdapterRow), "row pcie is already dropped");
  EXPECT_TRUE(Has("debug-at")) << "the ports stay";
  EXPECT_EQ(module.RestoreRow(sim::kAdapterRow), "");
  EXPECT_EQ(AdapterInterfaces(), 3u);
  EXPECT_EQ(module.RestoreRow(sim::kAdapterRow), "row pcie is present");

  EXPECT_EQ(module.DropRow("debug-at"), "");
  EXPECT_EQ(module.DropRow(sim::kAdapterRow), "");
  module.LeaveBus();
  EXPECT_FALSE(table.HasAny());
  EXPECT_FALSE(module.device().present());
  ASSERT_EQ(module.BringUp(), "");
  EXPECT_EQ(AdapterInterfaces(), 3u);
  EXPECT_TRUE(Has("debug-at") && Has("debug-md") && Has("debug-adb")) << "back with the ports of the USB profile";
}

}  // namespace
