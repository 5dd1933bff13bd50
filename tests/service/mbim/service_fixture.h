// The service's Mobile Broadband client against a simulated module: a fresh
// host root with the install folder, the service log written to a file of
// this test program (read back by the tests), and the client taken down
// after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "service/CMbnSinks.h"
#include "service/CommandSessions.h"
#include "service/InstallDir.h"
#include "service/MbimResponseLog.h"
#include "service/MbnClient.h"
#include "service/ServiceLog.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace service_test {

inline constexpr const wchar_t* kSimInterfaceId = L"{3F2B7C1E-8A4D-4B6E-9C05-71D2E8A4B390}";

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls until `done` holds or the bound passes.
inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(3)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class ServiceFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (ProgramDir().empty()) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "service-test-XXXXXX").string();
      ProgramDir() = ::mkdtemp(tmpl.data());
      ::setenv(win32::host::kProgramDirVariable, ProgramDir().c_str(), 1);
      g_debugLevel = 3;  // the file only: tests read it
      vyx_InitLogFile();
      std::atexit([] {
        CloseServiceLog();
        std::error_code ec;
        std::filesystem::remove_all(ProgramDir(), ec);
      });
    }
  }

 protected:
  void SetUp() override {
    std::filesystem::create_directories(InstallPath(L""));
    logStart_ = LogText().size();
  }
  void TearDown() override {
    DeInitRegisterMBIMInterface();
    simulator.reset();
  }

  void StartSimulator() { simulator = std::make_unique<sim::SimProcess>(); }
  // Init and connect, as the service's start does.
  void Connect() {
    ASSERT_EQ(InitRegisterMBIMInterface(), S_OK);
    ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
  }

  static std::string& ProgramDir() {
    static std::string dir;
    return dir;
  }
  static std::string LogText() { return ReadFile(win32::host::ToNative(std::wstring(g_serviceLogFile))); }
  // What this test wrote to the service log.
  std::string Log() const { return LogText().substr(logStart_); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  testing_support::ScopedHostRoot root;
  std::unique_ptr<sim::SimProcess> simulator;

 private:
  std::size_t logStart_ = 0;
};

}  // namespace service_test
