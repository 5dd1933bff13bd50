// The download tool against the simulated module, as the flash worker starts
// it from its work folder: it takes the module into download mode over MBIM,
// sends the images through the flash port and waits for the module to come
// back, publishing the progress; each failing step ends it with its own code
// and leaves the progress where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <string>

#include "flash/SamplePackage.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kProgressKey = L"SOFTWARE\\WOW6432Node\\Arven\\Vostrel";

class FlashToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = root.path() / "C" / "Windows" / "Firmware" / "FwTool";
    fs::create_directories(work);
    for (const char* name : {"Tarnwick.exe", "Ebrolan.dll", "Quillarde.dll"})
      fs::copy_file(fs::path(FLASH_TOOL_DIR) / name, work / name);
    // The tool's own bounds, short for the test.
    std::ofstream(work / "EbrolanConfig.ini") << "[Port]\nFlashPortHardwareId=VID_5C9A&PID_0591\n"
                                                 "FlashPortName=KT590 Flash Port\nAtPortHardwareId=VID_5C9A&PID_0590&MI_02\n"
                                                 "[Transfer]\nChunkSize=16384\n"
                                                 "[Bounds]\nDownloadModeWaitMs=10000\nAnswerWaitMs=1500\nReturnWaitMs=5000\n";
    sim::SimProcess::Options options;
    options.hostRoot = root.path();
    options.args = {"--no-at-service"};
    module = std::make_unique<sim::SimProcess>(options);
    package = root.path() / "D" / "pkg";
    ASSERT_TRUE(flash::WritePackage(package.string(), flash::SampleCarriers()));
  }

  void Images(const std::string& fw, const std::string& cust) {
    if (!fw.empty()) fs::copy_file(package / fw, work / "module_sw.fwx", fs::copy_options::overwrite_existing);
    if (!cust.empty()) fs::copy_file(package / cust, work / "nvm.fwx", fs::copy_options::overwrite_existing);
  }

  // Runs the tool from its folder without arguments; its exit code.
  DWORD RunTool() {
    std::wstring line = L"C:\\Windows\\Firmware\\FwTool\\Tarnwick.exe";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 9999;
    DWORD code = 9998;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }

  // The published progress, -1 when there is none.
  static long Progress() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProgressKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    const LSTATUS s = RegQueryValueExW(key, L"Flash_Progress", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return s == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
  }

  std::string ToolLog() const {
    std::ifstream in(work / "Tarnwick.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::ScopedHostRoot root;
  fs::path work, package;
  std::unique_ptr<sim::SimProcess> module;
};

TEST_F(FlashToolTest, FlashesTheImagesAndTheModuleComesBackWithThem) {
  Images("kt590_fw_b.fwx", "nvm_20003.fwx");
  ASSERT_EQ(module->Order("carrier lock 1 20003"), "ok");
  EXPECT_EQ(RunTool(), 0u) << ToolLog();
  EXPECT_EQ(Progress(), 100);
  EXPECT_EQ(module->Order("log flash"),
            "ok\tfw size=2097152 received=2097152 verified version=89590.1000.02.00.31.00"
            "\tcustpack size=262144 received=262144 verified version=01.00.0003 carrier=20003");
  // Lock and selection are kept; the CustPack's carrier is the new default.
  EXPECT_EQ(module->Order("carrier"), "ok lock=1,20003 manual=65535 auto=1 factory=20003");
  EXPECT_NE(ToolLog().find("module back, progress 100"), std::string::npos);
}

TEST_F(FlashToolTest, EachFailingStepEndsTheToolWithItsCodeAndLeavesTheProgress) {
  const struct {
    const char* name;
    bool damaged;  // a FW image of its own with a wrong CRC
    std::string fw, cust;
    std::vector<std::string> orders;
    DWORD exitCode;
    long minProgress, maxProgress;  // -1: none was published
  } cases[] = {
      {"no images", false, "", "", {}, 12, -1, -1},
      {"damaged checksum", true, "", "", {}, 13, -1, -1},
      {"another carrier's CustPack", false, "kt590_fw_a.fwx", "nvm_20003.fwx", {"carrier lock 1 20001"}, 18, 1, 99},
      {"refused midway", false, "kt590_fw_a.fwx", "", {"flash fail 1000000 nak"}, 18, 1, 99},
      {"no answer midway", false, "kt590_fw_a.fwx", "", {"flash fail 1000000 mute"}, 18, 1, 99},
      {"the module stays away", false, "", "nvm_20001.fwx", {"flash stay on"}, 20, 99, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work / "module_sw.fwx");
    fs::remove(work / "nvm.fwx");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProgressKey);
    sim::SimProcess::Options options;
    options.hostRoot = root.path();
    options.args = {"--no-at-service"};
    module.reset();
    module = std::make_unique<sim::SimProcess>(options);
    if (c.damaged) {
      flash::PackageCarrier bad;
      bad.id = 30001;
      bad.fwFile = "bad.fwx";
      bad.fwVersion = "89590.9";
      bad.fwSize = 4096;
      bad.damageFw = true;
      const fs::path other = root.path() / "D" / "damaged";
      ASSERT_TRUE(flash::WritePackage(other.string(), {bad}));
      fs::copy_file(other / "bad.fwx", work / "module_sw.fwx");
    }
    Images(c.fw, c.cust);
    for (const std::string& o : c.orders) ASSERT_EQ(module->Order(o), "ok");
    EXPECT_EQ(RunTool(), c.exitCode) << ToolLog();
    const long progress = Progress();
    EXPECT_GE(progress, c.minProgress);
    EXPECT_LE(progress, c.maxProgress);
  }
}

TEST_F(FlashToolTest, ASlowedTransferShowsItsProgressRisingAndTheDownloadOrderWorksByHand) {
  Images("kt590_fw_a.fwx", "");
  ASSERT_EQ(module->Order("flash rate 1024"), "ok");  // about two seconds for the image
  std::wstring line = L"C:\\Windows\\Firmware\\FwTool\\Tarnwick.exe";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  std::vector<long> seen;
  std::chrono::steady_clock::time_point first{}, last{};
  while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
    const long p = Progress();
    if (p > 0 && p < 100) {
      if (first == std::chrono::steady_clock::time_point{}) first = std::chrono::steady_clock::now();
      last = std::chrono::steady_clock::now();
    }
    if (seen.empty() || p != seen.back()) seen.push_back(p);
  }
  // The module took the 2 MiB at its rate: about two seconds between the
  // first and the last value below 100.
  EXPECT_GE(last - first, std::chrono::milliseconds(1500));
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u) << ToolLog();
  seen.push_back(Progress());
  // Never down during the flash, through values between, to 100.
  int between = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i - 1] >= 0) {
      EXPECT_GE(seen[i], seen[i - 1]);
    }
    if (seen[i] > 0 && seen[i] < 100) ++between;
  }
  EXPECT_GE(between, 5);
  EXPECT_EQ(seen.back(), 100);

  // By hand: the module goes into download mode with its flash port on a
  // tty of its own, and out again.
  ASSERT_EQ(module->Order("download on"), "ok");
  auto row = [](const char* name) {
    for (const auto& r : win32::devices::Load().devices)
      if (r.friendlyName.find(name) != std::string::npos) return r.tty;
    return std::string("<none>");
  };
  EXPECT_NE(row("KT590 Flash Port"), "<none>");
  EXPECT_FALSE(row("KT590 Flash Port").empty());
  EXPECT_EQ(row("KT590 AT Port"), "<none>");
  EXPECT_EQ(module->Order("download on"), "error the module is in download mode");
  ASSERT_EQ(module->Order("download off"), "ok");
  EXPECT_EQ(row("KT590 Flash Port"), "<none>");
  EXPECT_NE(row("KT590 AT Port"), "<none>");
}

}  // namespace
