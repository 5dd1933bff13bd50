// The device-interface lookups over the host's device table: the hardware-id
// substring test, present and absent devices, and the node properties.
#include <gtest/gtest.h>

#include "service/DeviceMonitor.h"
#include "service/ServiceLog.h"
#include "support/host_root.h"
#include "win32/device_table.h"

namespace {

constexpr const char* kPortClass = "{0FBC87D3-225C-4DB1-B3B8-73C476638875}";

win32::devices::DeviceRow Port(const std::string& usb, int mi, bool present, std::uint32_t problem) {
  win32::devices::DeviceRow row;
  const std::string m = std::to_string(mi);
  row.instanceId = "USB\\" + usb + "&MI_" + m + "\\7&1&0&00" + m;
  row.friendlyName = "Port " + m;
  row.driverVersion = "1.2.3." + m;
  row.present = present;
  row.problemCode = problem;
  row.interfaces.push_back({kPortClass, "\\\\?\\USB#" + usb + "&MI_" + m + "#7&1&0&00" + m + "#" + kPortClass, ""});
  return row;
}

class DeviceLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debugLevel = 0;
    win32::devices::DeviceTable table;
    table.devices = {Port("VID_5C9A&PID_0594", 11, true, 0), Port("VID_5C9A&PID_0596", 10, false, 0),
                     Port("VID_5C9A&PID_0597", 13, true, 28)};
    ASSERT_TRUE(win32::devices::Save(table));
  }
  void TearDown() override { g_debugLevel = 2; }
  testing_support::ScopedHostRoot root_;
};

TEST_F(DeviceLookups, AnInterfaceIsFoundByAPartOfItsPath) {
  struct Case {
    const wchar_t* hwId;
    DWORD flags;
    int found;
    const wchar_t* pathPart;
  };
  const Case cases[] = {
      {L"VID_5C9A&PID_0594", 0, 1, L"MI_11"},
      {L"VID_5C9A&PID_059", 0, 1, L"MI_11"},   // a part of a longer id matches it
      {L"vid_5c9a&pid_0594", 0, 0, nullptr},   // letter case counts
      {L"VID_5C9A&PID_0596", 0, 0, nullptr},   // not present
      {L"VID_5C9A&PID_0596", 1, 1, L"MI_10"},  // listed with all devices
      {L"VID_5C9A&PID_0599", 1, 0, nullptr},
      {L"", 0, 1, L"MI_11"},                   // the first entry
  };
  for (const auto& c : cases) {
    wchar_t out[260] = L"untouched";
    EXPECT_EQ(DeviceMonitor::SetDeviceInterfaceId(out, kModulePortInterfaceClass, c.hwId, c.flags), c.found);
    if (c.pathPart)
      EXPECT_NE(std::wstring(out).find(c.pathPart), std::wstring::npos);
    else
      EXPECT_STREQ(out, L"untouched");
  }
  wchar_t out[260] = L"untouched";
  EXPECT_EQ(DeviceMonitor::SetDeviceInterfaceId(out, kGnssInterfaceClass, L"VID", 1), 0);
}

// A path that does not fit the callers' 260 characters is passed over, never
// cut (a cut path would name another interface); a later one that fits is
// found.
TEST_F(DeviceLookups, APathOfTwoHundredSixtyCharactersCountsAsNotFound) {
  for (const std::size_t length : {259u, 260u, 300u}) {
    SCOPED_TRACE(length);
    win32::devices::DeviceRow row = Port("VID_1111&PID_0001", 20, true, 0);
    std::string& path = row.interfaces[0].path;
    path.insert(path.size() - std::string(kPortClass).size() - 1, length - path.size(), 'x');
    ASSERT_EQ(path.size(), length);
    win32::devices::DeviceTable table = win32::devices::Load();
    table.devices.insert(table.devices.begin(), row);
    ASSERT_TRUE(win32::devices::Save(table));
    wchar_t out[260] = L"untouched";
    const int found = DeviceMonitor::SetDeviceInterfaceId(out, kModulePortInterfaceClass, L"VID_1111", 0);
    if (length < 260) {
      EXPECT_EQ(found, 1);
      EXPECT_EQ(std::wstring(out).size(), length);
    } else {
      EXPECT_EQ(found, 0);
      EXPECT_STREQ(out, L"untouched");
    }
    // The hardware id of every entry: the long one is skipped, the next taken.
    EXPECT_EQ(DeviceMonitor::SetDeviceInterfaceId(out, kModulePortInterfaceClass, L"USB#", 0), 1);
    EXPECT_NE(std::wstring(out).find(length < 260 ? L"VID_1111" : L"PID_0594"), std::wstring::npos);
    table.devices.erase(table.devices.begin());
    ASSERT_TRUE(win32::devices::Save(table));
  }
}

TEST_F(DeviceLookups, NodePropertiesOfPresentDevices) {
  wchar_t md[260], absent[260], adb[260];
  ASSERT_EQ(DeviceMonitor::SetDeviceInterfaceId(md, kModulePortInterfaceClass, L"PID_0594", 0), 1);
  ASSERT_EQ(DeviceMonitor::SetDeviceInterfaceId(absent, kModulePortInterfaceClass, L"PID_0596", 1), 1);
  ASSERT_EQ(DeviceMonitor::SetDeviceInterfaceId(adb, kModulePortInterfaceClass, L"PID_0597", 1), 1);
  wchar_t text[260] = {};
  EXPECT_EQ(DeviceMonitor::SetDeviceVersion(md, text), 1);
  EXPECT_STREQ(text, L"1.2.3.11");
  EXPECT_EQ(DeviceMonitor::SetDriverFriendlyName(md, text), 1);
  EXPECT_STREQ(text, L"Port 11");
  EXPECT_EQ(DeviceMonitor::SetDeviceVersion(md, nullptr), 1);  // read, though nowhere to put it
  EXPECT_EQ(DeviceMonitor::SetDeviceVersion(absent, text), 0);
  DWORD problem = 99;
  EXPECT_EQ(DeviceMonitor::GetDeviceProblemCode(md, &problem), 1);
  EXPECT_EQ(problem, 0u);
  EXPECT_EQ(DeviceMonitor::GetDeviceProblemCode(adb, &problem), 1);
  EXPECT_EQ(problem, 28u);
  problem = 99;
  EXPECT_EQ(DeviceMonitor::GetDeviceProblemCode(absent, &problem), 0);
  EXPECT_EQ(problem, 99u);
}

}  // namespace
