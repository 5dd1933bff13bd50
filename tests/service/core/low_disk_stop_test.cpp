// The disk-space check against the free space the host's facts give the log
// drive: at 1 GB or less a running host logging (isServiceLogging 1, or any
// value but 0) is turned off through config.ini as a control program would,
// with its answer; above 1 GB, or with logging off, only the free space is
// published.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "service/ConfigFile.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

namespace fs = std::filesystem;

std::string Value(const wchar_t* section, const wchar_t* key) {
  wchar_t buf[64] = {};
  GetPrivateProfileStringW(section, key, L"<missing>", buf, 64, ConfigIniPath().c_str());
  return win32::WideToUtf8(buf);
}

TEST(LowDiskStop, AtOneGigabyteOrLessARunningLoggingIsStopped) {
  const struct {
    unsigned long long freeBytes;
    int logging;
    const char* shown;
    bool stops;
  } cases[] = {
      {512ull << 20, 1, "0.50", true},
      {512ull << 20, 255, "0.50", true},
      {1ull << 30, 1, "1.00", true},
      {(1ull << 30) + (16ull << 20), 1, "1.02", false},
      {512ull << 20, 0, "0.50", false},
  };
  g_debugLevel = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.freeBytes) + " free, isServiceLogging " + std::to_string(c.logging));
    testing_support::ScopedHostRoot root;
    std::ofstream(root.path() / "facts.ini") << "[FreeBytes]\nC=" << c.freeBytes << "\n";
    const fs::path config = win32::host::ToNative(ConfigIniPath());
    fs::create_directories(config.parent_path());
    std::ofstream(config) << "[Modembroadbandlog]\r\nisServiceLogging=" << c.logging
                          << "\r\nLogStartFinish=0\r\n[ServiceParameter]\r\nPleaseRead=0\r\n";
    g_settings.isServiceLogging = c.logging;
    SetLogRoot(L"c:\\Telephonylogs\\trace_folder\\2026-01-01_00_00_00");

    GetDiskSpace();
    EXPECT_EQ(Value(L"Modembroadbandlog", L"FreeDiskSpace"), c.shown);
    EXPECT_EQ(Value(L"Modembroadbandlog", L"isServiceLogging"), c.stops ? "0" : std::to_string(c.logging));
    EXPECT_EQ(Value(L"ServiceParameter", L"PleaseRead"), c.stops ? "1" : "0");
    EXPECT_EQ(Value(L"Modembroadbandlog", L"LogStartFinish"), c.stops ? "1" : "0");
  }
  g_settings.isServiceLogging = 0;
  SetLogRoot(L"c:\\Telephonylogs");
  g_debugLevel = 2;
}

}  // namespace
