// The device monitor against the simulated module: the rows that the start
// fills follow their own devices only, PortStatus publishes the present
// debug ports, a problem number tells why a port went (and a failing one
// starts the yellow bang while logging), the handlers of the adapter, MD
// logging and GNSS rows call their parts, the wait for the ADB port wakes on
// its arrival, and a module reboot ends with the interface connected again.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <regex>
#include <string>

#include "../mbim/hook_recorder.h"
#include "../mbim/service_fixture.h"
#include "service/DeviceInstanceFile.h"
#include "service/DeviceMonitor.h"
#include "service/EventRecorder.h"
#include "service/ExtensionCommands.h"
#include "service/MbimInterfaceThreads.h"
#include "service/MbnClient.h"
#include "service/ServiceParts.h"
#include "service/ServiceSettings.h"
#include "service/WorkSequence.h"
#include "sim/row_names.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

using namespace std::chrono_literals;
using service_test::Eventually;
using service_test::g_calls;
using service_test::HookRecorder;
using Clock = std::chrono::steady_clock;

constexpr auto kBound = 10s;  // notifications under a loaded machine
const std::regex kPrefix(R"(^\d{4}-\d{1,2}-\d{1,2}\t\d\d:\d\d:\d\d\.\d{3}\t)");

// What the handlers call in other parts of the service.
HookRecorder g_parts;
// Whether the modem trace counts as running; off but where a test waits for
// the stop thread it starts.
std::atomic<bool> g_modemTraceRunning{false};

class DeviceMonitorTest : public service_test::ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    std::filesystem::create_directories(InstallPath(L"\\Config"));
    std::filesystem::create_directories(root.path() / "C" / "Telephonylogs");
    ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs"), 0);
    service_test::InstallRecorder();
    ServiceHooks& h = Hooks();
    h.QueryNetAdapterDeviceState = [] { g_parts.Add("QueryNetAdapter"); };
    h.GetNetApaterDeviceVersion = [] { g_parts.Add("NetVersion"); };
    h.SystemInfoGetGNSSVer = [] { g_parts.Add("GnssVersion"); };
    h.StartThreadModemTrace = [] { g_parts.Add("StartModemTrace"); };
    h.ModemTraceRunning = [] { return g_modemTraceRunning.load(); };
    h.VyxModemTraceStopThread = [] { g_parts.Add("StopModemTrace"); };
    InstallServiceParts();
    ParserDeviceInstanceCfg();
    StartSimulator();
    Connect();
    InitDeviceTable();
    g_calls.Take();
    g_parts.Take();
  }
  void TearDown() override {
    // No handler runs once the rows' notifications are cancelled.
    DeviceMonitor::CancelDeviceNotifications();
    ServiceFixture::TearDown();
    WaitMbimInterfaceThreads();
    CloseHistoryEvent();
    Hooks() = ServiceHooks{};
    g_settings.isServiceLogging = 0;
    g_modemTraceRunning = false;
  }

  static std::wstring Config(const wchar_t* section, const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(section, key, L"", value, 64, ConfigIniPath().c_str());
    return value;
  }
  static std::wstring PortStatus() { return Config(L"DebugPortControl", L"PortStatus"); }
  static bool PortStatusBecomes(const std::wstring& value) {
    return Eventually([&] { return PortStatus() == value; }, kBound);
  }
  static void Switch(std::uint32_t ports, std::uint32_t on) {
    ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(ports, on), S_OK);
  }
  // The recorder's device lines (those of the rows) written since the last
  // call, without their time prefix.
  std::string DeviceLines() {
    const std::string text =
        service_test::ReadFile((root.path() / "C" / "Telephonylogs" / "Event_Recorder.txt").string());
    std::string out;
    std::istringstream in(text.substr(seen_));
    for (std::string line; std::getline(in, line);) {
      line = std::regex_replace(line, kPrefix, "");
      if (line.rfind("   DeviceState changed", 0) == 0) out += line + "\n";
    }
    seen_ = text.size();
    return out;
  }
  // The parts' calls once `done` holds for all of them (or the bound passes).
  static std::string PartsUntil(const std::function<bool(const std::string&)>& done) {
    std::string all;
    Eventually(
        [&] {
          const std::string more = g_parts.Take();
          if (!more.empty()) all += (all.empty() ? "" : " ") + more;
          return done(all);
        },
        kBound);
    return all;
  }
  static std::string PartsOnce(const std::string& expected) {
    return PartsUntil([&](const std::string& all) { return all.size() >= expected.size(); });
  }
  // Waits for the device lines an order brings.
  void ExpectLines(const std::string& order, const std::string& lines) {
    ASSERT_EQ(simulator->Order(order), "ok") << order;
    std::string got;
    Eventually([&] { return (got += DeviceLines()) == lines; }, kBound);
    EXPECT_EQ(got, lines) << order;
  }

 private:
  std::size_t seen_ = 0;
};

TEST_F(DeviceMonitorTest, PortStatusFollowsThePresentPorts) {
  // Only the GNSS port beside the adapter: rows 9 and 10 both, bit 7 once.
  EXPECT_EQ(g_monitoredDevices[9].DeviceState.load(), 1);
  EXPECT_EQ(g_monitoredDevices[10].DeviceState.load(), 1);
  EXPECT_EQ(PortStatus(), L"128");
  for (const std::uint32_t bit : {1u, 2u, 4u, 8u, 16u, 32u, 64u}) {
    SCOPED_TRACE(bit);
    Switch(bit, 1);
    EXPECT_TRUE(PortStatusBecomes(std::to_wstring(128 + bit)));
    Switch(bit, 0);
    EXPECT_TRUE(PortStatusBecomes(L"128"));
  }
  Switch(2, 1);
  EXPECT_TRUE(PortStatusBecomes(L"130"));
  ASSERT_EQ(simulator->Order("drop gnss"), "ok");
  EXPECT_TRUE(PortStatusBecomes(L"2"));
  // Without the network adapter nothing counts.
  ASSERT_EQ(simulator->Order("drop pcie"), "ok");
  EXPECT_TRUE(PortStatusBecomes(L"0"));
  EXPECT_EQ(g_monitoredDevices[3].DeviceState.load(), 1);
  ASSERT_EQ(simulator->Order("restore gnss"), "ok");
  ASSERT_EQ(simulator->Order("restore pcie"), "ok");
  EXPECT_TRUE(PortStatusBecomes(L"130"));
}

TEST_F(DeviceMonitorTest, APortOfTheSameClassLeavesTheOtherRowsAlone) {
  // Nine rows watch the port class; only the flash port's row moves, and a
  // port that vanishes completely leaves no problem line.
  ExpectLines("restore flash",
              "   DeviceState changed: ***** FLASH_PORT_DEVICE <--- ARRIVAL\n"
              "   DeviceState changed: FLASH_PORT_DEVICE: " +
                  std::string(sim::kPortDriverVersion) + "\n");
  ExpectLines("drop flash", "   DeviceState changed: ***** FLASH_PORT_DEVICE ---> REMOVAL\n");
  EXPECT_EQ(g_monitoredDevices[0].DeviceState.load(), 0);
  EXPECT_NE(CopyRowTexts(0).InterfaceId.find(L"PID_0591"), std::wstring::npos) << "the old path stays";
  EXPECT_FALSE(Logged("Problem Code"));
}

TEST_F(DeviceMonitorTest, AProblemNumberTellsWhyAPortWentAndAFailingOneStartsTheYellowBang) {
  Switch(2, 1);
  ASSERT_TRUE(PortStatusBecomes(L"130"));
  DeviceLines();
  struct Case {
    int code, logging;
    bool yellowBang;
  };
  for (const Case c : {Case{22, 1, false}, Case{10, 1, true}, Case{10, 0, false}}) {
    SCOPED_TRACE(c.code);
    g_settings.isServiceLogging = c.logging;
    ExpectLines("problem debug-md " + std::to_string(c.code),
                "   DeviceState changed: ***** MD_LOGGING_PORT ---> REMOVAL\n"
                "   DeviceState changed: ***** MD_LOGGING_PORT Problem Code: " +
                    std::to_string(c.code) + "\n");
    EXPECT_TRUE(PortStatusBecomes(L"128"));
    EXPECT_EQ(g_calls.Take().find("StartYellowBang") != std::string::npos, c.yellowBang);
    ExpectLines("problem debug-md 0",
                "   DeviceState changed: ***** MD_LOGGING_PORT <--- ARRIVAL\n"
                "   DeviceState changed: MD_LOGGING_PORT: " +
                    std::string(sim::kPortDriverVersion) + "\n");
    EXPECT_TRUE(PortStatusBecomes(L"130"));
  }
}

TEST_F(DeviceMonitorTest, TheAdapterMdLoggingAndGnssRowsCallTheirParts) {
  EXPECT_EQ(CopyRowTexts(1).driverVersion, win32::Utf8ToWide(sim::kAdapterDriverVersion));
  EXPECT_EQ(CopyRowTexts(9).driverVersion, win32::Utf8ToWide(sim::kGnssPortDriverVersion));
  EXPECT_EQ(CopyRowTexts(10).driverVersion, win32::Utf8ToWide(sim::kGnssPortDriverVersion));

  ASSERT_EQ(simulator->Order("driver gnss 7.7.7.7"), "ok");
  ASSERT_EQ(simulator->Order("drop gnss"), "ok");
  EXPECT_EQ(PartsOnce("GnssVersion GnssVersion"), "GnssVersion GnssVersion");
  ASSERT_EQ(simulator->Order("restore gnss"), "ok");
  EXPECT_EQ(PartsOnce("GnssVersion GnssVersion"), "GnssVersion GnssVersion");
  EXPECT_EQ(CopyRowTexts(9).driverVersion, L"7.7.7.7");

  g_modemTraceRunning = true;
  Switch(2, 1);
  EXPECT_EQ(PartsOnce("StartModemTrace"), "StartModemTrace");
  Switch(2, 0);
  EXPECT_EQ(PartsOnce("StopModemTrace"), "StopModemTrace");
  EXPECT_TRUE(Logged("DeviceMonitor::OnDeviceInterfaceRemoval: STOP Modem trace thread created\n"));

  ASSERT_EQ(simulator->Order("drop pcie"), "ok");
  EXPECT_EQ(PartsOnce("QueryNetAdapter NetVersion StopModemTrace"), "QueryNetAdapter NetVersion StopModemTrace");
  // The adapter's row and the interface's arrival thread both start the
  // modem trace.
  ASSERT_EQ(simulator->Order("restore pcie"), "ok");
  const auto starts = [](const std::string& all) {
    std::size_t n = 0;
    for (auto at = all.find("StartModemTrace"); at != std::string::npos; at = all.find("StartModemTrace", at + 1)) ++n;
    return n;
  };
  const std::string parts = PartsUntil([&](const std::string& all) { return starts(all) >= 2; });
  EXPECT_EQ(starts(parts), 2u) << parts;
  EXPECT_NE(parts.find("QueryNetAdapter NetVersion"), std::string::npos) << parts;
}

TEST_F(DeviceMonitorTest, TheWaitForTheAdbPortWakesOnItsArrival) {
  auto start = Clock::now();
  EXPECT_FALSE(WaitForAdbPort(200));
  EXPECT_GE(Clock::now() - start, 200ms);
  start = Clock::now();
  EXPECT_FALSE(WaitForAdbPort(0));
  EXPECT_GE(Clock::now() - start, 10ms) << "one check and its step";

  auto waiting = std::async(std::launch::async, [] {
    const auto begun = Clock::now();
    const bool arrived = WaitForAdbPort(60000);
    return std::make_pair(arrived, Clock::now() - begun);
  });
  std::this_thread::sleep_for(50ms);  // most likely waiting by now; present or not, it must say so
  Switch(8, 1);
  const auto [arrived, took] = waiting.get();
  EXPECT_TRUE(arrived);
  EXPECT_LT(took, 30s);

  start = Clock::now();
  EXPECT_TRUE(WaitForAdbPort(5000));
  EXPECT_LT(Clock::now() - start, 5ms) << "already present: no wait";
}

TEST_F(DeviceMonitorTest, ARebootEndsWithTheInterfaceConnectedAndThePortsBack) {
  ASSERT_EQ(simulator->Order("set firmware KT590.REBOOTED.01"), "ok");
  auto reboot = std::async(std::launch::async, [&] { return simulator->Order("reboot", 20s); });
  EXPECT_TRUE(PortStatusBecomes(L"0")) << "the module is away";
  ASSERT_EQ(reboot.get(), "ok");
  EXPECT_TRUE(PortStatusBecomes(L"128"));
  EXPECT_TRUE(Eventually([] { return bInterfaceConnected.load() == 1; }, kBound));
  EXPECT_TRUE(Eventually([] { return Config(L"Systeminfo", L"MODEMVERSION") == L"KT590.REBOOTED.01"; }, kBound));
  WaitMbimInterfaceThreads();
  const std::string recorded =
      service_test::ReadFile((root.path() / "C" / "Telephonylogs" / "Event_Recorder.txt").string());
  const auto removal = recorded.find("   ***** MBIM Interface -> Removal\n");
  const auto arrival = recorded.rfind("   ***** MBIM Interface <- Arrival\n");
  ASSERT_NE(removal, std::string::npos);
  ASSERT_NE(arrival, std::string::npos);
  EXPECT_LT(removal, arrival);
  // The arrival's initial state comes without its banners.
  EXPECT_NE(recorded.find("   FirmwareInfo: KT590.REBOOTED.01\n", arrival), std::string::npos);
  EXPECT_EQ(recorded.find(kInitialStateBanner), std::string::npos);
}

TEST(DeviceMonitorTable, AHandleOutsideTheTableIsRefused) {
  testing_support::ScopedHostRoot root;
  EXPECT_EQ(DeviceMonitor::InitializeMonitor(32, kModulePortInterfaceClass, L"VID_X", L"OUTSIDE"), 0);
  EXPECT_EQ(DeviceMonitor::InitializeMonitor(1000, kModulePortInterfaceClass, L"VID_X", L"OUTSIDE"), 0);
  EXPECT_EQ(DeviceMonitor::InitializeMonitor(31, kModulePortInterfaceClass, L"VID_X", L"LAST"), 1);
  EXPECT_TRUE(g_monitoredDevices[31].filled.load());
  EXPECT_EQ(CopyRowTexts(31).name, L"LAST");
  EXPECT_EQ(g_monitoredDevices[31].DeviceState.load(), 0);
  DeviceMonitor::CancelDeviceNotifications();
  g_monitoredDevices[31].filled = false;
  // The host's table is always current: a re-scan only asks.
  EXPECT_TRUE(DeviceMonitor::ScanForHardwareChanges());
}

}  // namespace
