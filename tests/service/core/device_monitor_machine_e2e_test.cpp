// The installed service's device monitor in a host root that follows the
// machine: a synthetic sysfs tree whose module (a PCI function with WWAN AT
// and MBIM ports, and the GNSS port as a USB serial function) leads to the
// simulated module's ptys. The service publishes the module's port status
// and system information, and follows the GNSS port's removal and arrival
// as the kernel's device events announce them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "service_install.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "support/scratch_folder.h"
#include "support/synthetic_machine.h"
#include "win32/ini.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;

constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";
constexpr const char* kBdf = "0000:04:00.0";

std::wstring Config(const wchar_t* section, const wchar_t* key) {
  wchar_t value[128] = {};
  GetPrivateProfileStringW(section, key, L"", value, 128, kConfig);
  return value;
}

TEST(DeviceMonitorOnTheMachine, PublishesTheModuleAndFollowsItsPortsThroughDeviceEvents) {
  // The simulated module's own host, which only the simulator reads: the
  // programs see the machine's table.
  testing_support::ScratchFolder simHost("kt590-sim");
  sim::SimProcess::Options options;
  options.hostRoot = simHost.path();
  sim::SimProcess module(options);
  ASSERT_EQ(module.Order("set firmware KT590.MACHINE.0001"), "ok");

  testing_support::SyntheticMachine machine;
  machine.AddPciFunction(kBdf, 0x14C3, 0x4D75, 0x0D4000, "kt590_wwan", "2.3.1");
  machine.AddWwanPort(kBdf, "wwan0at0", "AT", module.port("at").path);
  machine.AddWwanPort(kBdf, "wwan0mbim0", "MBIM", module.mbimPath());
  machine.AddNetInterface(kBdf, "wwan0", "02:00:00:12:34:56");
  machine.AddUsbSerial("1-3", 0x5C9A, 0x0592, 4, "ttyUSB0", module.port("gnss").path);

  testing_support::ScopedHostRoot root;
  std::ofstream(root.path() / "facts.ini") << "[Devices]\nSource=machine\n";
  const auto install = LayInstallFolder(root.path());
  const auto logs = [&] { return ServiceLogs(install); };
  // No service process is left behind, whatever the test finds.
  struct StopAtEnd {
    ~StopAtEnd() { StopAndDeleteService(); }
  } stopAtEnd;
  ASSERT_EQ(RunProgram((install / "PalvenorService").string(), {"install"}).code, 0);
  const auto portStatus = [](const std::wstring& v) {
    return Eventually([&] { return Config(L"DebugPortControl", L"PortStatus") == v; });
  };
  EXPECT_TRUE(portStatus(L"128")) << logs();
  EXPECT_TRUE(Eventually([] { return Config(L"Systeminfo", L"MODEMVERSION") == L"KT590.MACHINE.0001"; })) << logs();

  const std::string removed = machine.Remove("tty/ttyUSB0");
  ASSERT_GE(machine.SendUevent("remove", removed, "tty", "ttyUSB0"), 1);
  EXPECT_TRUE(portStatus(L"0")) << "the GNSS port is gone\n" << logs();

  const std::string added = machine.AddUsbSerial("1-3", 0x5C9A, 0x0592, 4, "ttyUSB0", module.port("gnss").path);
  ASSERT_GE(machine.SendUevent("add", added, "tty", "ttyUSB0"), 1);
  EXPECT_TRUE(portStatus(L"128")) << "the GNSS port is back\n" << logs();
}

}  // namespace
