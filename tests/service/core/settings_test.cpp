// The settings record: every config.ini key with its start value, its reload
// default and a value read from the file; text keys; a non-numeric value; the
// restore of a damaged file from its backup and the backup's own rules.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "service/InstallDir.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "support/captured_output.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

using S = ServiceSettings;

// One integer key of config.ini with its two fallbacks: startValue is what a newly built
// ServiceSettings holds, reloadDefault is what a reload stores when the file gives no usable
// number. They differ for some keys: CellularMissTimer starts at 60 but drops to 0 on a reload
// that doesn't find it.
struct IntCase {
  const wchar_t* section;
  const wchar_t* key;
  std::function<long long(const S&)> get;
  long long reloadDefault;
  long long startValue;
};

// Expands to a captureless lambda that widens the member to long long, so signed and unsigned
// members compare exactly with the table's numbers, with no wrap at 32 bits.
#define MEMBER(name) [](const S& s) -> long long { return s.name; }

// The table is built on the first call and shared by the tests. Its order matters: WriteAll hands
// each entry's index to its callback, and AReloadReadsTheFileOnce relies on EtlSize standing at
// index 18. Inserting a row before that one means changing the number there.
const std::vector<IntCase>& IntKeys() {
  static const std::vector<IntCase> keys = {
      {L"Modembroadbandlog", L"CleanFolder", MEMBER(CleanFolder), 255, 0},
      {L"Modembroadbandlog", L"UsbTrace", MEMBER(UsbTrace), 0, 0},
      {L"Modembroadbandlog", L"UsbVerboseTrc", MEMBER(UsbVerboseTrc), 0, 0},
      {L"Modembroadbandlog", L"WindowsEvents", MEMBER(WindowsEvents), 0, 0},
      {L"Modembroadbandlog", L"ACPI", MEMBER(ACPI), 0, 0},
      {L"Modembroadbandlog", L"UdeRilTrace", MEMBER(UdeRilTrace), 0, 0},
      {L"Modembroadbandlog", L"HostBootTrace", MEMBER(HostBootTrace), 0, 0},
      {L"Modembroadbandlog", L"WdfTrace", MEMBER(WdfTrace), 0, 0},
      {L"Modembroadbandlog", L"GeolocationTrace", MEMBER(GeolocationTrace), 0, 0},
      {L"Modembroadbandlog", L"SAPLOGGING", MEMBER(SAPLOGGING), 0, 0},
      {L"Modembroadbandlog", L"CdFileCopy", MEMBER(CdFileCopy), 0, 0},
      {L"Modembroadbandlog", L"ModemTrace", MEMBER(ModemTrace), 0, 0},
      {L"Modembroadbandlog", L"SyncSystemTime", MEMBER(SyncSystemTime), 0, 0},
      {L"Modembroadbandlog", L"MdmTrcSize", MEMBER(MdmTrcSize), 0, 500},
      {L"Modembroadbandlog", L"ModemTrcLevel", MEMBER(ModemTrcLevel), 0, 2},
      {L"Modembroadbandlog", L"AutoPullEDBFile", MEMBER(AutoPullEDBFile), 0, 0},
      {L"Modembroadbandlog", L"ModemLocation", MEMBER(ModemLocation), 0, 0},
      {L"Modembroadbandlog", L"ModemTrcSendType", MEMBER(ModemTrcSendType), 0, 0},
      {L"Modembroadbandlog", L"EtlSize", MEMBER(EtlSize), 0, 100},
      {L"Modembroadbandlog", L"AlwaysStartLog", MEMBER(AlwaysStartLog), 0, 0},
      {L"Modembroadbandlog", L"isServiceLogging", MEMBER(isServiceLogging), 255, 0},
      {L"Modembroadbandlog", L"CircularHostLog", MEMBER(CircularHostLog), 0, 0},
      {L"Modembroadbandlog", L"CircularModemLog", MEMBER(CircularModemLog), 0, 1},
      {L"Modembroadbandlog", L"WmiTrace", MEMBER(WmiTrace), 0, 0},
      {L"Modembroadbandlog", L"NetshTrc", MEMBER(NetshTrc), 0, 0},
      {L"Modembroadbandlog", L"NetWwanTrace", MEMBER(NetWwanTrace), 0, 0},
      {L"AutoDetection", L"AutoDetectFeature", MEMBER(AutoDetectFeature), 0, 0},
      {L"AutoDetection", L"CDScenario", MEMBER(CDScenario), 0, 0},
      {L"AutoDetection", L"YBScenario", MEMBER(YBScenario), 0, 0},
      {L"AutoDetection", L"CellularMisScenario", MEMBER(CellularMisScenario), 0, 0},
      {L"AutoDetection", L"NoServiceScenario", MEMBER(NoServiceScenario), 0, 0},
      {L"AutoDetection", L"NIAScenario", MEMBER(NIAScenario), 0, 0},
      {L"AutoDetection", L"DisconnectScenario", MEMBER(DisconnectScenario), 0, 0},
      {L"AutoDetection", L"SimLostScenario", MEMBER(SimLostScenario), 0, 0},
      {L"AutoDetection", L"CheckAfterPower", MEMBER(CheckAfterPower), 0, 0},
      {L"AutoDetection", L"CheckMBIMDetect", MEMBER(CheckMBIMDetect), 0, 0},
      {L"AutoDetection", L"CheckPingDetect", MEMBER(CheckPingDetect), 0, 0},
      {L"AutoDetection", L"NormalUseCase", MEMBER(NormalUseCase), 0, 0},
      {L"AutoDetection", L"StressTestUseCase", MEMBER(StressTestUseCase), 0, 0},
      {L"AutoDetection", L"MaxSaveFailurePackage", MEMBER(MaxSaveFailurePackage), 0, 20},
      {L"AutoDetection", L"CellularMissTimer", MEMBER(CellularMissTimer), 0, 60},
      {L"AutoDetection", L"DisconnectedTimer", MEMBER(DisconnectedTimer), 0, 60},
      {L"AutoDetection", L"NoServiceTimer", MEMBER(NoServiceTimer), 0, 60},
      {L"AutoDetection", L"SimLostTimer", MEMBER(SimLostTimer), 0, 60},
      {L"AutoDetection", L"CheckPowerTimer", MEMBER(CheckPowerTimer), 0, 45},
      {L"AutoDetection", L"StopAfterTrigger", MEMBER(StopAfterTrigger), 0, 0},
      {L"AutoDetection", L"AutoCompress", MEMBER(AutoCompress), 0, 0},
      {L"Modemflash", L"StartFlash", MEMBER(StartFlash), 255, 0},
      {L"Modemflash", L"EraseMode", MEMBER(EraseMode), 0, 0},
      {L"Modemflash", L"BootTimeout", MEMBER(BootTimeout), 0, 10},
      {L"Modemflash", L"FwImageLoaded", MEMBER(FwImageLoaded), 255, 0},
      {L"DebugPortControl", L"PortSwitch", MEMBER(PortSwitch), 0, 0},
      {L"DebugPortControl", L"PortSwitchResult", MEMBER(PortSwitchResult), 0, 0},
      {L"DebugPortControl", L"SwitchPortNumber", MEMBER(SwitchPortNumber), 0, 0},
      {L"DebugPortControl", L"SwitchType", MEMBER(SwitchType), 0, 0},
      {L"DebugPortControl", L"PortStatus", MEMBER(PortStatus), 0, 0},
      {L"DualIpcConfig", L"dual_ipc_mode", MEMBER(dual_ipc_mode), 0, 3},
      {L"DualIpcConfig", L"ap_logging_interface", MEMBER(ap_logging_interface), 0, 2},
      {L"DualIpcConfig", L"md_logging_interface", MEMBER(md_logging_interface), 0, 2},
      {L"DualIpcConfig", L"md_at_interface", MEMBER(md_at_interface), 0, 2},
      {L"DualIpcConfig", L"ap_pcie_port_config", MEMBER(ap_pcie_port_config), 0, 15},
      {L"DualIpcConfig", L"md_pcie_port_config", MEMBER(md_pcie_port_config), 0, 15},
      {L"DualIpcConfig", L"DIPCSetItem", MEMBER(DIPCSetItem), 0, 0},
      {L"DualIpcConfig", L"DIPCResult", MEMBER(DIPCResult), 0, 0},
      {L"Sendatcommand", L"AtPortNum", MEMBER(AtPortNum), 0, 0},
      {L"Sendatcommand", L"AtCommandConfirmed", MEMBER(AtCommandConfirmed), 0, 0},
  };
  return keys;
}

// The profile calls take Windows paths while std::filesystem needs the host's own, so a path
// passes through here before a test touches the file directly.
std::string Native(const std::wstring& windows) { return win32::host::ToNative(windows); }

// A null value deletes the key, as WritePrivateProfileStringW defines it; one test uses this to
// take StorePath out again.
void Write(const wchar_t* section, const wchar_t* key, const wchar_t* value, const std::wstring& file) {
  WritePrivateProfileStringW(section, key, value, file.c_str());
}

// Each test gets its own host root, but g_settings and g_debugLevel are globals that outlive it. A
// test that expects a setting to stay unchanged must therefore first store a known value itself,
// as the ones that put 42 there do.
class Settings : public ::testing::Test {
 protected:
  // The Config folder has to exist before the first Write, because the profile call creates a
  // missing file but not a missing folder. Tests that read the service log raise the level to 3
  // again themselves.
  void SetUp() override {
    g_debugLevel = 0;
    std::filesystem::create_directories(Native(ConfigFolderPath()));
  }
  void TearDown() override { g_debugLevel = 2; }
  // A file with PleaseRead 0 and every key given as `value(i)`.
  void WriteAll(const std::wstring& file, const std::function<std::wstring(std::size_t)>& value) {
    // PleaseRead 0 marks the file as sound. Without it a reload would take the file for damaged
    // and turn to the backup instead of reading the keys written below.
    Write(L"ServiceParameter", L"PleaseRead", L"0", file);
    for (std::size_t i = 0; i < IntKeys().size(); ++i)
      Write(IntKeys()[i].section, IntKeys()[i].key, value(i).c_str(), file);
  }
  testing_support::ScopedHostRoot root_;
};

// Looks at a new object rather than at g_settings, which an earlier test in the same process may
// already have reloaded.
TEST_F(Settings, StartValuesHoldUntilTheFirstReload) {
  const ServiceSettings fresh;
  for (const auto& k : IntKeys()) EXPECT_EQ(k.get(fresh), k.startValue) << win32::WideToUtf8(k.key);
  EXPECT_EQ(fresh.FLASHTIMEOUT, 120000);
  EXPECT_EQ(fresh.SCANTIMEOUT, 30000);
  EXPECT_TRUE(fresh.Text(&SettingsTexts::StorePath).empty());
}

TEST_F(Settings, EveryKeyIsReadFromTheFile) {
  // Each key gets a different number, 1000 plus its index, so a key stored in the wrong member
  // shows up: EtlSize at index 18 must read 1018, and no other key has that value.
  WriteAll(ConfigIniPath(), [](std::size_t i) { return std::to_wstring(1000 + i); });
  Write(L"Modembroadbandlog", L"StorePath", L"C:\\Telephonylogs\\Store", ConfigIniPath());
  Write(L"Modembroadbandlog", L"SpecialPath", L"C:\\Special", ConfigIniPath());
  Write(L"Modembroadbandlog", L"ModemFilterBin", L"C:\\filter.bin", ConfigIniPath());
  Write(L"Modemflash", L"ModemImagePath", L"C:\\image\\flash.xml", ConfigIniPath());
  Write(L"Sendatcommand", L"AtCommand", L"AT+CGMR", ConfigIniPath());
  Write(L"AutoDetection", L"PingDetectLink", L"example.test", ConfigIniPath());
  EXPECT_EQ(UpdateAllConfigFile(), 1);
  for (std::size_t i = 0; i < IntKeys().size(); ++i)
    EXPECT_EQ(IntKeys()[i].get(g_settings), static_cast<long long>(1000 + i)) << win32::WideToUtf8(IntKeys()[i].key);
  EXPECT_EQ(g_settings.Text(&SettingsTexts::StorePath), L"C:\\Telephonylogs\\Store");
  EXPECT_EQ(g_settings.Text(&SettingsTexts::SpecialPath), L"C:\\Special");
  // This text and the next compare with narrow literals, the other four with wide ones: Text
  // returns the string type of the member it is given.
  EXPECT_EQ(g_settings.Text(&SettingsTexts::ModemFilterBin), "C:\\filter.bin");
  EXPECT_EQ(g_settings.Text(&SettingsTexts::ModemImagePath), "C:\\image\\flash.xml");
  EXPECT_EQ(g_settings.Text(&SettingsTexts::AtCommand), L"AT+CGMR");
  EXPECT_EQ(g_settings.Text(&SettingsTexts::PingDetectLink), L"example.test");
}

TEST_F(Settings, MissingOrNonNumericKeysTakeTheReloadDefault) {
  // "12abc" is the telling case: digits followed by other text are not read as 12 but count as no
  // number at all. The empty and the blank value take the same path.
  for (const wchar_t* bad : {L"", L"abc", L"12abc", L" "}) {
    WriteAll(ConfigIniPath(), [&](std::size_t) { return std::wstring(bad); });
    UpdateAllConfigFile();
    for (const auto& k : IntKeys())
      EXPECT_EQ(k.get(g_settings), k.reloadDefault) << win32::WideToUtf8(k.key) << " = \"" << win32::WideToUtf8(bad)
                                                    << "\"";
  }
  // Starts over with a file that holds almost nothing, so that the keys are truly absent and not
  // just unreadable. PleaseRead has to be written, since a file without it counts as damaged.
  std::filesystem::remove(Native(ConfigIniPath()));
  Write(L"ServiceParameter", L"PleaseRead", L"1", ConfigIniPath());
  Write(L"Modembroadbandlog", L"StorePath", L"C:\\Old", ConfigIniPath());
  UpdateAllConfigFile();
  EXPECT_EQ(g_settings.CellularMissTimer, 0);  // not the start value 60
  // The previous reload left "C:\Old" in StorePath. With the key deleted, the next reload must
  // clear the text and not keep the old one.
  Write(L"Modembroadbandlog", L"StorePath", nullptr, ConfigIniPath());
  UpdateAllConfigFile();
  EXPECT_TRUE(g_settings.Text(&SettingsTexts::StorePath).empty());
  // A minus sign is accepted where the member is signed; only values outside the key's range are
  // refused.
  Write(L"AutoDetection", L"NoServiceTimer", L"-5", ConfigIniPath());
  UpdateAllConfigFile();
  EXPECT_EQ(g_settings.NoServiceTimer, -5);
}

TEST_F(Settings, ADamagedFileIsRestoredFromTheBackup) {
  // The backup holds 7 for every integer key while the damaged file below holds UsbTrace 1, so the
  // value after the reload tells which of the two files was read.
  WriteAll(ConfigBackupPath(), [](std::size_t) { return L"7"; });
  struct Case {
    const char* what;
    const wchar_t* pleaseRead;
  };
  // Three ways for PleaseRead to make a file damaged: the key is absent, its number is neither 0
  // nor 1, or it is not a number.
  for (const Case c : {Case{"missing", nullptr}, Case{"2", L"2"}, Case{"text", L"x"}}) {
    std::filesystem::remove(Native(ConfigIniPath()));
    Write(L"Modembroadbandlog", L"UsbTrace", L"1", ConfigIniPath());
    if (c.pleaseRead) Write(L"ServiceParameter", L"PleaseRead", c.pleaseRead, ConfigIniPath());
    UpdateAllConfigFile();
    EXPECT_EQ(g_settings.UsbTrace, 7) << c.what;
    // Reads config.ini itself again: the restore must have replaced the file on disk, not just
    // loaded the backup's values into memory.
    EXPECT_EQ(ReadPleaseRead(ConfigIniPath().c_str()), 0) << c.what;
  }
}

// When the backup is as bad as the file it replaces, each restore leads straight to the next. The
// reload must give up after a fixed count instead of looping for ever.
TEST_F(Settings, ARestoreThatDoesNotHelpEndsAfterElevenTries) {
  // The log is the only place where the test can count restores, so the level goes up and the log
  // file is opened before the first reload.
  g_debugLevel = 3;
  ASSERT_EQ(vyx_InitLogFile(), 0);
  const std::string log = win32::host::ToNative(std::wstring(g_serviceLogFile));
  // Counts over the whole log, so the result is a running total: 11 after the first reload and 22
  // after the second, which is 11 more.
  auto restores = [&] {
    std::ifstream in(log);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find("Wrong parameter, backup config.ini") != std::string::npos;
    return n;
  };
  // Neither file asks for nothing: PleaseRead 2 in both; no key is read.
  g_settings.UsbTrace = 42;
  for (const std::wstring& f : {ConfigIniPath(), ConfigBackupPath()}) {
    Write(L"ServiceParameter", L"PleaseRead", L"2", f);
    Write(L"Modembroadbandlog", L"UsbTrace", L"1", f);
  }
  UpdateAllConfigFile();
  EXPECT_EQ(restores(), 11);
  EXPECT_EQ(g_settings.UsbTrace, 42);
  // needBackupConfig = 1 in both: the first group is read each time, the rest never.
  g_settings.NetshTrc = 42;
  // PleaseRead is now acceptable, so the reload gets further than before and reads the first keys.
  // It then meets needBackupConfig, and as the backup carries the same flag, restoring brings it
  // back every time.
  for (const std::wstring& f : {ConfigIniPath(), ConfigBackupPath()}) {
    Write(L"ServiceParameter", L"PleaseRead", L"0", f);
    Write(L"Modembroadbandlog", L"needBackupConfig", L"1", f);
    Write(L"Modembroadbandlog", L"NetshTrc", L"1", f);
  }
  UpdateAllConfigFile();
  EXPECT_EQ(restores(), 22);
  // UsbTrace belongs to the group read before the flag is acted on, so it changes from 42 to 1.
  // NetshTrc is read after that point and keeps its 42.
  EXPECT_EQ(g_settings.UsbTrace, 1);
  EXPECT_EQ(g_settings.NetshTrc, 42);
  CloseServiceLog();
}

// A number outside its key's range is no number: the key takes its reload
// default, and the log says so.
TEST_F(Settings, NumbersOutsideTheKeysRangeTakeTheDefault) {
  g_debugLevel = 3;
  ASSERT_EQ(vyx_InitLogFile(), 0);
  struct Case {
    const wchar_t* key;
    const wchar_t* text;
    long long value;
    bool logged;
  };
  // The first two texts are 2^32 + 1 and -2^32 + 1; cut to 32 bits both would become 1, a request
  // to start logging. The other rows stand on or just past a limit: EtlSize takes exactly the
  // signed 32-bit range, while MdmTrcSize refuses anything negative. A refused number ends as the
  // key's reload default, 255 or 0.
  const Case cases[] = {
      {L"isServiceLogging", L"4294967297", 255, true},  // would wrap to 1
      {L"isServiceLogging", L"-4294967295", 255, true},
      {L"MdmTrcSize", L"-1", 0, true},                  // a size: never 4294967295
      {L"MdmTrcSize", L"2147483647", 2147483647, false},
      {L"MdmTrcSize", L"4294967296", 0, true},
      {L"EtlSize", L"2147483648", 0, true},
      {L"EtlSize", L"2147483647", 2147483647, false},
      {L"EtlSize", L"-2147483648", -2147483648LL, false},
      {L"EtlSize", L"-2147483649", 0, true},
      {L"EtlSize", L"99999999999999999999999", 0, true},  // past any integer
  };
  const std::string log = win32::host::ToNative(std::wstring(g_serviceLogFile));
  for (const auto& c : cases) {
    // Rewriting every key as 3 removes the previous case's value and gives the neighbouring keys a
    // known number, so a bad key that disturbed the others would be noticed.
    WriteAll(ConfigIniPath(), [](std::size_t) { return std::wstring(L"3"); });
    Write(L"Modembroadbandlog", c.key, c.text, ConfigIniPath());
    // Remembers the log's length so that only the text added by this reload is searched; messages
    // of earlier cases would otherwise satisfy the check.
    const std::size_t before = testing_support::ReadFile(log).size();
    UpdateAllConfigFile();
    long long got = 0;
    // Finds the getter by key name. The conversion to std::wstring makes this a comparison of
    // characters, where two bare pointers would compare addresses.
    for (const auto& k : IntKeys())
      if (std::wstring(k.key) == c.key) got = k.get(g_settings);
    EXPECT_EQ(got, c.value) << win32::WideToUtf8(c.key) << " = " << win32::WideToUtf8(c.text);
    const std::string added = testing_support::ReadFile(log).substr(before);
    // Checks both directions: a refused number must be logged, and a number at the edge of the
    // range must not be.
    EXPECT_EQ(added.find("is out of range") != std::string::npos, c.logged) << win32::WideToUtf8(c.text) << added;
    EXPECT_EQ(g_settings.UsbTrace, 3);  // the other keys are read as usual
  }
  CloseServiceLog();
}

// A FIFO, device, socket or folder, a symbolic link or a file over 1 MiB at
// config.ini is damaged: the reload restores the file from the backup at once
// and reads the backup's keys; what a link names is neither read nor changed.
TEST_F(Settings, ALinkAFifoAFolderOrAHugeFileAtConfigIniIsRestored) {
  WriteAll(ConfigBackupPath(), [](std::size_t) { return L"7"; });
  const std::filesystem::path config = Native(ConfigIniPath());
  // Lies beside the host root, not inside it, and borrows the root's own name so that it doesn't
  // collide with another root's folder.
  const std::filesystem::path outside = root_.path().parent_path() / (root_.path().filename().string() + "-outside");
  std::filesystem::create_directories(outside / "folder");
  // By its content this is a sound config.ini with UsbTrace 9. Following the link would therefore
  // give 9 instead of the backup's 7, and the oversized file, which begins with the same bytes, is
  // damaged by its size alone.
  const std::string outsideBytes = "[ServiceParameter]\r\nPleaseRead=0\r\n[Modembroadbandlog]\r\nUsbTrace=9\r\n";
  std::ofstream(outside / "target.ini", std::ios::binary) << outsideBytes;
  struct Case {
    const char* what;
    std::function<void()> place;
    const char* logged;
  };
  const Case cases[] = {
      {"link to a file outside", [&] { std::filesystem::create_symlink(outside / "target.ini", config); },
       "a symbolic link"},
      {"link to a folder outside", [&] { std::filesystem::create_directory_symlink(outside / "folder", config); },
       "a symbolic link"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); }, "not a regular file"},
      {"folder",
       [&] {
         // The folder is given a file so that it is not empty. That marker is looked for at the
         // end of the test to find where the folder went.
         std::filesystem::create_directory(config);
         std::ofstream(config / "inside.txt") << "kept";
       },
       "not a regular file"},
      {"file over 1 MiB",
       [&] { std::ofstream(config, std::ios::binary) << outsideBytes << ";" << std::string(1 << 20, 'x') << "\r\n"; },
       "larger than 1 MiB"},
  };
  g_debugLevel = 3;
  ASSERT_EQ(vyx_InitLogFile(), 0);
  const std::string log = win32::host::ToNative(std::wstring(g_serviceLogFile));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Clears what the last case left. For a symbolic link remove_all deletes the link and not what
    // it names, so the outside files survive this step.
    std::filesystem::remove_all(config, ec);
    c.place();
    // 42 is neither the backup's 7 nor the outside file's 9, so a reload that read nothing can be
    // told from one that read the wrong file.
    g_settings.UsbTrace = 42;
    const std::size_t before = testing_support::ReadFile(log).size();
    const auto start = std::chrono::steady_clock::now();
    UpdateAllConfigFile();
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // The bound leaves no room for waiting or for retries with pauses.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(g_settings.UsbTrace, 7);
    // symlink_status looks at the entry itself. A plain status call would follow a link left in
    // place and report the regular file behind it.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(config)));
    const std::string logged = testing_support::ReadFile(log).substr(before);
    EXPECT_NE(logged.find(std::string("config.ini is ") + c.logged + " (damaged)"), std::string::npos) << logged;
  }
  CloseServiceLog();
  // A restore that wrote through the link would have overwritten this target, or put files into
  // the linked folder checked next.
  std::ifstream in(outside / "target.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), outsideBytes);
  EXPECT_TRUE(std::filesystem::is_empty(outside / "folder"));
  // The folder that held a file was moved aside, not deleted.
  bool kept = false;
  // The new name of the moved folder is not assumed; every entry beside config.ini is tried. For
  // an entry that is a plain file the path below it does not exist, which simply gives false.
  for (const auto& e : std::filesystem::directory_iterator(config.parent_path()))
    kept |= std::filesystem::exists(e.path() / "inside.txt");
  EXPECT_TRUE(kept);
  // The outside folder is not part of the host root, so the test has to remove it itself.
  std::filesystem::remove_all(outside);
}

// The backup is outside input too: a FIFO there is never waited on, and a
// link there is never copied from, however sound the file it names.
TEST_F(Settings, ABackupThatIsNoRegularFileIsNeitherReadNorWaitedOn) {
  const std::filesystem::path backup = Native(ConfigBackupPath());
  const std::filesystem::path outside = root_.path().parent_path() / (root_.path().filename().string() + "-bk.ini");
  // Apart from being reached through a link this would be a good backup: PleaseRead is 0 and its
  // 637 bytes are more than the 500 that BackupConfigFile wants exceeded. Only the kind of entry
  // can be the reason for refusing it.
  std::ofstream(outside, std::ios::binary) << "[ServiceParameter]\r\nPleaseRead=0\r\n;" << std::string(600, 'x')
                                           << "\r\n";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    std::error_code ec;
    std::filesystem::remove(backup, ec);
    // With config.ini gone the reload has to turn to the backup, which is the path under test.
    std::filesystem::remove(Native(ConfigIniPath()), ec);
    if (fifo) {
      ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(outside, backup);
    }
    const auto start = std::chrono::steady_clock::now();
    UpdateAllConfigFile();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Nothing may be put in place from such a backup, so config.ini is still absent after the
    // reload.
    EXPECT_FALSE(std::filesystem::exists(Native(ConfigIniPath())));
  }
  std::filesystem::remove(backup);
  std::filesystem::remove(outside);
}

// A reload reads the file once: a config.ini just within the bound reloads in
// about the time of one read and parse, not one for each of its 70 keys.
TEST_F(Settings, AReloadReadsTheFileOnce) {
  WriteAll(ConfigIniPath(), [](std::size_t i) { return std::to_wstring(i); });
  {
    // Appends, so the keys written by WriteAll stay in front of the padding. The enclosing block
    // closes the stream, which flushes it before the size is checked.
    std::ofstream out(Native(ConfigIniPath()), std::ios::binary | std::ios::app);
    ASSERT_TRUE(out);
    const std::string line = "pad=" + std::string(44, 'p') + "\r\n";  // 50 bytes
    // Stops 10,000 bytes short of 1 MiB to leave room for the keys already in the file: 20,772
    // lines of 50 bytes make 1,038,600, and the remaining 9,976 bytes are the margin. Past 1 MiB
    // the file would count as damaged and the timing would measure a restore.
    for (std::size_t n = 0; n < (1u << 20) - 200 * line.size(); n += line.size()) out << line;
  }
  ASSERT_LT(std::filesystem::file_size(Native(ConfigIniPath())), std::uintmax_t{1} << 20);
  UpdateAllConfigFile();
  // The fastest of three runs is judged, after one untimed reload, so that a cold cache or a busy
  // machine does not fail the test.
  auto best = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    UpdateAllConfigFile();
    best = std::min(best, std::chrono::steady_clock::now() - start);
  }
  // WriteAll stored each key's index here, so 18 shows that the padded file was really read and
  // not refused.
  EXPECT_EQ(g_settings.EtlSize, 18);
  EXPECT_LT(best, std::chrono::milliseconds(300))
      << std::chrono::duration_cast<std::chrono::milliseconds>(best).count() << " ms";
}

// A backup needs more than 500 bytes, and a PleaseRead of 0, 1 or none at all. The last differs
// from the reload, which treats a file without PleaseRead as damaged.
TEST_F(Settings, TheBackupIsTakenOnlyOfASoundFile) {
  struct Case {
    std::size_t size;
    const char* pleaseRead;
    bool backedUp;
  };
  for (const Case c : {Case{500, "0", false}, Case{501, "0", true}, Case{501, "1", true}, Case{900, "2", false},
                       Case{900, nullptr, true}}) {
    // Removes the backup of the previous case, so that its existence below can only come from this
    // call.
    std::filesystem::remove(Native(ConfigBackupPath()));
    std::string text = "[ServiceParameter]\r\n";
    if (c.pleaseRead) text += std::string("PleaseRead=") + c.pleaseRead + "\r\n";
    text += "[Pad]\r\nx=";
    // Pads the text to the exact size, keeping 2 bytes for the line end. For 500 bytes with
    // PleaseRead=0 the text so far is 43 long, so 455 characters and the CR LF complete it.
    text += std::string(c.size - text.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(text.size(), c.size);
    { std::ofstream(Native(ConfigIniPath()), std::ios::binary) << text; }
    BackupConfigFile(0);
    EXPECT_EQ(std::filesystem::exists(Native(ConfigBackupPath())), c.backedUp) << c.size << " " << (c.pleaseRead ? c.pleaseRead : "-");
  }
}

// The built-in folder already ends in a backslash and the path builder adds its own. The doubled
// separator is expected in the text, and the calls below show that the path still reaches the
// file. This relies on g_installDir holding its built-in value, which the next test puts back.
TEST(InstallFolderPaths, TheBuiltInFolderDoublesTheBackslash) {
  testing_support::ScopedHostRoot root;
  EXPECT_EQ(ConfigIniPath(), L"C:\\Program Files\\Arven\\Palvenor\\\\Config\\config.ini");
  std::filesystem::create_directories(win32::host::ToNative(ConfigFolderPath()));
  WritePrivateProfileStringW(L"Modemflash", L"FlashResult", L"3", ConfigIniPath().c_str());
  EXPECT_EQ(ReadFlashResult(), 3);
  EXPECT_TRUE(PathExists(ConfigIniPath().c_str()));
  EXPECT_FALSE(PathExists(L"C:\\nowhere"));
}

// The program's folder, given through an environment variable, replaces the built-in one. A folder
// on the host root's C drive becomes a lower-case Windows path without a closing backslash; for a
// folder off the drives, an empty installDir means that only the way back to the native path is
// compared.
TEST(InstallFolderPaths, TheProgramsFolderBecomesTheInstallFolder) {
  testing_support::ScopedHostRoot root;
  struct Case {
    std::filesystem::path programDir;
    std::wstring installDir;
  };
  const std::filesystem::path native = root.path() / "Native" / "MixedCase";
  const Case cases[] = {
      {root.path() / "C" / "Program Files" / "Arven" / "Palvenor", L"c:\\program files\\arven\\palvenor"},
      {native, L""},  // a native path, found whatever its letter case
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(c.programDir);
    ::setenv(win32::host::kProgramDirVariable, c.programDir.c_str(), 1);
    // Must come after the variable is set, as this call takes the folder over into the global that
    // the path functions use.
    InitInstallDir();
    if (!c.installDir.empty()) {
      EXPECT_EQ(InstallDir(), c.installDir);
    } else {
      EXPECT_EQ(win32::host::ToNative(InstallDir()), c.programDir.string());
    }
    std::filesystem::create_directories(win32::host::ToNative(ConfigFolderPath()));
    // Writes through the derived path and then looks for the file under the folder's real
    // spelling, which proves that the lower-case form still leads to the mixed-case folder on a
    // case-sensitive host.
    WritePrivateProfileStringW(L"Modemflash", L"FlashResult", L"5", ConfigIniPath().c_str());
    EXPECT_TRUE(std::filesystem::exists(c.programDir / "Config" / "config.ini")) << c.programDir;
  }
  ::unsetenv(win32::host::kProgramDirVariable);
  // g_installDir is global and would carry the last case's folder into later tests. wstring::copy
  // writes no terminating zero, so it is added separately; without it the tail of a longer path
  // would remain.
  const std::wstring builtIn = L"C:\\Program Files\\Arven\\Palvenor\\";
  builtIn.copy(g_installDir, builtIn.size());
  g_installDir[builtIn.size()] = 0;
}

}  // namespace
