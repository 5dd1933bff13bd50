// The service program end to end in a fresh host root with the simulated
// module: install registers and starts the service, the running service
// answers a request written into config.ini as a control program writes it,
// follows a logoff, and remove stops and deletes it; debugport switches the
// GNSS test port; power and display events reach the running service;
// without the network adapter the program ends with 1.
#include <gtest/gtest.h>
#include <signal.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "service_install.h"
#include "sim/row_names.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/registry.h"
#include "win32/service.h"

namespace {

using namespace service_test;

constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";

SERVICE_STATUS Status() {
  SERVICE_STATUS s{};
  s.dwCurrentState = 0;
  SC_HANDLE m = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE h = OpenServiceW(m, L"PalvenorService", SERVICE_QUERY_STATUS);
  if (h) QueryServiceStatus(h, &s);
  if (h) CloseServiceHandle(h);
  CloseServiceHandle(m);
  return s;
}

std::wstring RegText(const wchar_t* value) {
  wchar_t buf[512] = {};
  DWORD size = sizeof buf;
  RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\PalvenorService", value, RRF_RT_ANY, nullptr,
               buf, &size);
  return buf;
}

bool HasRow(const std::string& friendlyName) {
  for (const auto& r : win32::devices::Load().devices)
    if (r.friendlyName == friendlyName) return true;
  return false;
}

class ServiceProgram : public ::testing::Test {
 protected:
  void SetUp() override { install_ = LayInstallFolder(root_.path()); }
  // Leave no service process behind, whatever the test did.
  void TearDown() override { StopAndDeleteService(); }
  ProgramRun Run(const std::vector<std::string>& args) { return RunProgram((install_ / "PalvenorService").string(), args); }
  std::string Logs() const { return ServiceLogs(install_); }
  int Config(const wchar_t* section, const wchar_t* key) { return GetPrivateProfileIntW(section, key, -1, kConfig); }

  testing_support::ScopedHostRoot root_;
  std::filesystem::path install_;
};

TEST_F(ServiceProgram, InstallsAnswersARequestAndIsRemoved) {
  sim::SimProcess module;
  // Logging asked for, but not kept across a start: the start turns it off.
  WritePrivateProfileStringW(L"Modembroadbandlog", L"isServiceLogging", L"1", kConfig);

  ProgramRun r = Run({"install"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("PalvenorService installed successfully\n"), std::string::npos) << r.out;
  EXPECT_EQ(RegText(L"ImagePath"), L"\"C:\\Program Files\\Arven\\Palvenor\\PalvenorService\"");
  EXPECT_EQ(RegText(L"Description"), L"This service capture the host and modem trace.");
  EXPECT_EQ(RegText(L"DisplayName"), L"Palvenor Service");
  // The start's last line comes just after the monitor threads are made.
  ASSERT_TRUE(Eventually([&] { return Logs().find("VyxWorkStart -- with status: ") != std::string::npos; }))
      << Logs();
  EXPECT_EQ(Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_NE(Logs().find("StartMonitorThread all create OK"), std::string::npos);
  EXPECT_NE(Logs().find("VyxWorkStart -- with status: OK"), std::string::npos) << Logs();
  EXPECT_EQ(Config(L"Modembroadbandlog", L"isServiceLogging"), 0);
  EXPECT_EQ(Config(L"Modemflash", L"StartFlash"), 0);

  r = Run({"install"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("SvcInstall: CreateService failed\n"), std::string::npos) << r.out;

  // A control program's request: its keys, then PleaseRead.
  WritePrivateProfileStringW(L"Modembroadbandlog", L"isServiceLogging", L"1", kConfig);
  WritePrivateProfileStringW(L"ServiceParameter", L"PleaseRead", L"1", kConfig);
  EXPECT_TRUE(Eventually([&] { return Config(L"ServiceParameter", L"PleaseRead") == 0; }));
  EXPECT_TRUE(Eventually(
      [&] { return Logs().find("DistributeSignal: Detect isServiceLogging change to 1.") != std::string::npos; }))
      << Logs();

  r = RunProgram(KT590_HOST_TOOL, {"event", "session", "logoff"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Eventually([&] { return Logs().find("HandlerPCRoutine CTRL_LOGOFF_EVENT") != std::string::npos; }));
  EXPECT_EQ(Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));

  r = Run({"remove"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("PalvenorService removed successfully\n"), std::string::npos) << r.out;
  EXPECT_NE(Logs().find("Thread: ParseConfigThread <- Exit"), std::string::npos);
  EXPECT_NE(Logs().find("VyxWorkClose ++"), std::string::npos);
  EXPECT_EQ(Status().dwCurrentState, 0u);  // no such service any more
  // Every report the manager got: pending states carry rising check points.
  std::istringstream reports(ReadText(win32::services::RunFolder(L"PalvenorService") / "status.log"));
  DWORD state = 0, checkPoint = 0, hint = 0, last = 0;
  std::vector<DWORD> states;
  while (reports >> state >> checkPoint >> hint) {
    states.push_back(state);
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) {
      if (checkPoint) {
        EXPECT_GT(checkPoint, last);
        last = checkPoint;
      }
    } else {
      EXPECT_EQ(checkPoint, 0u);
    }
  }
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states.back(), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(states[states.size() - 2], static_cast<DWORD>(SERVICE_STOP_PENDING));
}

TEST_F(ServiceProgram, AShutdownIsHandledAndSigtermEndsTheService) {
  sim::SimProcess module;
  ASSERT_EQ(Run({"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));
  ProgramRun r = RunProgram(KT590_HOST_TOOL, {"event", "session", "shutdown"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Eventually([&] { return Logs().find("HandlerPCRoutine CTRL_SHUTDOWN_EVENT") != std::string::npos; }));
  EXPECT_EQ(Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));  // logging is off: nothing else

  // The machine going down: the handlers run, then the process ends.
  long long pid = 0;
  std::istringstream in(ReadText(win32::services::RunFolder(L"PalvenorService") / "status"));
  for (int i = 0; i < 8; ++i) in >> pid;
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  EXPECT_TRUE(Eventually([&] { return Status().dwCurrentState == SERVICE_STOPPED; }));
  const std::string logs = Logs();
  EXPECT_NE(logs.find("HandlerPCRoutine CTRL_SHUTDOWN_EVENT", logs.find("HandlerPCRoutine CTRL_SHUTDOWN_EVENT") + 1),
            std::string::npos);
  // Installed still: the manager can start it again, as at the next boot.
  r = RunProgram(KT590_HOST_TOOL, {"service", "boot"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Eventually([&] { return Status().dwCurrentState == SERVICE_RUNNING; }));
}

TEST_F(ServiceProgram, PowerAndDisplayEventsReachTheRunningService) {
  std::ofstream(root_.path() / "facts.ini") << "[Power]\nAoAc=1\n";  // a machine with modern standby
  sim::SimProcess module;
  ASSERT_EQ(Run({"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("VyxWorkStart -- with status: ") != std::string::npos; }));
  EXPECT_NE(Logs().find("DeviceMonitor::RegisterPowerNotification...\n"), std::string::npos) << Logs();
  EXPECT_NE(Logs().find("CheckModernStandbyCapability: Support AOAC\n"), std::string::npos) << Logs();
  // The display registration is answered with the display's state at once.
  EXPECT_TRUE(Eventually([&] { return Logs().find("ScreenState changed: **** SCREEN ON\n") != std::string::npos; }))
      << Logs();

  for (const auto& [args, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"event", "power", "suspend"}, "\t PowerState changed: **** PBT_APMSUSPEND!\n"},
           {{"event", "display", "off"}, "ScreenState changed: **** SCREEN OFF\n"},
           {{"event", "power", "resume-auto"}, "\t PowerState changed: **** PBT_APMRESUMEAUTOMATIC!\n"}}) {
    const ProgramRun r = RunProgram(KT590_HOST_TOOL, args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Eventually([&] { return Logs().find(line) != std::string::npos; })) << line << Logs();
  }
  EXPECT_EQ(Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  ASSERT_EQ(Run({"remove"}).code, 0);
  const std::string logs = Logs();
  EXPECT_NE(logs.find("DeviceMonitor::UnRegisterPowerNotification: --\n"), std::string::npos) << logs;
  EXPECT_NE(logs.find("DeviceMonitor::UnRegisterScreenNotification: --\n"), std::string::npos) << logs;
}

TEST_F(ServiceProgram, DebugPortSwitchesTheGnssTestPort) {
  sim::SimProcess module;
  ProgramRun r = Run({"debugport", "on", "0", "GNSSTEST", "Port"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(HasRow("KT590 QUVE GNSS Test Port (COM27)"));
  EXPECT_NE(r.out.find("Debugport control -> OK!"), std::string::npos);
  r = Run({"debugport", "off", "0", "GNSSTEST", "Port"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(HasRow("KT590 QUVE GNSS Test Port (COM27)"));
}

// A debugport run prunes the service log folder to ten files; the log the
// running service still writes sorts first there, and is kept.
TEST_F(ServiceProgram, ADebugportRunKeepsTheRunningServicesLog) {
  sim::SimProcess module;
  ASSERT_EQ(Run({"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));
  std::filesystem::path running;
  for (const auto& e : std::filesystem::directory_iterator(install_ / "Service_log"))
    if (ReadText(e.path()).find("StartMonitorThread all create OK") != std::string::npos) running = e.path();
  ASSERT_FALSE(running.empty());
  for (int i = 0; i < 10; ++i)
    std::ofstream(install_ / "Service_log" / ("2999-01-0" + std::to_string(i) + "_00_00_00.txt"));
  const ProgramRun r = Run({"debugport", "on", "0", "GNSSTEST", "Port"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_FALSE(std::filesystem::exists(install_ / "Service_log" / "2999-01-00_00_00_00.txt"));
  // The service goes on writing the same file.
  ASSERT_EQ(Run({"remove"}).code, 0);
  EXPECT_NE(ReadText(running).find("VyxWorkClose ++"), std::string::npos);
}

TEST_F(ServiceProgram, WithoutTheNetworkAdapterNothingIsInstalled) {
  const ProgramRun r = Run({"install"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "NetAdapter Driver is not available, check device!\n");
  EXPECT_EQ(RegText(L"ImagePath"), L"");
}

// The sources of the host's Windows facts: a folder of the test's own that
// stands for "/", named in the environment while the object lives.
class LinuxSources {
 public:
  explicit LinuxSources(const std::filesystem::path& folder) : folder_(folder) {
    ::setenv(win32::host::kLinuxRootVariable, folder_.c_str(), 1);
  }
  ~LinuxSources() { ::unsetenv(win32::host::kLinuxRootVariable); }
  void Put(const std::string& file, const std::string& text) {
    std::filesystem::create_directories((folder_ / file).parent_path());
    std::ofstream(folder_ / file) << text;
  }

 private:
  std::filesystem::path folder_;
};

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring SystemInfoKey(const wchar_t* key) {
  wchar_t value[512] = {};
  GetPrivateProfileStringW(L"Systeminfo", key, L"<missing>", value, 512, kConfig);
  return value;
}

TEST_F(ServiceProgram, TheStartPublishesTheSystemInformation) {
  // Before anything uses the host root's registry: the machine it takes its
  // Windows facts from, and the processor the service reads before its entry.
  LinuxSources machine(root_.path() / "linux");
  machine.Put("sys/class/dmi/id/bios_version", "R2.07\n");
  machine.Put("etc/os-release", "PRETTY_NAME=\"Testix 13\"\nID=testix\nVERSION_ID=13\nVERSION_CODENAME=trixie\n");
  machine.Put("proc/sys/kernel/osrelease", "6.12.9-3-amd64\n");
  std::ofstream(root_.path() / "facts.ini")
      << "[Cpu]\nVendor=GenuineIntel\nBrand=Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\n";

  sim::SimProcess module;
  const std::string firmware = "89590.1000.00.31.07.00";
  ASSERT_EQ(module.Order("set firmware " + firmware), "ok");
  ASSERT_EQ(Run({"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("VyxWorkStart -- with status: ") != std::string::npos; }))
      << Logs();

  EXPECT_EQ(SystemInfoKey(L"CPUID"), L"Tiger Lake");
  EXPECT_EQ(SystemInfoKey(L"BIOSVER"), L"R2.07");
  EXPECT_EQ(SystemInfoKey(L"SYSTEMSKU"), L"N/A");  // no product_sku on this machine
  EXPECT_EQ(SystemInfoKey(L"OSVERSION"), L"13.trixie.6.12.9-3-amd64");
  EXPECT_EQ(SystemInfoKey(L"XGENDATAVER"), L"N/A");
  EXPECT_EQ(SystemInfoKey(L"GNSSVERSION"), Wide(sim::kGnssPortDriverVersion));
  EXPECT_EQ(SystemInfoKey(L"UDEVERSION"), Wide(sim::kAdapterDriverVersion));
  // Written once MBIM is connected.
  EXPECT_TRUE(Eventually([&] { return SystemInfoKey(L"MODEMVERSION") == Wide(firmware); }))
      << SystemInfoKey(L"MODEMVERSION");
  // The GNSS port leaving and coming back with another driver; the adapter
  // leaving (the driver versions follow their rows).
  ASSERT_EQ(module.Order("drop gnss"), "ok");
  EXPECT_TRUE(Eventually([&] { return SystemInfoKey(L"GNSSVERSION") == L"N/A"; })) << SystemInfoKey(L"GNSSVERSION");
  ASSERT_EQ(module.Order("driver gnss 2.5.0.1"), "ok");
  ASSERT_EQ(module.Order("restore gnss"), "ok");
  EXPECT_TRUE(Eventually([&] { return SystemInfoKey(L"GNSSVERSION") == L"2.5.0.1"; })) << SystemInfoKey(L"GNSSVERSION");
  ASSERT_EQ(module.Order(std::string("drop ") + sim::kAdapterRow), "ok");
  EXPECT_TRUE(Eventually([&] { return SystemInfoKey(L"UDEVERSION") == L"N/A"; })) << SystemInfoKey(L"UDEVERSION");
  ASSERT_EQ(module.Order(std::string("restore ") + sim::kAdapterRow), "ok");  // remove needs the adapter
  EXPECT_TRUE(Eventually([&] { return SystemInfoKey(L"UDEVERSION") == Wide(sim::kAdapterDriverVersion); }));
  EXPECT_EQ(Run({"remove"}).code, 0);
}

}  // namespace
