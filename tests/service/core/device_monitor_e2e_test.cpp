// The installed service's device monitor end to end in a fresh host root
// with the simulated module: PortStatus follows the debug ports that the
// program's own "debugport" switches, and a module reboot gives "0" while the
// module is away, then the ports and the module's firmware version back once
// the interface is connected again.
#include <gtest/gtest.h>

#include <filesystem>

#include "service_install.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/ini.h"
#include "win32/service.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;

constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";
constexpr const char* kFirmware = "KT590.E2E.0815";

std::wstring Config(const wchar_t* section, const wchar_t* key) {
  wchar_t value[128] = {};
  GetPrivateProfileStringW(section, key, L"", value, 128, kConfig);
  return value;
}

class DeviceMonitorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = LayInstallFolder(root_.path());
    module_ = std::make_unique<sim::SimProcess>();
    ASSERT_EQ(module_->Order(std::string("set firmware ") + kFirmware), "ok");
    ASSERT_EQ(Run({"install"}).code, 0);
    ASSERT_TRUE(Eventually([&] { return Logs().find("VyxWorkStart -- with status: ") != std::string::npos; }))
        << Logs();
  }
  void TearDown() override {
    // Leave no service process behind, whatever the test did.
    StopAndDeleteService();
    module_.reset();
  }
  ProgramRun Run(const std::vector<std::string>& args) { return RunProgram((install_ / "PalvenorService").string(), args); }
  std::string Logs() const { return ServiceLogs(install_); }
  static bool PortStatusBecomes(const std::wstring& value) {
    return Eventually([&] { return Config(L"DebugPortControl", L"PortStatus") == value; });
  }

  testing_support::ScopedHostRoot root_;
  std::filesystem::path install_;
  std::unique_ptr<sim::SimProcess> module_;
};

TEST_F(DeviceMonitorEndToEnd, PortStatusFollowsTheDebugPortsThatTheProgramSwitches) {
  // The start publishes the GNSS port beside the adapter.
  EXPECT_TRUE(PortStatusBecomes(L"128")) << Logs();
  ProgramRun r = Run({"debugport", "on", "0", "MD,ADB"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(PortStatusBecomes(L"138")) << Logs();  // GNSS, MD logging (2) and ADB (8)
  r = Run({"debugport", "off", "0", "MD,ADB"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(PortStatusBecomes(L"128")) << Logs();
  EXPECT_NE(Logs().find("MD_LOGGING_PORT REMOVAL"), std::string::npos);
}

TEST_F(DeviceMonitorEndToEnd, AfterARebootThePortsAndTheModemVersionAreBack) {
  ASSERT_TRUE(PortStatusBecomes(L"128")) << Logs();
  ASSERT_TRUE(Eventually([] { return Config(L"Systeminfo", L"MODEMVERSION") == L"KT590.E2E.0815"; })) << Logs();
  // The module stays away until the service has seen it go: the service
  // may need longer than a reboot's downtime to handle every removal, and
  // a removal it handles once the module is back is another interface's.
  ASSERT_EQ(module_->Order("reboot hold"), "ok");
  EXPECT_TRUE(PortStatusBecomes(L"0")) << "while the module is away\n" << Logs();
  EXPECT_TRUE(Eventually([&] { return Logs().find("Thread: HandleMbimRemovalThread -> Started") != std::string::npos; }))
      << Logs();
  ASSERT_EQ(module_->Order("reboot release", 20s), "ok");
  EXPECT_TRUE(PortStatusBecomes(L"128")) << Logs();
  // Connected again: the arrival thread's initial state publishes the version.
  EXPECT_TRUE(Eventually([&] {
    const std::string logs = Logs();
    return logs.find("HandleMbimArrivalThread --", logs.find("Thread: HandleMbimRemovalThread -> Started")) !=
           std::string::npos;
  })) << Logs();
  EXPECT_TRUE(Eventually([] { return Config(L"Systeminfo", L"MODEMVERSION") == L"KT590.E2E.0815"; })) << Logs();
  const std::string logs = Logs();
  EXPECT_NE(logs.find("ARVEN_WWAN_Q7Z_NETADAPTER REMOVAL"), std::string::npos);
  EXPECT_NE(logs.find("ARVEN_WWAN_Q7Z_NETADAPTER ARRIVAL"), std::string::npos);
}

}  // namespace
