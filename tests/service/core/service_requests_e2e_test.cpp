// The port requests end to end: the installed service in a fresh host root
// with kt590-sim, each request written into config.ini as a control program
// writes it (its keys, then PleaseRead), its answer read back from there and
// what reached the module asked of the simulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mbim/sha256.h"
#include "service_install.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";
const std::string kTracePort = "59a7f323-fe5a-4301-b185-b8ea9e6167b7 1 set ";

class ServiceRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = LayInstallFolder(root_.path());
    module_ = std::make_unique<sim::SimProcess>();
    ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
    ASSERT_TRUE(Eventually([&] { return Logs().find("VyxWorkStart -- with status: OK") != std::string::npos; }))
        << Logs();
  }
  void TearDown() override {
    if (HasFailure()) std::printf("service log:\n%s\n", Logs().c_str());
    StopAndDeleteService();
    module_.reset();
  }
  std::string Logs() const { return ServiceLogs(install_); }
  std::wstring Value(const wchar_t* section, const wchar_t* key) const {
    wchar_t buf[1024] = {};
    GetPrivateProfileStringW(section, key, L"", buf, 1024, kConfig);
    return buf;
  }
  void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(section, key, value.c_str(), kConfig);
  }
  void Signal() { Set(L"ServiceParameter", L"PleaseRead", L"1"); }
  // Waits for `key` to read `answer`.
  bool Answered(const wchar_t* section, const wchar_t* key, const std::wstring& answer) {
    return Eventually([&] { return Value(section, key) == answer; }, 30s);
  }
  // The debug ports present, as the service publishes them.
  int PortStatus() const { return std::atoi(win32::WideToUtf8(Value(L"DebugPortControl", L"PortStatus")).c_str()); }
  std::string History() { return module_->Order("mbim history"); }
  std::string AnswerFile() const { return ReadText(install_ / "log.txt"); }
  // A debug-port switch; its answer once the request is reset.
  std::wstring SwitchPorts(int mask) {
    Set(L"DebugPortControl", L"SwitchType", L"0");
    Set(L"DebugPortControl", L"SwitchPortNumber", std::to_wstring(mask));
    Set(L"DebugPortControl", L"PortSwitchResult", L"0");
    Set(L"DebugPortControl", L"PortSwitch", L"1");
    Signal();
    if (!Answered(L"DebugPortControl", L"PortSwitch", L"0")) return L"<not served>";
    return Value(L"DebugPortControl", L"PortSwitchResult");
  }
  // One AT request; true when the service has reset its keys.
  bool AtRequest(int port, const std::wstring& command) {
    Set(L"Sendatcommand", L"AtPortNum", std::to_wstring(port));
    Set(L"Sendatcommand", L"AtCommand", command);
    Set(L"Sendatcommand", L"AtCommandConfirmed", L"1");
    Signal();
    // The confirmation comes last: the command is already reset then.
    return Answered(L"Sendatcommand", L"AtCommandConfirmed", L"0") && Value(L"Sendatcommand", L"AtCommand").empty();
  }

  testing_support::ScopedHostRoot root_;
  fs::path install_;
  std::unique_ptr<sim::SimProcess> module_;
};

TEST_F(ServiceRequests, DebugPortSwitchThenAtRequestsOverBothRoads) {
  ASSERT_EQ(module_->Order("mbim clear"), "ok");
  // Out of range: answered 3, nothing sent.
  EXPECT_EQ(SwitchPorts(600), L"3");
  EXPECT_EQ(History(), "ok");
  // The AT debug port (1) and the MD logging port (2) on, the rest off.
  ASSERT_EQ(SwitchPorts(3), L"2");
  EXPECT_EQ(History(), "ok " + kTracePort + "fc01000000000000 | " + kTracePort + "0300000001000000");
  ASSERT_TRUE(Eventually([&] { return (PortStatus() & 3) == 3; }, 10s))
      << PortStatus();

  ASSERT_TRUE(AtRequest(1, L"AT+CGMR"));
  std::string answer = AnswerFile();
  // Each LF of the answer is written as CR LF, as the file is a text file.
  EXPECT_EQ(answer.rfind("AT+CGMR\r\r\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\r\n\r\r\nOK")) << answer;

  // Port 7 is the debug port too; a long command is cut, a character
  // outside ASCII goes as "?" (the port echoes what arrived).
  const std::wstring longCommand = L"AT\u00e9" + std::wstring(597, L'A');
  ASSERT_TRUE(AtRequest(7, longCommand));
  answer = AnswerFile();
  EXPECT_EQ(answer.rfind("AT?" + std::string(508, 'A') + "\r\r\r\n", 0), 0u) << answer.substr(0, 600);

  ASSERT_TRUE(AtRequest(0, L"AT+CGMR"));
  answer = AnswerFile();
  EXPECT_NE(answer.find("OK"), std::string::npos) << answer;
}

TEST_F(ServiceRequests, FilterFileFlashAndCleanUpRequests) {
  ASSERT_EQ(SwitchPorts(2), L"2");
  ASSERT_TRUE(Eventually([&] { return (PortStatus() & 2) == 2; }, 10s));

  std::string bytes(100000, '\0');
  std::mt19937 random(3);
  for (char& c : bytes) c = static_cast<char>(random());
  fs::create_directories(root_.path() / "C" / "filters");
  std::ofstream(root_.path() / "C" / "filters" / "f.bin", std::ios::binary) << bytes;
  ASSERT_EQ(module_->Order("md clear"), "ok");
  Set(L"Modembroadbandlog", L"ModemFilterBin", L"C:\\filters\\f.bin");
  // Served in the same wake-up: the flash description (empty path) and the
  // flash start, which is reset too.
  Set(L"Modemflash", L"ModemImagePath", L"");
  Set(L"Modemflash", L"FwImageLoaded", L"1");
  Set(L"Modemflash", L"StartFlash", L"1");
  Signal();
  ASSERT_TRUE(Answered(L"Modembroadbandlog", L"ModemFilterBin", L"1"));
  sim::Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  EXPECT_EQ(module_->Order("md received").rfind("ok 100000 " + sha.Hex(), 0), 0u) << module_->Order("md received");
  EXPECT_TRUE(Answered(L"Modemflash", L"FwImageLoaded", L"4"));
  EXPECT_TRUE(Answered(L"Modemflash", L"StartFlash", L"0"));

  // The clean-up with logging off: only store-folder names go, a link goes
  // as a link.
  const fs::path base = root_.path() / "C" / "logs" / "trace_folder";
  for (const char* folder : {"2024-05-01_08_00_00/inner", "2023_reports", "outside/keep"})
    fs::create_directories(base / folder);
  fs::create_directory_symlink(base / "outside", base / "2022-01-01_00_00_00");
  Set(L"Modembroadbandlog", L"StorePath", L"C:\\logs\\trace_folder\\2024-05-01_08_00_00");
  Set(L"Modembroadbandlog", L"CleanFolder", L"1");
  Signal();
  ASSERT_TRUE(Answered(L"Modembroadbandlog", L"CleanFolder", L"0"));
  EXPECT_TRUE(Eventually([&] { return !fs::exists(base / "2024-05-01_08_00_00"); }));
  EXPECT_FALSE(fs::exists(fs::symlink_status(base / "2022-01-01_00_00_00")));
  EXPECT_TRUE(fs::exists(base / "2023_reports"));
  EXPECT_TRUE(fs::exists(base / "outside" / "keep"));
}

// A logging run with the modem trace and the sAP trace: their ports are
// switched on at the start (the MD logging port's row comes late), the
// modem trace starts on its arrival, and the stop switches only the MD
// logging port off again.
TEST_F(ServiceRequests, LoggingRunSwitchesTheTracePortsOnAndTheMdLoggingPortOff) {
  ASSERT_EQ(module_->Order("mbim clear"), "ok");
  ASSERT_EQ(module_->Order("arrival debug-md 500"), "ok");
  Set(L"Modembroadbandlog", L"ModemTrace", L"1");
  Set(L"Modembroadbandlog", L"SAPLOGGING", L"1");
  Set(L"Modembroadbandlog", L"LogStartFinish", L"0");
  Set(L"Modembroadbandlog", L"isServiceLogging", L"1");
  Signal();
  ASSERT_TRUE(Answered(L"Modembroadbandlog", L"LogStartFinish", L"1"));
  const std::string mdOn = kTracePort + "0200000001000000", adbOn = kTracePort + "0800000001000000";
  EXPECT_TRUE(Eventually([&] {
    const std::string h = History();
    return h.find(mdOn) != std::string::npos && h.find(adbOn) != std::string::npos;
  })) << History();
  EXPECT_TRUE(Eventually([&] { return Logs().find("Create modem trace thread OK.") != std::string::npos; }));
  EXPECT_TRUE(Eventually([&] {
    return (PortStatus() & 10) == 10;
  }));

  ASSERT_EQ(module_->Order("mbim clear"), "ok");
  Set(L"Modembroadbandlog", L"isServiceLogging", L"0");
  Signal();
  ASSERT_TRUE(Eventually([&] { return History().find(kTracePort + "0200000000000000") != std::string::npos; }, 30s))
      << History();
  EXPECT_EQ(History().find(kTracePort + "0800000000000000"), std::string::npos);
  EXPECT_TRUE(Eventually([&] {
    return (PortStatus() & 10) == 8;
  })) << PortStatus();
}

}  // namespace
