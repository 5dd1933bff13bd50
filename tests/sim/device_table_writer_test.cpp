// The simulator's rows in the shared device table: other writers' rows stay,
// its own keep their order, and it can take them all out again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/device_rows.h"
#include "sim/device_table_writer.h"
#include "support/host_root.h"
#include "win32/device_table.h"

namespace {

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const auto& d : win32::devices::Load().devices) out.push_back(d.friendlyName);
  return out;
}

TEST(DeviceTableWriter, KeepsForeignRowsAndItsOwnOrder) {
  testing_support::ScopedHostRoot root;
  win32::devices::DeviceTable foreign;
  win32::devices::DeviceRow other;
  other.instanceId = "USB\\VID_1234&PID_0001\\1";
  other.friendlyName = "Other Port (COM3)";
  foreign.devices.push_back(other);
  ASSERT_TRUE(win32::devices::Save(foreign));

  sim::DeviceTableWriter writer;
  ASSERT_TRUE(writer.Put("pcie", sim::MakePcieAdapterRow()));
  ASSERT_TRUE(writer.Put("at", sim::MakeSerialPortRow(sim::kAtPortIdentity, 7, "/dev/pts/90")));
  ASSERT_TRUE(writer.Put("gnss", sim::MakeSerialPortRow(sim::kGnssPortIdentity, 8, "/dev/pts/91")));
  const std::vector<std::string> all = {"Other Port (COM3)", "KT590 5G Mobile Broadband Device",
                                        "KT590 AT Port (COM7)", "KT590 QUVE GNSS Port (COM8)"};
  EXPECT_EQ(Names(), all);

  // A port taken away and brought back returns to its place, with its new tty.
  ASSERT_TRUE(writer.Remove("at"));
  EXPECT_EQ(Names(), (std::vector<std::string>{all[0], all[1], all[3]}));
  ASSERT_TRUE(writer.Put("at", sim::MakeSerialPortRow(sim::kAtPortIdentity, 7, "/dev/pts/95")));
  EXPECT_EQ(Names(), all);
  EXPECT_EQ(win32::devices::Load().devices[2].tty, "/dev/pts/95");

  ASSERT_TRUE(writer.RemoveAll());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Other Port (COM3)"}));
}

}  // namespace
