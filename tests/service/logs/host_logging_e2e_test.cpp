// The installed service against the simulated module in a fresh host root:
// a control program's request starts host logging (a store folder with the
// service log's copy, the answer), the next request stops it, a second run
// makes a new store folder, and removing the service while logging runs
// stops host logging once.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "../core/service_install.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/systime.h"

namespace {

using namespace service_test;
namespace fs = std::filesystem;

constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

std::vector<fs::path> StoreFolders(const fs::path& base) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(base, ec))
    if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d)")))
      out.push_back(e.path());
  return out;
}

class HostLoggingService : public ::testing::Test {
 protected:
  void SetUp() override { install_ = LayInstallFolder(root_.path()); }
  void TearDown() override { RunProgram((install_ / "PalvenorService").string(), {"remove"}); }
  std::string Logs() const { return ServiceLogs(install_); }
  std::wstring Value(const wchar_t* section, const wchar_t* key) const {
    wchar_t buf[512] = {};
    GetPrivateProfileStringW(section, key, L"", buf, 512, kConfig);
    return buf;
  }
  void Request(const wchar_t* logging) {
    WritePrivateProfileStringW(L"Modembroadbandlog", L"LogStartFinish", L"0", kConfig);
    WritePrivateProfileStringW(L"Modembroadbandlog", L"isServiceLogging", logging, kConfig);
    WritePrivateProfileStringW(L"ServiceParameter", L"PleaseRead", L"1", kConfig);
  }

  testing_support::ScopedHostRoot root_;
  fs::path install_;
};

TEST_F(HostLoggingService, ARequestStartsAndStopsHostLogging) {
  sim::SimProcess module;
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));

  Request(L"1");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == 1; })) << Logs();
  EXPECT_TRUE(Eventually([&] { return Value(L"Modembroadbandlog", L"LogStartFinish") == L"1"; }));
  const fs::path base = root_.path() / "C" / "Telephonylogs" / "trace_folder";
  auto folders = StoreFolders(base);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(Value(L"Modembroadbandlog", L"StorePath"),
            L"c:\\Telephonylogs\\trace_folder\\" + folders[0].filename().wstring());
  EXPECT_EQ(Value(L"AutoDetection", L"DetectedErrorCode"), L"0");
  // The service log's copy, made by the interpreter.
  bool copied = false;
  for (auto& e : fs::directory_iterator(folders[0])) copied |= e.path().extension() == ".txt";
  EXPECT_TRUE(copied);

  Request(L"0");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStop -- with status: OK") == 1; })) << Logs();
  EXPECT_TRUE(Eventually([&] { return Value(L"Modembroadbandlog", L"LogStartFinish") == L"1"; }));

  // A second run: a new store folder (a new second).
  Sleep(1100);
  Request(L"1");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == 2; })) << Logs();
  EXPECT_EQ(StoreFolders(base).size(), 2u);

  // Removing the service while logging runs stops it once.
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"remove"}).code, 0);
  const std::string logs = Logs();
  EXPECT_EQ(Count(logs, "VyxTraceStop ++"), 2u) << logs;
  EXPECT_EQ(Count(logs, "VyxTraceStop -- with status: OK"), 2u);
  EXPECT_LT(logs.rfind("VyxTraceStop -- with status: OK"), logs.rfind("VyxWorkClose --"));
}

}  // namespace
