// What a local program may put at config.ini of the running service (a link
// to a file or a folder outside the host root, a FIFO, a folder, a 50 MB
// file, numbers outside their keys' ranges): nothing outside the host root
// changes, the service takes a request within a second after it, and the
// stop completes with the same thing put there again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "service_install.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/ini.h"
#include "win32/service.h"

namespace {

namespace fs = std::filesystem;
using namespace service_test;
using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";

// Every file below `folder` with its bytes, links as their targets.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const auto rel = fs::relative(e.path(), folder).string();
    if (e.is_symlink()) {
      all[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      all[rel] = ReadText(e.path());
    } else {
      all[rel] = "<folder>";
    }
  }
  return all;
}

struct Placement {
  const char* name;
  // Puts the thing at config.ini (the native path), with `outside` at hand.
  std::function<void(const fs::path& config, const fs::path& outside)> place;
  bool damaged;  // restored from the backup
};

const Placement kPlacements[] = {
    {"LinkToAFileOutside", [](const fs::path& c, const fs::path& o) { fs::create_symlink(o / "target.ini", c); }, true},
    {"LinkToAFolderOutside",
     [](const fs::path& c, const fs::path& o) { fs::create_directory_symlink(o / "folder", c); }, true},
    {"Fifo", [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }, true},
    {"Folder", [](const fs::path& c, const fs::path&) { fs::create_directory(c); }, true},
    {"FiftyMegabytes",
     [](const fs::path& c, const fs::path&) {
       std::ofstream out(c, std::ios::binary);
       out << "[ServiceParameter]\r\nPleaseRead=1\r\n[Pad]\r\n";
       const std::string line = "x=" + std::string(1022, 'x') + "\r\n";
       for (int i = 0; i < 50 * 1024; ++i) out << line;
     },
     true},
    {"NumbersOutOfRange",
     [](const fs::path&, const fs::path&) {
       WritePrivateProfileStringW(L"Modembroadbandlog", L"isServiceLogging", L"4294967297", kConfig);
       WritePrivateProfileStringW(L"Modembroadbandlog", L"MdmTrcSize", L"-1", kConfig);
       WritePrivateProfileStringW(L"ServiceParameter", L"PleaseRead", L"1", kConfig);
     },
     false},
};

class ConfigFilePlacement : public ::testing::TestWithParam<Placement> {
 protected:
  void SetUp() override {
    install_ = LayInstallFolder(root_.path());
    outside_ = root_.path().parent_path() / (root_.path().filename().string() + "-outside");
    fs::create_directories(outside_ / "folder");
    std::ofstream(outside_ / "target.ini", std::ios::binary)
        << "[ServiceParameter]\r\nPleaseRead=0\r\n[Modembroadbandlog]\r\nEtlSize=1\r\n";
  }
  void TearDown() override {
    StopAndDeleteService();
    std::error_code ec;
    fs::remove_all(outside_, ec);
  }
  fs::path Config() const { return install_ / "Config" / "config.ini"; }
  void Place() {
    std::error_code ec;
    fs::remove_all(Config(), ec);
    GetParam().place(Config(), outside_);
  }
  std::string Logs() const { return ServiceLogs(install_); }
  int Key(const wchar_t* section, const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(section, key, -1, kConfig));
  }

  testing_support::ScopedHostRoot root_;
  fs::path install_, outside_;
};

TEST_P(ConfigFilePlacement, LeavesTheOutsideAloneTakesRequestsAndStops) {
  sim::SimProcess module;
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }))
      << Logs();
  // Let the start's own writes pass.
  ASSERT_TRUE(Eventually([&] { return Key(L"Modembroadbandlog", L"FreeDiskSpace") != -1; }));
  const auto before = Contents(outside_);

  Place();
  if (GetParam().damaged) {
    // Restored from the backup at once, not at the guard's next round.
    EXPECT_TRUE(Eventually([&] { return fs::is_regular_file(fs::symlink_status(Config())) &&
                                        fs::file_size(Config()) < (1u << 20); },
                           std::chrono::seconds(3)));
    EXPECT_NE(Logs().find("(damaged), restore it from the backup"), std::string::npos) << Logs();
  } else {
    EXPECT_TRUE(Eventually([&] { return Key(L"ServiceParameter", L"PleaseRead") == 0; }));
    EXPECT_TRUE(Eventually([&] { return Logs().find("isServiceLogging = 4294967297 is out of range") !=
                                        std::string::npos; }))
        << Logs();
    EXPECT_NE(Logs().find("MdmTrcSize = -1 is out of range"), std::string::npos);
    EXPECT_EQ(Logs().find("Detect isServiceLogging change to 1"), std::string::npos);
  }

  // A request after it is taken within a second.
  const auto start = Clock::now();
  EXPECT_TRUE(WritePrivateProfileStringW(L"Modemflash", L"StartFlash", L"0", kConfig));
  EXPECT_TRUE(WritePrivateProfileStringW(L"ServiceParameter", L"PleaseRead", L"1", kConfig));
  EXPECT_TRUE(Eventually([&] { return Key(L"ServiceParameter", L"PleaseRead") == 0; }, std::chrono::seconds(1)))
      << "PleaseRead " << Key(L"ServiceParameter", L"PleaseRead");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));

  // The stop completes with the same thing put there again.
  if (GetParam().damaged) Place();
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceW(manager, L"PalvenorService", SERVICE_STOP | SERVICE_QUERY_STATUS);
  ASSERT_NE(service, nullptr);
  SERVICE_STATUS status{};
  EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  const auto stopping = Clock::now();
  EXPECT_TRUE(Eventually(
      [&] { return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED; },
      std::chrono::seconds(10)));
  EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(5));
  EXPECT_NE(Logs().find("Thread: ParseConfigThread <- Exit"), std::string::npos) << Logs();
  CloseServiceHandle(service);
  CloseServiceHandle(manager);

  EXPECT_EQ(Contents(outside_), before);
}

INSTANTIATE_TEST_SUITE_P(AtConfigIni, ConfigFilePlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
