// The download tool against the simulated module, as the flash worker starts
// it from its work folder: it takes the module into download mode over MBIM,
// sends the images through the flash port and waits for the module to come
// back, publishing the progress; each failing step ends it with its own code
// and leaves the progress where it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "flash/SamplePackage.h"
#include "flash/ToolEntries.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/library.h"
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

  // The tty of the first present row whose friendly name holds `name`;
  // "<none>" when there is none.
  static std::string Row(const char* name) {
    for (const auto& r : win32::devices::Load().devices)
      if (r.friendlyName.find(name) != std::string::npos) return r.tty;
    return "<none>";
  }

  // The module's firmware text, asked on its AT port; empty without an answer.
  std::string Firmware() const {
    const int fd = ::open(module->port("at").path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return {};
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    std::string in;
    if (::write(fd, "AT+CGMR\r", 8) == 8) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (in.find("OK\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) in.append(buf, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    const std::size_t v = in.find("89590");
    return v == std::string::npos ? std::string() : in.substr(v, in.find('\r', v) - v);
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

TEST_F(FlashToolTest, WithoutItsLibrariesOrImagesTheToolLeavesTheModuleAlone) {
  const fs::path elsewhere = root.path() / "C" / "Elsewhere";
  fs::create_directories(elsewhere);
  const struct {
    const char* name;
    const char* removed;  // a file taken from the tool's folder
    bool images;
    DWORD exitCode;
  } cases[] = {
      {"no Ebrolan.dll", "Ebrolan.dll", true, 10},
      {"no Quillarde.dll", "Quillarde.dll", true, 10},
      {"no images", nullptr, false, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work / "module_sw.fwx");
    if (c.images) Images("kt590_fw_a.fwx", "");
    const fs::path kept = root.path() / "kept";
    if (c.removed) fs::rename(work / c.removed, kept);
    // The libraries of an inherited program folder are not the tool's.
    if (c.removed) fs::copy_file(fs::path(FLASH_TOOL_DIR) / c.removed, elsewhere / c.removed,
                                 fs::copy_options::overwrite_existing);
    ::setenv("KT590_PROGRAM_DIR", elsewhere.c_str(), 1);
    EXPECT_EQ(RunTool(), c.exitCode) << ToolLog();
    ::unsetenv("KT590_PROGRAM_DIR");
    if (c.removed) fs::rename(kept, work / c.removed);
    EXPECT_EQ(Progress(), -1);
    EXPECT_EQ(module->Order("log flash"), "ok");
    EXPECT_NE(Row("KT590 AT Port"), "<none>");
    EXPECT_EQ(Row("KT590 Flash Port"), "<none>");
  }
  // With its files in place the tool flashes, whatever program folder it
  // inherited: it finds its libraries and settings beside itself.
  ::setenv("KT590_PROGRAM_DIR", elsewhere.c_str(), 1);
  fs::remove(elsewhere / "Ebrolan.dll");
  fs::remove(elsewhere / "Quillarde.dll");
  Images("kt590_fw_a.fwx", "");
  EXPECT_EQ(RunTool(), 0u) << ToolLog();
  ::unsetenv("KT590_PROGRAM_DIR");
  EXPECT_EQ(Progress(), 100);
}

TEST_F(FlashToolTest, APortDroppedMidwayLeavesTheModuleAwayForItsWaitThenBackWithItsOldFirmware) {
  const std::string before = Firmware();
  ASSERT_FALSE(before.empty());
  Images("kt590_fw_b.fwx", "");
  ASSERT_EQ(module->Order("flash fail 1000000 drop"), "ok");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunTool(), 18u) << ToolLog();
  EXPECT_NE(ToolLog().find("transfer:"), std::string::npos);
  const long progress = Progress();
  EXPECT_GT(progress, 0);
  EXPECT_LT(progress, 100);
  // The port went; the module stays in download mode for the wait the tool
  // gave it (10 s), then boots with what it had.
  EXPECT_EQ(Row("KT590 Flash Port"), "<none>");
  EXPECT_EQ(Row("KT590 AT Port"), "<none>");
  while (Row("KT590 AT Port") == "<none>" && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
  ASSERT_NE(Row("KT590 AT Port"), "<none>");
  std::string after;
  for (int i = 0; i < 50 && after.empty(); ++i) {
    after = Firmware();
    if (after.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(module->Order("log flash"), "ok");  // no image ended
  EXPECT_EQ(Progress(), progress);
}

TEST_F(FlashToolTest, TheModuleRefusesAnImageWhoseChecksumIsWrong) {
  // The tool checks its images first; the protocol library alone sends a
  // damaged one, as a tool with a broken file reader would.
  flash::PackageCarrier bad;
  bad.id = 30001;
  bad.fwFile = "bad.fwx";
  bad.fwVersion = "89590.9";
  bad.fwSize = 100000;
  bad.damageFw = true;
  const fs::path other = root.path() / "D" / "damaged";
  ASSERT_TRUE(flash::WritePackage(other.string(), {bad}));
  HMODULE ebrolan = LoadLibraryA((work / "Ebrolan.dll").c_str());
  ASSERT_NE(ebrolan, nullptr);
  auto send = win32::EntryAs<EbrolanSendImagesFn>(GetProcAddress(ebrolan, "EbrolanSendImages"));
  ASSERT_NE(send, nullptr);
  ASSERT_EQ(module->Order("download on"), "ok");
  const std::string tty = Row("KT590 Flash Port");
  ASSERT_NE(tty, "<none>");
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  char error[256] = {};
  EXPECT_EQ(send(fd, (other / "bad.fwx").c_str(), nullptr, 16384, 3000, nullptr, nullptr, error, sizeof error),
            kEbrolanRefused);
  EXPECT_STREQ(error, "end: the module refused: bad checksum");
  ::close(fd);
  EXPECT_EQ(module->Order("log flash"), "ok\tfw size=100000 received=100000 refused: bad checksum version=89590.9");
  ASSERT_EQ(module->Order("download off"), "ok");
  FreeLibrary(ebrolan);
}

TEST_F(FlashToolTest, AHundredMegabyteImageStreamsThroughWithoutTheModuleHoldingIt) {
  flash::PackageCarrier big;
  big.id = 20001;
  big.fwFile = "big.fwx";
  big.fwVersion = "89590.1000.09.00.99.00";
  big.fwSize = 100ull << 20;
  const fs::path large = root.path() / "D" / "large";
  ASSERT_TRUE(flash::WritePackage(large.string(), {big}));
  fs::copy_file(large / "big.fwx", work / "module_sw.fwx");
  EXPECT_EQ(RunTool(), 0u) << ToolLog();
  EXPECT_EQ(module->Order("log flash"),
            "ok\tfw size=104857600 received=104857600 verified version=89590.1000.09.00.99.00");
  // The module's peak memory stays well below the image's size (a sanitizer's
  // own bookkeeping of freed memory would hide it).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  std::ifstream status("/proc/" + std::to_string(module->pid()) + "/status");
  long peakKiB = -1;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peakKiB = std::stol(line.substr(6));
  ASSERT_GT(peakKiB, 0);
  EXPECT_LT(peakKiB, 60L * 1024) << "peak " << peakKiB << " KiB";
#endif
  std::string after;
  for (int i = 0; i < 50 && after.empty(); ++i) {
    after = Firmware();
    if (after.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(after, "89590.1000.09.00.99.00");
}

}  // namespace
