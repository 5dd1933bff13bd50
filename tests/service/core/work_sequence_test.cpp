// The start and stop sequences in this process, with a recorder in the hook
// table: the device table's rows in order, the start-up scenario's five
// switches, logging kept or not across a start, and the stop's order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "service/RequestChannel.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "service/WorkSequence.h"
#include "support/host_root.h"
#include "win32/devguid.h"
#include "win32/device_table.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/systime.h"
#include "win32/text.h"

namespace {

// Keeps the hook calls in the order they came. The hooks may run on the service's threads while a
// test reads, so each access takes the lock, and Calls hands out a copy that can be walked without
// it.
class Recorder {
 public:
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(call);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  // Filters the copy from Calls and must not hold the lock itself, as the mutex is not recursive.
  // The order of the calls is kept.
  std::vector<std::string> Starting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> calls_;
};

// Gives each test an install folder of its own, a copy of the program's config.ini and hooks that
// write to the recorder. A test changes the settings with Set, runs VyxWorkStart and VyxWorkClose,
// then looks at the recorded calls, the log or the settings.
class WorkSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program runs from the install folder on the host.
    install_ = root_.path() / "C" / "Palvenor";
    std::filesystem::create_directories(install_ / "Config");
    // Tests write to this copy, so the program's own file stays as it is and no setting carries
    // over to another test.
    std::filesystem::copy_file(std::filesystem::path(PROGRAM_FOLDER) / "Config" / "config.ini",
                               install_ / "Config" / "config.ini");
    ::setenv(win32::host::kProgramDirVariable, install_.c_str(), 1);
    g_debugLevel = 3;
    // A reference to the process-wide table, so these assignments are what the sequences will
    // call.
    ServiceHooks& h = Hooks();
    h.InitializeMonitor = [this](int row, const GUID& cls, const std::wstring& id, const wchar_t* name) {
      rec_.Add("row " + std::to_string(row) + " " + win32::FormatGuid(cls) + " " + win32::WideToUtf8(id) + " " +
               win32::WideToUtf8(name));
    };
    h.UpdatePortStatus = [this] { rec_.Add("UpdatePortStatus"); };
    h.StartMBIMDetectThread = [this] { rec_.Add("start MBIM check"); };
    h.StartPingDetectThread = [this] { rec_.Add("start ping check"); };
    h.ServeTraceRequest = [this] { rec_.Add("trace request"); };
    h.VyxTraceStop = [this](int how) { rec_.Add("VyxTraceStop " + std::to_string(how)); };
    h.CancelDeviceNotifications = [this] { rec_.Add("cancel device notifications"); };
    h.UnregisterPowerNotification = [this] { rec_.Add("unregister power"); };
    h.UnregisterScreenNotification = [this] { rec_.Add("unregister screen"); };
    h.RegisterPowerNotification = [this] { rec_.Add("register power"); };
    h.GetCPUInfo = [this] { rec_.Add("GetCPUInfo"); };
  }
  void TearDown() override {
    // The lambdas hold a pointer to this fixture, so they must be gone from the process-wide table
    // before it is destroyed. This also clears hooks that a single test added.
    Hooks() = ServiceHooks{};
    g_debugLevel = 2;
    ::unsetenv(win32::host::kProgramDirVariable);
  }
  std::wstring Config() const { return L"C:\\Palvenor\\Config\\config.ini"; }
  void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, Config().c_str());
  }
  // Finds the log by its host path and reads it whole; with no file there the result is empty.
  std::string Log() const {
    std::ifstream in(win32::host::ToNative(std::wstring(g_serviceLogFile)));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // One start and stop; what the log held before the stop.
  std::string StartAndStop() {
    VyxWorkStart();
    Sleep(300);  // the configuration thread's first distribution
    const std::string log = Log();
    VyxWorkClose();
    return log;
  }

  testing_support::ScopedHostRoot root_;
  std::filesystem::path install_;
  Recorder rec_;
};

TEST_F(WorkSequence, TheDeviceTableIsFilledRowByRowFromTheIds) {
  StartAndStop();
  const std::string port = "{0FBC87D3-225C-4DB1-B3B8-73C476638875}";
  const std::string gnss = "{3336E5E4-018A-4669-84C5-BD05F3BD368B}";
  const std::string net = "{CAC88484-7515-4C03-82E6-71A87ABAC361}";
  // Listed in the order of the calls, not of the row numbers: row 1 comes first, then 0, 10 and 9.
  // Rows 10 and 9 share one device id and differ only in the class.
  const std::vector<std::string> expected = {
      "row 1 " + net + " PCI#VEN_14C3&DEV_4D75 ARVEN_WWAN_Q7Z_NETADAPTER",
      "row 0 " + port + " VID_5C9A&PID_0591 FLASH_PORT_DEVICE",
      "row 10 " + port + " VID_5C9A&PID_0592 GNSS_PORT",
      "row 9 " + gnss + " VID_5C9A&PID_0592 GNSS_PORT",
      "row 4 " + port + " VID_5C9A&PID_0593 SAP_PORT_DEVICE",
      "row 3 " + port + " VID_5C9A&PID_0594 MD_LOGGING_PORT",
      "row 8 " + port + " VID_5C9A&PID_0595 FULL_RAM_DUMP_PORT",
      "row 2 " + port + " VID_5C9A&PID_0596 AT_DEBUG_PORT",
      "row 5 " + port + " VID_5C9A&PID_0597 ADB_PORT",
      "row 7 " + port + " VID_5C9A&PID_0598 META_PORT",
      "row 6 " + port + " VID_5C9A&PID_0599 NPT_PORT",
  };
  EXPECT_EQ(rec_.Starting("row "), expected);
  const auto calls = rec_.Calls();
  const auto rows = std::find(calls.begin(), calls.end(), expected.back());
  ASSERT_NE(rows, calls.end());
  // The very next call after the last row, so the port status is updated once the table is
  // complete.
  EXPECT_EQ(*(rows + 1), "UpdatePortStatus");
}

TEST_F(WorkSequence, LoggingResumesOnlyWhenAlwaysStartLogIsOn) {
  Set(L"Modembroadbandlog", L"isServiceLogging", L"1");
  StartAndStop();
  // The default of -1 tells a missing key from a stored 0: the start must really have written the
  // switch back to 0.
  EXPECT_EQ(GetPrivateProfileIntW(L"Modembroadbandlog", L"isServiceLogging", -1, Config().c_str()), 0);
  EXPECT_TRUE(rec_.Starting("trace request").empty());
  EXPECT_TRUE(rec_.Starting("VyxTraceStop").empty());

  // Set again because the first start cleared it.
  Set(L"Modembroadbandlog", L"isServiceLogging", L"1");
  Set(L"Modembroadbandlog", L"AlwaysStartLog", L"1");
  VyxWorkStart();
  // The configuration thread's first distribution wakes the trace thread.
  for (int i = 0; i < 500 && rec_.Starting("trace request").empty(); ++i) Sleep(10);
  const std::string log = Log();
  VyxWorkClose();
  EXPECT_NE(log.find("VyxWorkStart: Always start button: ENABLED"), std::string::npos);
  // The recorder still holds the first run's calls, but that run asked for no trace, so this one
  // request belongs to the second.
  EXPECT_EQ(rec_.Starting("trace request").size(), 1u);
  // Logging ran, so the stop ends it, before the notifications go: the
  // devices' first, then power and display.
  const auto calls = rec_.Calls();
  const auto stop = std::find(calls.begin(), calls.end(), "VyxTraceStop 0");
  ASSERT_NE(stop, calls.end());
  // Searched from the logging stop onwards, because the first run left a cancel call of its own
  // earlier in the list.
  const auto cancel = std::find(stop, calls.end(), "cancel device notifications");
  // Makes sure that three entries exist before the range of three is built from this position.
  ASSERT_GE(std::distance(cancel, calls.end()), 3);
  EXPECT_EQ(std::vector<std::string>(cancel, cancel + 3),
            (std::vector<std::string>{"cancel device notifications", "unregister power", "unregister screen"}));
  EXPECT_EQ(GetPrivateProfileIntW(L"Modemflash", L"StartFlash", -1, Config().c_str()), 0);
}

// The stop wakes a start-up check first, and waits for the conditional
// saves after the logging stop and before anything they use goes away.
TEST_F(WorkSequence, TheStopWakesTheChecksAndWaitsForTheSaves) {
  ServiceHooks& h = Hooks();
  h.WakeStartupChecks = [this] { rec_.Add("wake start-up checks"); };
  // Stands in for the real wait and returns at once. The bound goes into the recorded text, so the
  // search for "wait saves 600000" also checks the value the stop passes.
  h.WaitConditionalSaves = [this](DWORD bound, const std::function<void()>&) {
    rec_.Add("wait saves " + std::to_string(bound));
    return true;
  };
  Set(L"Modembroadbandlog", L"isServiceLogging", L"1");
  Set(L"Modembroadbandlog", L"AlwaysStartLog", L"1");
  VyxWorkStart();
  // Waits up to 500 times 10 ms, about 5 seconds, for logging to begin; otherwise the stop could
  // come before there is any logging to end.
  for (int i = 0; i < 500 && rec_.Starting("trace request").empty(); ++i) Sleep(10);
  VyxWorkClose();
  const auto calls = rec_.Calls();
  const auto wake = std::find(calls.begin(), calls.end(), "wake start-up checks");
  const auto stop = std::find(calls.begin(), calls.end(), "VyxTraceStop 0");
  const auto wait = std::find(calls.begin(), calls.end(), "wait saves 600000");
  const auto cancel = std::find(calls.begin(), calls.end(), "cancel device notifications");
  // A call that is not found yields end(). With the wait known to be present, a missing wake or
  // logging stop then fails the order comparisons below.
  ASSERT_NE(wait, calls.end());
  EXPECT_LT(wake, stop);
  EXPECT_LT(stop, wait);
  EXPECT_LT(wait, cancel);
}

TEST_F(WorkSequence, TheStartUpScenarioNeedsAllFiveSwitches) {
  struct Case {
    int always, logging, detect, stress, afterPower, mbim, ping;
    const char* started;  // or null
  };
  // In the first two rows all five switches are on, and the MBIM check wins when both checks are
  // chosen. The third row chooses neither, and the last three each turn off one switch: stress,
  // detect, then always.
  const Case cases[] = {
      {1, 1, 1, 1, 1, 1, 1, "start MBIM check"},
      {1, 1, 1, 1, 1, 0, 1, "start ping check"},
      {1, 1, 1, 1, 1, 0, 0, nullptr},
      {1, 1, 1, 0, 1, 1, 1, nullptr},
      {1, 1, 0, 1, 1, 1, 1, nullptr},
      {0, 1, 1, 1, 1, 1, 1, nullptr},
  };
  for (const auto& c : cases) {
    auto put = [&](const wchar_t* s, const wchar_t* k, int v) { Set(s, k, std::to_wstring(v).c_str()); };
    put(L"Modembroadbandlog", L"AlwaysStartLog", c.always);
    put(L"Modembroadbandlog", L"isServiceLogging", c.logging);
    put(L"AutoDetection", L"AutoDetectFeature", c.detect);
    put(L"AutoDetection", L"StressTestUseCase", c.stress);
    put(L"AutoDetection", L"CheckAfterPower", c.afterPower);
    put(L"AutoDetection", L"CheckMBIMDetect", c.mbim);
    put(L"AutoDetection", L"CheckPingDetect", c.ping);
    // The recorder is not cleared between cases, so each is judged by what it adds. The first case
    // goes from 0 to 1, the second from 1 to 2, and the others must leave it at 2.
    const std::size_t before = rec_.Starting("start ").size();
    VyxWorkStart();
    VyxWorkClose();
    const auto started = rec_.Starting("start ");
    if (c.started) {
      ASSERT_EQ(started.size(), before + 1);
      EXPECT_EQ(started.back(), c.started);
    } else {
      EXPECT_EQ(started.size(), before);
    }
  }
}

TEST_F(WorkSequence, TheMbimConnectionIsTriedOnlyWithTheAdapter) {
  std::string log = StartAndStop();
  // The message is logged when the connection is tried and fails, so its absence shows that
  // without the adapter there was no attempt.
  EXPECT_EQ(log.find("MBIM interface is not available"), std::string::npos);
  win32::devices::DeviceTable table;
  win32::devices::DeviceRow row;
  row.instanceId = "PCI\\VEN_14C3&DEV_4D75\\1";
  // The class and the start of the path, with # where the instance id has a backslash, match what
  // the first row of the table test is given for the network adapter.
  row.interfaces.push_back({"{CAC88484-7515-4C03-82E6-71A87ABAC361}", "\\\\?\\PCI#VEN_14C3&DEV_4D75#1#{net}", ""});
  table.devices.push_back(row);
  // Saved before the second start, which has to find the adapter in the table.
  ASSERT_TRUE(win32::devices::Save(table));
  log = StartAndStop();
  EXPECT_NE(log.find("VyxWorkStart: MBIM interface is not available"), std::string::npos);
}

TEST_F(WorkSequence, TheStoreFolderIsMadeOnlyForASafePath) {
  struct Case {
    const wchar_t* path;
    const char* native;  // below the host root
    bool made;
  };
  // The parent folder exists beforehand, so the first case needs just one new level, and the
  // refusals of "a & b" and ".." can't be put down to a missing parent.
  std::filesystem::create_directories(root_.path() / "C" / "logs");
  const Case cases[] = {
      {L"C:\\logs\\store1", "C/logs/store1", true},
      {L"C:\\logs\\a & b", "C/logs/a & b", false},
      {L"C:\\logs\\..\\escape", "C/escape", false},
      {L"C:\\logs\\deeper\\store", "C/logs/deeper/store", false},  // one level only
  };
  for (const auto& c : cases) {
    Set(L"Modembroadbandlog", L"StorePath", c.path);
    VyxWorkStart();
    VyxWorkClose();
    // For the path with ".." the place looked at is where it would lead, C/escape, so a folder
    // made outside logs would be noticed.
    EXPECT_EQ(std::filesystem::exists(root_.path() / c.native), c.made) << c.native;
  }
}

}  // namespace
