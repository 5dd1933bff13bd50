// Starting and stopping kt590-sim: its start-up lines, the device rows the
// workbench finds the module by, COM numbers from the command line, and a
// clean exit on SIGTERM.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/device_rows.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "support/tool_run.h"
#include "win32/device_table.h"

namespace {

using win32::devices::DeviceRow;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Holds(const std::string& text, const std::string& part) { return Upper(text).find(Upper(part)) != std::string::npos; }

// The workbench's port search: the first present device with an accepted
// vendor id whose friendly name holds the kind and "(COM".
std::optional<DeviceRow> FindPortByKind(const std::vector<DeviceRow>& rows, const std::string& kind) {
  const std::vector<std::string> vendors = {"VID_0E8D", "VEN_14C3", sim::kPortVendorId};
  for (const auto& r : rows) {
    if (!r.present) continue;
    if (std::none_of(vendors.begin(), vendors.end(), [&](const auto& v) { return Holds(r.instanceId, v); })) continue;
    if (Holds(r.friendlyName, kind) && Holds(r.friendlyName, "(COM")) return r;
  }
  return std::nullopt;
}

TEST(SimStartup, AnnouncesItselfAndListsTheModuleInTheDeviceTable) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;

  const auto out = simulator.output();
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], "host-root " + root.path().string());
  EXPECT_EQ(out[1], "port AT COM7 " + simulator.port("at").path);
  EXPECT_EQ(out[2], "port GNSS COM8 " + simulator.port("gnss").path);
  EXPECT_EQ(out[3], "port META COM9 " + simulator.port("meta").path);
  EXPECT_EQ(out[4], "mbim " + simulator.mbimPath());
  EXPECT_TRUE(std::filesystem::exists(simulator.mbimPath()));
  EXPECT_EQ(out[5], "control " + (root.path() / "sim" / "control.sock").string());
  EXPECT_EQ(out[6], "ready");
  EXPECT_TRUE(std::filesystem::exists(simulator.port("at").path));

  const auto rows = win32::devices::Load().devices;
  const auto at = FindPortByKind(rows, "at");
  const auto gnss = FindPortByKind(rows, "GNSS");
  ASSERT_TRUE(at && gnss);
  EXPECT_EQ(at->friendlyName, "KT590 AT Port (COM7)");
  EXPECT_EQ(at->comNumber, 7);
  EXPECT_EQ(at->tty, simulator.port("AT").path);
  EXPECT_EQ(at->className, "Ports");
  EXPECT_EQ(gnss->comNumber, 8);
  EXPECT_EQ(gnss->tty, simulator.port("GNSS").path);
  // The workbench tells the GNSS port is visible by this text in its name.
  EXPECT_TRUE(Holds(gnss->friendlyName, "QUVE GNSS"));
  EXPECT_TRUE(Holds(gnss->instanceId, sim::kPortVendorId));
  // The META port: the connection list takes names holding "META" and "MD".
  const auto meta = FindPortByKind(rows, "META");
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->friendlyName, "KT590 META MD Port (COM9)");
  EXPECT_EQ(meta->tty, simulator.port("META").path);

  // Only the AT port may match a search for "AT" (the connection list and the
  // AT port search take names holding it).
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return Holds(r.friendlyName, "AT"); }), 1);

  // The PCIe module: an instance id with the chip vendor's and module's ids.
  const auto pcie = std::find_if(rows.begin(), rows.end(), [](const auto& r) {
    return Holds(r.instanceId, "VEN_14C3") && Holds(r.instanceId, "DEV_4D75");
  });
  ASSERT_NE(pcie, rows.end());
  EXPECT_EQ(pcie->className, "Net");
  EXPECT_TRUE(pcie->present);
  EXPECT_EQ(pcie->comNumber, 0);
  EXPECT_TRUE(Holds(pcie->hardwareIds.at(0), "PCI\\VEN_14C3&DEV_4D75"));
  ASSERT_FALSE(pcie->interfaces.empty());
  EXPECT_TRUE(Holds(pcie->interfaces[0].path, "PCI#VEN_14C3&DEV_4D75"));
}

TEST(SimStartup, TakesComNumbersFromTheCommandLine) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.args = {"--at-com", "12", "--gnss-com", "3"};
  sim::SimProcess simulator(options);
  EXPECT_EQ(simulator.port("AT").comNumber, 12);
  EXPECT_EQ(simulator.port("GNSS").comNumber, 3);
  const auto rows = win32::devices::Load().devices;
  EXPECT_EQ(FindPortByKind(rows, "AT")->friendlyName, "KT590 AT Port (COM12)");
  EXPECT_EQ(FindPortByKind(rows, "GNSS")->comNumber, 3);
}

TEST(SimStartup, RefusesABadCommandLine) {
  testing_support::ScopedHostRoot root;
  for (std::vector<std::string> args : {std::vector<std::string>{"--at-com", "0"}, {"--gnss-com", "7"}, {"--bogus"}, {"--at-com"}}) {
    sim::SimProcess::Options options;
    options.args = args;
    try {
      sim::SimProcess simulator(options);
      ADD_FAILURE() << "started with " << args[0];
    } catch (const sim::SimError& e) {
      EXPECT_NE(std::string(e.what()).find("exit code 2"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(win32::devices::Load().devices.empty());
}

TEST(SimStartup, ASecondSimulatorOnTheSameHostRootIsRefused) {
  testing_support::ScopedHostRoot root;
  auto first = std::make_unique<sim::SimProcess>();
  const std::string at = first->port("at").path;
  // Bounded, so that a second simulator that does start cannot hold the test.
  const testing_support::ToolRun second =
      testing_support::RunTool(std::string(std::getenv("KT590_SIM")) + " --host-root " + root.path().string(), "",
                               10000);
  ASSERT_TRUE(second.started);
  EXPECT_EQ(second.exitCode, 1u);
  const std::string& said = second.err;
  EXPECT_EQ(said, "kt590-sim: the host root " + root.path().string() + " is in use by another kt590-sim (pid " +
                      std::to_string(first->pid()) + "); give this one a host root of its own\n");
  // The first keeps its rows and its control socket.
  EXPECT_EQ(first->Order("set firmware still-mine"), "ok");
  const auto rows = win32::devices::Load().devices;
  const auto port = FindPortByKind(rows, "at");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->tty, at);
  // Once it has gone, the root is free again.
  first.reset();
  sim::SimProcess next;
  EXPECT_EQ(next.hostRoot(), root.path());
}

TEST(SimStartup, MakesAFreshHostRootWhenNoneIsGiven) {
  testing_support::ScopedHostRoot outer;  // restores the environment afterwards
  ::unsetenv("KT590_HOST_ROOT");
  std::filesystem::path made;
  {
    sim::SimProcess simulator;
    made = simulator.hostRoot();
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made, outer.path());
    EXPECT_TRUE(std::filesystem::exists(made / "Devices" / "devices.json"));
    EXPECT_TRUE(std::filesystem::exists(simulator.controlPath()));
  }
  std::filesystem::remove_all(made);
}

TEST(SimStartup, SigtermRemovesItsRowsAndExitsZero) {
  testing_support::ScopedHostRoot root;
  win32::devices::DeviceTable table;
  DeviceRow other;
  other.instanceId = "USB\\VID_1234&PID_0001\\1";
  other.friendlyName = "Other Port (COM3)";
  table.devices.push_back(other);
  ASSERT_TRUE(win32::devices::Save(table));

  sim::SimProcess simulator;
  ASSERT_EQ(win32::devices::Load().devices.size(), 5u);
  EXPECT_EQ(simulator.Stop(), 0);

  const auto rows = win32::devices::Load().devices;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].friendlyName, "Other Port (COM3)");
  EXPECT_FALSE(std::filesystem::exists(simulator.controlPath()));
}

}  // namespace
