// The request channel in this process: a request written as a control
// program writes it is taken after the settle time and wakes the workers it
// names once; the guard restores a damaged config.ini; the stop ends every
// thread before the events go.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "service/RequestChannel.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "service/WorkSequence.h"
#include "service_install.h"
#include "support/host_root.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/threads.h"

namespace {

using namespace service_test;

class RequestChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debugLevel = 0;
    const auto config = win32::host::ToNative(ConfigIniPath());
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    std::filesystem::copy_file(std::filesystem::path(PROGRAM_FOLDER) / "Config" / "config.ini", config);
    std::filesystem::copy_file(config, win32::host::ToNative(ConfigBackupPath()));
    Hooks().ServeFlashRequest = [this] { ++flash_; };
    Hooks().ServePortConfigRequest = [this] { ++portConfig_; };
    Hooks().ServeTraceRequest = [this] { ++trace_; };
    UpdateAllConfigFile();
    g_settings.g_lastServiceLogging = 0;
  }
  void TearDown() override {
    StopMonitorThreads(10000);
    Hooks() = ServiceHooks{};
    g_debugLevel = 2;
  }
  void Start() {
    g_bServiceRunning = true;
    StartMonitorThread();
  }
  void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, ConfigIniPath().c_str());
  }
  // Sends a request and waits until the service has taken it; the time from
  // `start`, the request's first write, to the reset of PleaseRead.
  std::chrono::milliseconds Request(std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now()) {
    // A marker value tells when the reload is done.
    const int marker = ++requests_;
    Set(L"Modembroadbandlog", L"EtlSize", std::to_wstring(marker).c_str());
    Set(L"ServiceParameter", L"PleaseRead", L"1");
    EXPECT_TRUE(Eventually([] { return ReadPleaseRead(ConfigIniPath().c_str()) == 0; }));
    const auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(Eventually([&] { return g_settings.EtlSize == marker; }));
    // The marker is read early in the reload; the reload holds the settings
    // lock to its end, so the next step's writes cannot reach this reload.
    { std::lock_guard<std::recursive_mutex> reloaded(g_settings.lock()); }
    return std::chrono::duration_cast<std::chrono::milliseconds>(taken);
  }
  // Waits until the workers have served these counts of requests. The counts
  // only grow, so a worker woken once too often shows at a later step or at
  // the end.
  void ExpectServed(int flash, int portConfig, int trace, const std::string& step) {
    EXPECT_TRUE(Eventually([&] { return flash_ == flash && portConfig_ == portConfig && trace_ == trace; }))
        << step << ": flash " << flash_ << ", port config " << portConfig_ << ", trace " << trace_;
  }

  testing_support::ScopedHostRoot root_;
  std::atomic<int> flash_{0}, portConfig_{0}, trace_{0};
  int requests_ = 0;
};

TEST_F(RequestChannel, ARequestWakesTheWorkersItNamesOnce) {
  Start();
  // The start's own writes (the free disk space) wake the thread too; let
  // them pass, so the settle runs from the request's first write.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const auto first = std::chrono::steady_clock::now();
  Set(L"Modemflash", L"StartFlash", L"1");
  EXPECT_GE(Request(first), std::chrono::milliseconds(200));  // the client's settle time
  ExpectServed(1, 0, 0, "StartFlash");
  EXPECT_EQ(g_settings.StartFlash, 1);

  Set(L"Modembroadbandlog", L"CleanFolder", L"1");
  Request();
  ExpectServed(2, 0, 0, "CleanFolder");  // both flags, one wake-up
  Set(L"Modemflash", L"StartFlash", L"0");
  Set(L"Modembroadbandlog", L"CleanFolder", L"0");

  struct Step {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    int portConfig;
    int trace;
  };
  const Step steps[] = {
      {L"DebugPortControl", L"PortSwitch", L"3", 1, 0},
      {L"DebugPortControl", L"PortSwitch", L"0", 1, 0},
      {L"Sendatcommand", L"AtCommandConfirmed", L"1", 2, 0},
      {L"Sendatcommand", L"AtCommandConfirmed", L"0", 2, 0},
      {L"Modembroadbandlog", L"ModemFilterBin", L"C:\\f.bin", 3, 0},
      {L"Modembroadbandlog", L"ModemFilterBin", L"", 3, 0},
      {L"Modembroadbandlog", L"isServiceLogging", L"1", 3, 1},
      {L"Modembroadbandlog", L"isServiceLogging", L"1", 3, 1},  // no change
      {L"Modembroadbandlog", L"isServiceLogging", nullptr, 3, 1},  // missing: 255, changes nothing
      {L"Modembroadbandlog", L"isServiceLogging", L"0", 3, 2},
  };
  for (const auto& s : steps) {
    Set(s.section, s.key, s.value);
    Request();
    ExpectServed(2, s.portConfig, s.trace, win32::WideToUtf8(s.key));
  }
  EXPECT_EQ(g_settings.g_lastServiceLogging, 0);
  // A late extra wake-up of any worker.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(flash_, 2);
  EXPECT_EQ(portConfig_, 3);
  EXPECT_EQ(trace_, 2);
}

TEST_F(RequestChannel, AChangeThatIsNoRequestReloadsNothing) {
  Start();
  Set(L"Modemflash", L"StartFlash", L"1");  // without PleaseRead
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(flash_, 0);
  EXPECT_EQ(g_settings.StartFlash, 0);
}

TEST_F(RequestChannel, TheGuardRestoresADamagedFile) {
  const std::string config = win32::host::ToNative(ConfigIniPath());
  const std::filesystem::path outside =
      root_.path().parent_path() / (root_.path().filename().string() + "-outside.ini");
  const std::string outsideBytes(2000, ';');
  std::ofstream(outside, std::ios::binary) << outsideBytes;
  const auto sized = [&](std::size_t n) { return [&, n] { std::ofstream(config, std::ios::binary) << std::string(n, ';'); }; };
  struct Case {
    const char* what;
    std::function<void()> place;
    bool restored;
  };
  const Case cases[] = {
      {"499 bytes", sized(499), true},
      {"500 bytes", sized(500), false},
      {"deleted", [] {}, true},
      // Damaged whatever the size of what they name or hold.
      {"link to a file outside", [&] { std::filesystem::create_symlink(outside, config); }, true},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); }, true},
      {"over 1 MiB", sized((1u << 20) + 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(config);
    c.place();
    CreateRequestEvents();
    g_bServiceRunning = true;
    HANDLE guard = CreateThread(nullptr, 0, ConfigGuardThread, nullptr, 0, nullptr);
    const auto sound = [&] {
      const auto st = std::filesystem::symlink_status(config);
      return std::filesystem::is_regular_file(st) && std::filesystem::file_size(config) > 1000 &&
             std::filesystem::file_size(config) < (1u << 20);
    };
    const bool restored = Eventually(sound, std::chrono::milliseconds(c.restored ? 5000 : 500));
    EXPECT_EQ(restored, c.restored);
    g_bServiceRunning = false;
    SetEvent(g_hServiceStopEvent);
    EXPECT_EQ(WaitForSingleObject(guard, 5000), WAIT_OBJECT_0);  // the 30 s sleep ends at the stop
    CloseHandle(guard);
    CloseRequestEvents();
  }
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), outsideBytes);
  std::filesystem::remove(outside);
}

TEST_F(RequestChannel, TheStopEndsEveryThreadBeforeTheEventsGo) {
  Start();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(StopMonitorThreads(10000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // not the 30 s bound
  EXPECT_EQ(g_hFlashEvent, nullptr);
  EXPECT_EQ(g_hPortConfigEvent, nullptr);
  EXPECT_EQ(g_hTraceEvent, nullptr);
  EXPECT_EQ(g_hServiceStopEvent, nullptr);
}

TEST_F(RequestChannel, TheFreeSpaceOfTheLogDriveIsPublished) {
  std::filesystem::create_directories(root_.path() / "C");
  GetDiskSpace();
  wchar_t text[32] = {};
  GetPrivateProfileStringW(L"Modembroadbandlog", L"FreeDiskSpace", L"", text, 32, ConfigIniPath().c_str());
  EXPECT_GT(std::wcstod(text, nullptr), 0.0) << win32::WideToUtf8(text);
  SetLogRoot(L"z:\\nowhere");
  WritePrivateProfileStringW(L"Modembroadbandlog", L"FreeDiskSpace", L"x", ConfigIniPath().c_str());
  GetDiskSpace();
  GetPrivateProfileStringW(L"Modembroadbandlog", L"FreeDiskSpace", L"", text, 32, ConfigIniPath().c_str());
  EXPECT_STREQ(text, L"x");
  SetLogRoot(L"c:\\Telephonylogs");
}

}  // namespace
