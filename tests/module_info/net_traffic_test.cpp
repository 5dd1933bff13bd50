// The network traffic counter against the performance data of the device
// table's adapters, whose statistics files the test writes: growth between
// calls, the error values, instance names, a 32-bit wrap, malformed blocks,
// and the sysfs search for a real module's interface.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "module_info/MFNetTraffic.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/perf_data.h"
#include "win32/host.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

// Checks the byte growth that MFNetTraffic reports between two calls. AddAdapter adds a row to the
// device table, writes its count files and saves the table. Counts rewrites those files between
// calls, so the next GetCounterDelta sees new totals. Block reads the raw performance data that
// DeltaFromBlock parses, so a test can cut or damage it first. The fixture clears the Linux root
// variable before and after each test, because the sysfs test sets it.
class NetTrafficTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv(win32::host::kLinuxRootVariable); }
  void TearDown() override { ::unsetenv(win32::host::kLinuxRootVariable); }

  fs::path AddAdapter(const std::string& friendlyName, unsigned long long rx, unsigned long long tx,
                      const std::string& instanceId = "", bool withFolder = true) {
    // The row count before the push numbers both the folder and the default instance id, so
    // adapters sharing a friendly name stay distinct: the first gets stats0, the second stats1.
    const fs::path folder = root.path() / ("stats" + std::to_string(table.devices.size()));
    fs::create_directories(folder);
    win32::devices::DeviceRow row;
    row.instanceId = instanceId.empty() ? "PCI\\VEN_14C3&DEV_4D75\\" + std::to_string(table.devices.size()) : instanceId;
    row.friendlyName = friendlyName;
    row.className = "Net";
    // Without this property the row names no statistics files, so the counts have to come from the
    // sysfs search by PCI ids.
    if (withFolder) row.properties["StatisticsFolder"] = folder.string();
    table.devices.push_back(row);
    Counts(folder, rx, tx);
    EXPECT_TRUE(win32::devices::Save(table));
    return folder;
  }
  static void Counts(const fs::path& folder, unsigned long long rx, unsigned long long tx) {
    std::ofstream(folder / "rx_bytes") << rx << "\n";
    std::ofstream(folder / "tx_bytes") << tx << "\n";
  }
  static std::vector<BYTE> Block() {
    BYTE probe[1];
    DWORD size = 0;
    // A size of 0 cannot hold the data, so this call serves just to leave the needed byte count in
    // size for the real read below.
    RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"510", nullptr, nullptr, probe, &size);
    std::vector<BYTE> out(size);
    EXPECT_EQ(RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"510", nullptr, nullptr, out.data(), &size), ERROR_SUCCESS);
    return out;
  }

  testing_support::ScopedHostRoot root;
  win32::devices::DeviceTable table;
  MFNetTraffic down;  // registers the provider
};

TEST_F(NetTrafficTest, GrowthBetweenCallsAndTheErrorValues) {
  down.SetCounterIndex(264);
  const fs::path a = AddAdapter("KT590 (PCIe) Modem #2", 1000, 50);
  CStringW matched;
  // The first call has nothing to compare with, so it returns 0 and keeps 1000 as the baseline.
  EXPECT_EQ(down.GetCounterDelta(L"KT590 (PCIe) Modem", matched), 0.0);
  EXPECT_EQ(matched, L"KT590 (PCIe) Modem _2");  // brackets read back as parentheses
  const std::vector<BYTE> block = Block();
  const std::wstring inBlock = L"KT590 [PCIe] Modem _2";
  // The search runs over raw bytes, so the name is matched in its wchar_t form wherever it lies in
  // the block. Here the brackets are still in place and '#' has already become '_'.
  EXPECT_NE(std::search(block.begin(), block.end(), reinterpret_cast<const BYTE*>(inBlock.data()),
                        reinterpret_cast<const BYTE*>(inBlock.data() + inBlock.size())),
            block.end());
  Counts(a, 4500, 60);
  EXPECT_EQ(down.GetCounterDelta(L"KT590 (PCIe) Modem", matched), 3500.0);
  EXPECT_EQ(down.GetCounterDelta(L"Other", matched), MFNetTraffic::kNoInstance);
  Counts(a, 5000, 60);
  // 5000 - 4500 = 500: the baseline is still that of the last successful call. It belongs to the
  // counter object and not to the search text, which is shorter here.
  EXPECT_EQ(down.GetCounterDelta(L"KT590", matched), 500.0);  // the failure changed nothing

  // A second object keeps its own baseline and reads the sent bytes: its first call stores 60, and
  // 75 then gives 15.
  MFNetTraffic up;
  up.SetCounterIndex(506);
  EXPECT_EQ(up.GetCounterDelta(L"KT590", matched), 0.0);
  Counts(a, 5000, 75);
  EXPECT_EQ(up.GetCounterDelta(L"KT590", matched), 15.0);
  MFNetTraffic unknown;
  unknown.SetCounterIndex(999);
  EXPECT_EQ(unknown.GetCounterDelta(L"KT590", matched), MFNetTraffic::kNoCounter);
}

TEST_F(NetTrafficTest, ACountOfZeroIsPassedOverAndA32BitWrapGivesTheGrowth) {
  down.SetCounterIndex(264);
  // Both adapters match the name. This one comes first but has a count of 0, so the second one's
  // count is used.
  AddAdapter("KT590 Modem", 0, 0);
  const fs::path b = AddAdapter("KT590 Modem", 4294967000ULL, 1);
  CStringW matched;
  EXPECT_EQ(down.GetCounterDelta(L"KT590", matched), 0.0);
  Counts(b, 4294967000ULL + 1296, 1);  // past 2^32: the low half is 1000
  // In 32 bits, 1000 - 4294967000 wraps round to 1296, the true growth.
  EXPECT_EQ(down.GetCounterDelta(L"KT590", matched), 1296.0);
}

TEST_F(NetTrafficTest, TruncatedAndCorruptedBlocksAreMalformedNeverRead) {
  down.SetCounterIndex(264);
  AddAdapter("KT590 5G Mobile Broadband Device", 123456, 654321);
  AddAdapter("Second adapter", 7, 8);
  const std::vector<BYTE> good = Block();
  CStringW matched;
  ASSERT_EQ(down.DeltaFromBlock(good.data(), good.size(), L"KT590", matched), 0.0);
  for (std::size_t n = 0; n < good.size(); n += 3) {
    // Each cut is a copy of exactly n bytes, so a memory checker can notice a read past its end.
    // Steps of 3 also end cuts in the middle of a field.
    const std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    const double r = down.DeltaFromBlock(cut.data(), cut.size(), L"Second", matched);
    EXPECT_TRUE(r == MFNetTraffic::kMalformed || r == MFNetTraffic::kNoInstance || r == 0.0) << n << " " << r;
  }
  // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
  std::mt19937 random(7);
  int malformed = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<BYTE> bad = good;
    for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = static_cast<BYTE>(random());
    // Four 0xFF bytes can turn a length or offset into a huge value. The start is at most size -
    // 5, which keeps the memset inside the block.
    if (i % 3 == 0) std::memset(bad.data() + random() % (bad.size() - 4), 0xFF, 4);
    malformed += down.DeltaFromBlock(bad.data(), bad.size(), L"Second", matched) == MFNetTraffic::kMalformed;
  }
  // Damage may land in bytes that do not matter, so single rounds are not judged; some must still
  // be reported as malformed.
  EXPECT_GT(malformed, 0);
}

// A sysfs tree: the net device sits on a child device of the PCI function.
TEST_F(NetTrafficTest, ARealModulesInterfaceIsFoundInSysfsByItsPciIds) {
  const fs::path sys = root.path() / "sys";
  const fs::path function = sys / "devices" / "pci0000:00" / "0000:04:00.0";
  fs::create_directories(function / "wwan0" / "net");
  // The ids are lower case with 0x here and upper case in the instance id, so the match cannot be
  // a plain text comparison.
  std::ofstream(function / "vendor") << "0x14c3\n";
  std::ofstream(function / "device") << "0x4d75\n";
  const fs::path other = sys / "devices" / "pci0000:00" / "0000:05:00.0";
  fs::create_directories(other);
  std::ofstream(other / "vendor") << "0x8086\n";
  std::ofstream(other / "device") << "0x1234\n";
  fs::create_directories(sys / "class" / "net" / "eth0");
  fs::create_directory_symlink(other, sys / "class" / "net" / "eth0" / "device");
  Counts(sys / "class" / "net" / "eth0" / "statistics", 1, 1);
  fs::create_directories(sys / "class" / "net" / "wwan0");
  // The link ends at the child folder, which has no vendor or device file. The search has to climb
  // to the parent function to find the ids.
  fs::create_directory_symlink(function / "wwan0", sys / "class" / "net" / "wwan0" / "device");
  fs::create_directories(sys / "class" / "net" / "wwan0" / "statistics");
  Counts(sys / "class" / "net" / "wwan0" / "statistics", 2000, 300);
  ::setenv(win32::host::kLinuxRootVariable, root.path().c_str(), 1);

  down.SetCounterIndex(264);
  // The zero counts go to a folder that the row does not name, so the growth of 600 below (2600 -
  // 2000) can come only from wwan0.
  AddAdapter("Real Modem", 0, 0, "PCI\\VEN_14C3&DEV_4D75&SUBSYS_00000000&REV_00\\4&1", false);
  CStringW matched;
  EXPECT_EQ(down.GetCounterDelta(L"Real Modem", matched), 0.0);
  Counts(sys / "class" / "net" / "wwan0" / "statistics", 2600, 300);
  EXPECT_EQ(down.GetCounterDelta(L"Real Modem", matched), 600.0);

  table.devices.back().instanceId = "PCI\\VEN_14C3&DEV_9999\\4&1";  // no interface carries these ids
  ASSERT_TRUE(win32::devices::Save(table));
  EXPECT_EQ(down.GetCounterDelta(L"Real Modem", matched), MFNetTraffic::kNoInstance);
}

}  // namespace
