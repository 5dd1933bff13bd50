// The flash service against stand-in tools in a fresh host: refused requests,
// a missing tool file named in the error, the work folder cleared of earlier
// images, the tool's result, a second start refused while a tool runs, a
// tool that outstays its bound ended with the processes it started, a cancel
// that returns at once, and the progress value read only as a DWORD.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "fwswitch/CFwSwitchServiceFunction.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class FlashServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = root.path() / "C" / "Orvessa";
    work = root.path() / "C" / "Windows" / "Firmware" / "FwTool";
    fs::create_directories(program);
    ::setenv(win32::host::kProgramDirVariable, program.c_str(), 1);
    // The tool's companion files are only placeholders. Tarnwick.exe is left out on purpose: a
    // test that needs it writes it with Tool, and without it a start is refused.
    for (const char* name : {"Quillarde.dll", "Ebrolan.dll", "EbrolanConfig.ini"}) Write(program / name, "x");
    Write(root.path() / "D" / "pkg" / "fw.fwx", "fw");
    Write(root.path() / "D" / "pkg" / "nvm_20001.fwx", "cust");
    // The bound is static and shared by all tests in the process. It is reset before and after
    // each test, so a shortened one does not carry over, even when an assertion ends a test early.
    CFwSwitchServiceFunction::kToolWaitMs.store(CFwSwitchServiceFunction::kDefaultToolWaitMs);
  }
  void TearDown() override { CFwSwitchServiceFunction::kToolWaitMs.store(CFwSwitchServiceFunction::kDefaultToolWaitMs); }

  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // The tool: a script of the test's own.
  void Tool(const std::string& body) {
    // The file has an .exe name but is a shell script, so its first line and the execute
    // permission set below are both needed for it to run.
    Write(program / "Tarnwick.exe", "#!/bin/sh\n" + body + "\n");
    fs::permissions(program / "Tarnwick.exe", fs::perms::owner_all);
  }
  static FwSwitchRequest Request(int mode, const wchar_t* id, const wchar_t* fw, const wchar_t* cust) {
    FwSwitchRequest r;
    r.Status = 1;
    r.modeIndex = mode;
    r.carrierID = id;
    r.modeFile = fw;
    r.custFile = cust;
    return r;
  }
  // Waits for the worker of the last start.
  static bool WaitEnded(CFwSwitchServiceFunction& s, std::chrono::milliseconds bound = 10s) {
    // Polls every 10 ms and gives false once the bound has passed, so a hanging worker fails the
    // test instead of blocking it. The steady clock keeps the bound independent of changes to the
    // system time.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!s.WorkerEnded())
      if (std::chrono::steady_clock::now() > end) return false;
      else std::this_thread::sleep_for(10ms);
    return true;
  }

  testing_support::ScopedHostRoot root;
  fs::path program, work;
};

TEST_F(FlashServiceTest, RefusalsAndAMissingToolFileSayWhy) {
  CFwSwitchServiceFunction s;
  // The tool is missing in every case, yet the first three report the mode or the carrier, so
  // those checks come before the one for files. Mode 103 goes through with id 12 and nvm_123.fwx,
  // a pair that mode 101 refuses.
  const struct {
    FwSwitchRequest request;
    const wchar_t* error;
  } cases[] = {
      {Request(-1, L"65535", L"", L""), L"Carrier mode is not set, can not update."},
      {Request(101, L"12", L"", L"D:\\pkg\\nvm_123.fwx"),
       L"CarrierID is not match with the Locked carrierID, can not download this custpack."},
      {Request(102, L"12", L"", L"D:\\carrier_12\\nvm_20001.fwx"),
       L"CarrierID is not match with the Manual carrierID, can not download this custpack."},
      // Accepted: then the tool is missing.
      {Request(101, L"20001", L"", L"D:\\pkg\\nvm_20001.fwx"),
       L"Tarnwick.exe is missing in the program folder, can not update."},
      {Request(103, L"12", L"", L"D:\\pkg\\nvm_123.fwx"), L"Tarnwick.exe is missing in the program folder, can not update."},
  };
  for (const auto& c : cases) {
    CStringW error;
    EXPECT_FALSE(s.StartFwSwitch(1, c.request, error));
    EXPECT_EQ(error, CStringW(c.error)) << c.error;
  }
  // Starting from -1 shows that the 0 was written by the service: a refused start does not set the
  // run flag.
  int run = -1;
  CStringW result;
  s.GetUpdateState(run, result);
  EXPECT_EQ(run, 0);
}

TEST_F(FlashServiceTest, StartCopiesTheChosenImagesOnlyAndRecordsTheToolsResult) {
  Tool("exit 0");
  CFwSwitchServiceFunction s;
  CStringW error;
  ASSERT_TRUE(s.StartFwSwitch(1, Request(104, L"65535", L"D:\\pkg\\fw.fwx", L"D:\\pkg\\nvm_20001.fwx"), error));
  ASSERT_TRUE(WaitEnded(s));
  // The images arrive under fixed names, whatever they were called in the package.
  EXPECT_TRUE(fs::exists(work / "module_sw.fwx"));
  EXPECT_TRUE(fs::exists(work / "nvm.fwx"));
  EXPECT_TRUE(fs::status(work / "Tarnwick.exe").permissions() == fs::perms::owner_all);
  int run = 0;
  CStringW result;
  s.GetUpdateState(run, result);
  // The run flag stays 1 after a normal end, so it does not tell whether the tool still runs.
  // WorkerEnded does.
  EXPECT_EQ(run, 1);
  EXPECT_EQ(result, CStringW(L"Flash complete, Result = 0"));

  // A start without images leaves none of the last one's for the tool; a
  // missing image is skipped.
  ASSERT_TRUE(s.StartFwSwitch(1, Request(104, L"65535", L"D:\\pkg\\gone.fwx", L""), error));
  ASSERT_TRUE(WaitEnded(s));
  EXPECT_FALSE(fs::exists(work / "module_sw.fwx"));
  EXPECT_FALSE(fs::exists(work / "nvm.fwx"));

  // A tool that cannot run.
  fs::permissions(program / "Tarnwick.exe", fs::perms::owner_read | fs::perms::owner_write);
  // The start itself still succeeds, because the tool is launched later by the worker. The failure
  // shows up only in the result, as 7.
  ASSERT_TRUE(s.StartFwSwitch(1, Request(104, L"65535", L"", L""), error));
  ASSERT_TRUE(WaitEnded(s));
  s.GetUpdateState(run, result);
  EXPECT_EQ(result, CStringW(L"Flash complete, Result = 7"));
  EXPECT_EQ(s.LastResult(), 7);
}

TEST_F(FlashServiceTest, AToolThatOutstaysItsBoundIsEndedWithItsChildren) {
  const fs::path pidFile = root.path() / "child.pid";
  // The script starts a child in the background, notes its process id and then sleeps itself. Both
  // would last 60 seconds, far beyond the bound of 1.5 seconds and the 10 seconds of WaitEnded.
  Tool("sleep 60 &\necho $! > '" + pidFile.string() + "'\nsleep 60");
  // The bound must be shortened before the start, so that it already applies to this run.
  CFwSwitchServiceFunction::kToolWaitMs.store(1500);
  CFwSwitchServiceFunction s;
  CStringW error;
  ASSERT_TRUE(s.StartFwSwitch(1, Request(104, L"65535", L"", L""), error));
  // One tool at a time.
  CStringW second;
  // This must follow the start directly, while the first tool is still within its 1.5 seconds.
  EXPECT_FALSE(s.StartFwSwitch(1, Request(104, L"65535", L"", L""), second));
  EXPECT_EQ(second, CStringW(L"A flash is still running, can not update."));

  ASSERT_TRUE(WaitEnded(s));
  // The script did not get to exit by itself, and 259 is what the service records for a tool ended
  // at its bound.
  EXPECT_EQ(s.LastResult(), 259);
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  // Without a real process id the loop below would look at a path that does not exist and take the
  // child for gone.
  ASSERT_GT(child, 0);
  bool gone = false;
  // An ended process may take a moment to disappear, so this allows 200 tries of 10 ms, about two
  // seconds.
  for (int i = 0; i < 200 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, state;
    // The third field of the stat file is the process state. A file that cannot be read means the
    // process is gone, and Z means it has ended but has not yet been collected by its parent.
    gone = !(stat >> pid >> name >> state) || state == "Z";
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "the tool's own child still runs";
}

TEST_F(FlashServiceTest, CancelClearsTheRunFlagAtOnce) {
  // The tool runs for two seconds, so a cancel that waited for it would clearly miss the limit of
  // 500 ms below.
  Tool("sleep 2");
  CFwSwitchServiceFunction s;
  HANDLE worker = nullptr;
  EXPECT_FALSE(s.BeginCancel(worker));  // nothing ever started
  EXPECT_EQ(worker, nullptr);
  CStringW error;
  ASSERT_TRUE(s.StartFwSwitch(1, Request(104, L"65535", L"", L""), error));
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.BeginCancel(worker));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  int run = 1;
  CStringW result;
  s.GetUpdateState(run, result);
  EXPECT_EQ(run, 0);
  // The cancel only clears the flag; the tool goes on to its end. The handle lets the caller wait
  // for that and is the caller's to close, and WorkerEnded still answers afterwards.
  EXPECT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_TRUE(s.WorkerEnded());
}

TEST_F(FlashServiceTest, ProgressIsReadOnlyAsADword) {
  DWORD value = 7;
  EXPECT_FALSE(CFwSwitchServiceFunction::GetRegisterValue(L"Flash_Progress", value));  // no key yet
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CFwSwitchServiceFunction::kProgressKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t text[] = L"50";
  // The text reads as a number, but its type is REG_SZ, and the type alone decides that it is
  // refused.
  RegSetValueExW(key, L"Flash_Progress", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  EXPECT_FALSE(CFwSwitchServiceFunction::GetRegisterValue(L"Flash_Progress", value));
  const DWORD fifty = 50;
  // Writing the same name again replaces both type and data, so the same call now succeeds and
  // gives 50.
  RegSetValueExW(key, L"Flash_Progress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fifty), sizeof fifty);
  EXPECT_TRUE(CFwSwitchServiceFunction::GetRegisterValue(L"Flash_Progress", value));
  EXPECT_EQ(value, 50u);
  RegCloseKey(key);
}

}  // namespace
