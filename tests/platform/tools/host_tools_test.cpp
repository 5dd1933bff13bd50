// reg, netsh, taskkill, wevtutil and wpr as the service runs them, through
// the interpreter in a fresh host root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/system_files.h"
#include "support/host_root.h"
#include "support/tool_run.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::RunTool;

namespace {

// Checks that what these programs print agrees with the state they leave: registry values, files
// under C and live processes. Each fixture test gets its own host root. Cmd runs a line through
// the interpreter and returns its result, while Launch only starts a process and hands back its
// handle, for the test that needs some still busy. State such as a running trace outlives the
// program that made it, so the order of commands inside a test matters. Facts has to write its
// settings before the commands that depend on them.
constexpr const char* kOk = "The operation completed successfully.\r\n";
constexpr const char* kUsbser = R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\usbser\parameters)";

class HostToolsTest : public testing::Test {
 protected:
  // The t folder has to exist beforehand, because redirected output goes there and a redirection
  // into a missing folder fails.
  void SetUp() override {
    c_ = root_.path() / "C";
    fs::create_directories(c_ / "t");
  }
  testing_support::ToolRun Cmd(const std::string& line) { return RunTool("cmd /c " + line); }
  // Replaces the whole settings file. The stream is a temporary, so it is closed by the end of the
  // statement and the next program reads complete text.
  void Facts(const std::string& text) { std::ofstream(root_.path() / "facts.ini") << "[Tools]\n" << text; }

  // Starts `line` without waiting; the process handle.
  HANDLE Launch(const std::string& line) {
    // CreateProcessW may write to its command line, so it gets a modifiable copy.
    std::wstring w = win32::Utf8ToWide(line);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(nullptr, w.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Only the process handle leaves this function; the caller has to close it.
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }
  // A zero timeout polls without waiting: a process handle is signalled once the process ends, so
  // WAIT_TIMEOUT means it is still alive.
  static bool Running(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_TIMEOUT; }

  testing_support::ScopedHostRoot root_;
  fs::path c_;
};

TEST_F(HostToolsTest, RegAddsDeletesAndQueries) {
  EXPECT_EQ(Cmd(std::string("reg add \"") + kUsbser + R"x(" /t REG_DWORD /f /v "VerboseOn" /d "1" )x").out, kOk);
  DWORD v = 0, size = sizeof v;
  // Reads through the registry API, not reg query, and accepts only a DWORD, so the text "1" must
  // have been stored as a number.
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\usbser\\parameters", L"VerboseOn",
                         RRF_RT_REG_DWORD, nullptr, &v, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(Cmd(std::string("reg delete \"") + kUsbser + R"(" /v "VerboseOn" /f)").out, kOk);
  auto again = Cmd(std::string("reg delete \"") + kUsbser + R"(" /v "VerboseOn" /f)");
  EXPECT_EQ(again.exitCode, 1u);
  EXPECT_EQ(again.err, "ERROR: The system was unable to find the specified registry key or value.\r\n");

  const std::string bios = R"(HKLM\HARDWARE\DESCRIPTION\System\BIOS)";
  // The value contains a parenthesis followed by a quote, which would end a plain raw string; the
  // x delimiter prevents that.
  EXPECT_EQ(Cmd("reg add " + bios + R"x( /t REG_SZ /f /v BIOSVersion /d "N3AET70W (1.54 )")x").out, kOk);
  EXPECT_EQ(Cmd("reg add " + bios + " /t REG_DWORD /f /v SystemBiosMajorVersion /d 0x1").out, kOk);
  EXPECT_EQ(Cmd("reg add " + bios + R"(\Extra /f)").out, kOk);
  // The key was written as HKLM but is printed with its long name. Values come first, then the
  // subkey by its full path.
  const auto query = Cmd(R"(Reg query "HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System\BIOS" >> "C:\t\L")");
  EXPECT_EQ(query.exitCode, 0u);
  EXPECT_EQ(ReadFileText((c_ / "t" / "L").string()),
            "\r\nHKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\BIOS\r\n"
            "    BIOSVersion    REG_SZ    N3AET70W (1.54 )\r\n"
            "    SystemBiosMajorVersion    REG_DWORD    0x1\r\n"
            "\r\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\BIOS\\Extra\r\n"
            "\r\n");

  // A whole tree goes.
  const std::string autologger = R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\WMI\Autologger\RilBoot)";
  // A subkey with a value gives the tree some depth, so the delete without /v below has to remove
  // nested keys as well.
  EXPECT_EQ(Cmd("reg add " + autologger + R"(\{A} /t REG_DWORD /f /v Enabled /d 1)").out, kOk);
  EXPECT_EQ(Cmd("reg delete " + autologger + " /f").out, kOk);
  EXPECT_EQ(Cmd("reg query " + autologger).exitCode, 1u);
  EXPECT_EQ(Cmd("reg delete " + autologger + " /f").exitCode, 1u);
  EXPECT_EQ(Cmd(R"(reg add "HKXX\Software" /f)").exitCode, 1u);
}

TEST_F(HostToolsTest, NetshTraceStartAndStop) {
  // At 50,000,000 bytes a second, 1 MB needs about 21 ms, so the file can reach its limit well
  // within the 1100 ms sleep below.
  Facts("SessionBytesPerSecond=50000000\n");
  // The test makes C\t but not N; the trace can only be written if that folder gets made on the
  // way.
  const std::string start =
      R"(netsh trace start wwan_dbg,wireless_dbg,mbn persistent=yes overwrite=yes maxsize=1M tracefile="C:\t\N\netsh_mbn.etl" >> "C:\t\netsh_start.txt")";
  EXPECT_EQ(Cmd(start).exitCode, 0u);
  const std::string said = ReadFileText((c_ / "t" / "netsh_start.txt").string());
  EXPECT_NE(said.find("Status:             Running\r\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Trace File:         C:\\t\\N\\netsh_mbn.etl\r\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Max Size:           1 MB\r\n"), std::string::npos) << said;
  // The trace outlives the program that started it; a second start is refused.
  const auto second = Cmd(start);
  EXPECT_EQ(second.exitCode, 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const auto stop = Cmd(R"(netsh trace stop >> "C:\t\netsh_stop.txt")");
  EXPECT_EQ(stop.exitCode, 0u);
  EXPECT_EQ(ReadFileText((c_ / "t" / "netsh_stop.txt").string()),
            "Merging traces ... done\r\nGenerating data collection ... done\r\n"
            "The trace file and additional troubleshooting information have been compiled as "
            "\"C:\\t\\N\\netsh_mbn.cab\".\r\nFile location = C:\\t\\N\\netsh_mbn.etl\r\n"
            "Tracing session was successfully stopped.\r\n");
  const fs::path etl = c_ / "t" / "N" / "netsh_mbn.etl";
  EXPECT_EQ(ReadFileText(etl.string()).substr(0, 8), "KT590ETL");
  // The accepted range is 921,600 to 1,049,600 bytes: nearly full, with 1,024 bytes allowed over
  // the 1 MB limit.
  EXPECT_GT(fs::file_size(etl), 900u * 1024u);
  EXPECT_LE(fs::file_size(etl), 1024u * 1024u + 1024u);
  EXPECT_TRUE(fs::exists(c_ / "t" / "N" / "netsh_mbn.cab"));
  const auto none = Cmd("netsh trace stop");
  EXPECT_EQ(none.exitCode, 1u);
  EXPECT_EQ(none.out, "There is no trace session currently in progress.\r\n");
}

TEST_F(HostToolsTest, ASlowNetshStop) {
  Facts("NetshStopDelayMs=600\n");
  EXPECT_EQ(Cmd(R"(netsh trace start mbn tracefile="C:\t\n.etl")").exitCode, 0u);
  // Only a lower bound is checked: start-up time and machine load add to the 600 ms by amounts the
  // test cannot fix.
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(Cmd("netsh trace stop").exitCode, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(600));
}

TEST_F(HostToolsTest, NetshListsTheDeviceTablesAdapter) {
  win32::devices::DeviceTable table;
  win32::devices::DeviceRow net;
  net.instanceId = "PCI\\VEN_14C3&DEV_4D75\\4&1A2B3C4D&0&00E0";
  net.friendlyName = "KT590 Mobile Broadband Adapter";
  net.className = "Net";
  net.manufacturer = "Arven";
  net.properties["FirmwareVersion"] = "KT590.01.02";
  win32::devices::DeviceRow port;
  port.instanceId = "USB\\VID_0E8D&PID_7127\\1";
  port.className = "Ports";
  // The port comes first, so taking the first row would show the wrong device; the count of 1
  // below shows that only the Net row is listed.
  table.devices = {port, net};
  ASSERT_TRUE(win32::devices::Save(table));
  const auto run = Cmd(R"(netsh mbn show interfaces >> "C:\t\L")");
  EXPECT_EQ(run.exitCode, 0u);
  const std::string text = ReadFileText((c_ / "t" / "L").string());
  for (const char* line : {"There is 1 interface on the system:\r\n", "    Name               : Cellular\r\n",
                           "    Description        : KT590 Mobile Broadband Adapter\r\n",
                           "    Manufacturer       : Arven\r\n", "    Firmware Version   : KT590.01.02\r\n",
                           "    State              : Connected\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  // Only the openings are compared; the rest of these two values is not given by the row above.
  EXPECT_NE(text.find("    GUID               : {"), std::string::npos);
  EXPECT_NE(text.find("    Physical Address   : 02:"), std::string::npos);
}

TEST_F(HostToolsTest, TaskkillStaysInItsHostRoot) {
  // Thirty seconds keeps each netsh stop alive far beyond the waits below, so one that ends early
  // must have been killed.
  Facts("NetshStopDelayMs=30000\n");
  // A netsh of another host root, busy in a slow stop.
  testing_support::ScopedHostRoot other;  // now the current root
  fs::create_directories(other.path() / "C");
  std::ofstream(other.path() / "facts.ini") << "[Tools]\nNetshStopDelayMs=30000\n";
  EXPECT_EQ(RunTool("netsh trace start mbn tracefile=C:\\n.etl").exitCode, 0u);
  // Has to start while the other root is current, because the root is named by an environment
  // variable that is set back next.
  HANDLE foreign = Launch("netsh trace stop");
  ::setenv(win32::host::kRootVariable, root_.path().c_str(), 1);

  EXPECT_EQ(Cmd(R"(netsh trace start mbn tracefile="C:\t\n.etl")").exitCode, 0u);
  // One netsh is started directly and one under an interpreter, giving /IM a lone process and /T a
  // parent with a child.
  HANDLE mine = Launch("netsh trace stop");
  HANDLE tree = Launch("cmd /c netsh trace stop");
  // Gives the interpreter time to start its netsh; otherwise /T could find no child to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(Running(mine) && Running(tree) && Running(foreign));

  // /T /PID ends the interpreter and the netsh it started.
  const DWORD treePid = GetProcessId(tree);
  auto run = Cmd("taskkill /F /T /PID " + std::to_string(treePid) + R"( >> "C:\t\kill.txt")");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(WaitForSingleObject(tree, 5000), WAIT_OBJECT_0);
  const std::string said = ReadFileText((c_ / "t" / "kill.txt").string());
  EXPECT_NE(said.find("SUCCESS: The process with PID " + std::to_string(treePid) + " (child process of PID "),
            std::string::npos)
      << said;
  // Two lines mean two processes ended, the interpreter and its netsh.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;

  // /IM ends this root's netsh and leaves the other root's.
  run = Cmd("taskkill /F /IM netsh.exe");
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  // The exact match allows one line only: a netsh left over from the /T kill, or the other root's,
  // would add another.
  EXPECT_EQ(run.out, "SUCCESS: The process \"netsh.exe\" with PID " + std::to_string(GetProcessId(mine)) +
                         " has been terminated.\r\n");
  EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(Running(foreign));
  run = Cmd("taskkill /F /IM netsh.exe");
  EXPECT_EQ(run.exitCode, 128u);
  EXPECT_EQ(run.err, "ERROR: The process \"netsh.exe\" not found.\r\n");
  // Nor does a process id outside the root count.
  run = Cmd("taskkill /F /T /PID " + std::to_string(GetProcessId(foreign)));
  EXPECT_EQ(run.exitCode, 128u);
  EXPECT_TRUE(Running(foreign));
  // taskkill refuses this one from here, so it is ended directly, and waited for before its root
  // goes out of scope.
  TerminateProcess(foreign, 1);
  WaitForSingleObject(foreign, 5000);
  for (HANDLE h : {foreign, mine, tree}) CloseHandle(h);
}

TEST_F(HostToolsTest, WevtutilExportsAnEventLog) {
  for (const char* channel : {"system", "Application", "Microsoft-Windows-WWAN-SVC-Events/Operational"}) {
    SCOPED_TRACE(channel);
    // -ow is needed because each channel writes to the same file name.
    EXPECT_EQ(Cmd(std::string("wevtutil.exe epl ") + channel + R"( "C:\t\log.evtx" -ow)").exitCode, 0u);
    const std::string file = ReadFileText((c_ / "t" / "log.evtx").string());
    // The explicit length keeps the zero byte, at which a string built from the literal alone
    // would end.
    EXPECT_EQ(file.substr(0, 8), std::string("ElfFile\0", 8));
    // An event log file starts with a 4096-byte header block, so its first chunk begins at that
    // offset.
    EXPECT_EQ(file.substr(4096, 8), std::string("ElfChnk\0", 8));
    int records = 0;
    // Counts record signatures by their four bytes; ++at steps past the start of a match so the
    // same one is not found again.
    for (std::size_t at = 0; (at = file.find(std::string("\x2a\x2a\0\0", 4), at)) != std::string::npos; ++at)
      ++records;
    EXPECT_GE(records, 300);
  }
  // Kept to show that an export refused for want of -ow leaves the existing file byte for byte as
  // it was.
  const std::string before = ReadFileText((c_ / "t" / "log.evtx").string());
  auto run = Cmd(R"(wevtutil.exe epl system "C:\t\log.evtx")");
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_EQ(run.err, "Failed to export log system. The file exists.\r\n");
  EXPECT_EQ(ReadFileText((c_ / "t" / "log.evtx").string()), before);
  run = Cmd(R"(wevtutil.exe epl Nothing/Here "C:\t\x.evtx" -ow)");
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_EQ(run.err, "Failed to export log Nothing/Here. The specified channel could not be found.\r\n");
}

TEST_F(HostToolsTest, WprStartAndStop) {
  // Only the folder is made, so the first start fails for lack of its profile file.
  fs::create_directories(c_ / "d" / "WPR");
  auto run = Cmd(R"(Wpr -start "C:\d\WPR\Geolocation.wprp" -filemode -recordtempto "C:\t")");
  EXPECT_NE(run.exitCode, 0u);
  std::ofstream(c_ / "d" / "WPR" / "Geolocation.wprp") << "<WindowsPerformanceRecorder/>";
  EXPECT_EQ(Cmd(R"(Wpr -start "C:\d\WPR\Geolocation.wprp" -filemode -recordtempto "C:\t")").exitCode, 0u);
  EXPECT_NE(Cmd(R"(Wpr -start "C:\d\WPR\Geolocation.wprp" -filemode -recordtempto "C:\t")").exitCode, 0u);
  EXPECT_EQ(Cmd(R"(Wpr -stop "C:\t\geolocation.etl")").exitCode, 0u);
  EXPECT_EQ(ReadFileText((c_ / "t" / "geolocation.etl").string()).substr(0, 8), "KT590ETL");
  // The stop before this one ended the recording, so this one fails and must not make its file.
  run = Cmd(R"(Wpr -stop "C:\t\again.etl")");
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_NE(run.err.find("There are no trace profiles running."), std::string::npos);
  EXPECT_FALSE(fs::exists(c_ / "t" / "again.etl"));
}

}  // namespace

namespace {

TEST(SystemFilesTest, AHostHasThemAndTheInstallLogFollowsTheDeviceTable) {
  testing_support::ScopedHostRoot root;
  // Called in this process, unlike the tools; with no device table saved yet, the log must hold no
  // install entry.
  tools::LaySystemFiles();
  const fs::path c = root.path() / "C";
  for (const char* file : {"Windows/inf/setupapi.dev.log", "Windows/System32/LogFiles/WMI/LwtNetLog.etl",
                           "ProgramData/Microsoft/WDF/WudfTrace.etl"})
    EXPECT_TRUE(fs::is_regular_file(c / file)) << file;
  // is_empty throws for a missing folder, so this also requires the folder to exist.
  EXPECT_FALSE(fs::is_empty(c / "ProgramData" / "Microsoft" / "Windows" / "WER"));
  const std::string setupapi = (c / "Windows" / "inf" / "setupapi.dev.log").string();
  EXPECT_EQ(ReadFileText(setupapi).find(">>>  [Device Install"), std::string::npos);

  win32::devices::DeviceTable table;
  win32::devices::DeviceRow modem;
  modem.instanceId = "USB\\VID_0E8D&PID_7127&MI_02\\6&2B0E4C5&0&0002";
  modem.hardwareIds = {"USB\\VID_0E8D&PID_7127&MI_02"};
  modem.description = "KT590 AT Port";
  modem.className = "Ports";
  table.devices = {modem};
  ASSERT_TRUE(win32::devices::Save(table));
  tools::LaySystemFiles();
  // The repeated call must not write the modem's entry twice.
  tools::LaySystemFiles();
  const std::string text = ReadFileText(setupapi);
  const std::string heading = ">>>  [Device Install (Hardware initiated) - " + modem.instanceId + "]\r\n";
  ASSERT_NE(text.find(heading), std::string::npos) << text;
  // First and last match coincide only for a single entry; the assertion before rules out both
  // being npos.
  EXPECT_EQ(text.find(heading), text.rfind(heading));
  EXPECT_NE(text.find("     dvi:           DevDesc      - KT590 AT Port\r\n"), std::string::npos);
  EXPECT_NE(text.find("<<<  [Exit status: SUCCESS]\r\n"), std::string::npos);
}

}  // namespace
