// The fixture of the host-logging end-to-end tests: the installed service in
// a fresh host root, a control program's requests written into its
// config.ini, and the store folders and service log read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../core/service_install.h"
#include "support/host_root.h"
#include "win32/ini.h"

namespace service_test {

namespace fs = std::filesystem;

inline constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";

inline std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// The time-named store folders under `base`, in name order.
inline std::vector<fs::path> StoreFolders(const fs::path& base) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(base, ec))
    if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d)")))
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

class HostLoggingService : public ::testing::Test {
 protected:
  void SetUp() override { install_ = LayInstallFolder(root_.path()); }
  // Leave no service process behind, whatever the test did.
  void TearDown() override { StopAndDeleteService(); }
  std::string Logs() const { return ServiceLogs(install_); }
  std::wstring Value(const wchar_t* section, const wchar_t* key) const {
    wchar_t buf[512] = {};
    GetPrivateProfileStringW(section, key, L"", buf, 512, kConfig);
    return buf;
  }
  void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, kConfig);
  }
  void Request(const wchar_t* logging) {
    Set(L"Modembroadbandlog", L"LogStartFinish", L"0");
    Set(L"Modembroadbandlog", L"isServiceLogging", logging);
    Set(L"ServiceParameter", L"PleaseRead", L"1");
  }
  fs::path TraceBase() const { return root_.path() / "C" / "Telephonylogs" / "trace_folder"; }

  testing_support::ScopedHostRoot root_;
  fs::path install_;
};

}  // namespace service_test
