/*
 * Loads config.ini into g_settings and provides the readers for single keys. UpdateAllConfigFile
 * takes one snapshot of the file, tests it for damage, then fills the settings from the key tables
 * and the text keys between them; a damaged file is overwritten with the backup and read again.
 * The lock keeps two reloads apart, but the numbers are atomics that other code such as
 * DistributeSignal reads without it, so during a reload a reader can meet old and new values side
 * by side.
 */
#include "service/ServiceSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cwchar>

#include "service/ConfigFile.h"
#include "service/InstallDir.h"
#include "service/ServiceLog.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/text.h"

ServiceSettings g_settings;

namespace {

using IntMember = std::atomic<int> ServiceSettings::*;

// Ties one key of config.ini to the setting it fills. reloadDefault is stored when the key is
// missing or not a usable number, and it can differ from the constructor's value: EtlSize starts
// at 100 but becomes 0 after a reload without the key.
struct IntKey {
  const wchar_t* section;
  const wchar_t* key;
  IntMember member;
  int reloadDefault;
};

constexpr const wchar_t* kLog = L"Modembroadbandlog";
constexpr const wchar_t* kAuto = L"AutoDetection";
constexpr const wchar_t* kFlash = L"Modemflash";
constexpr const wchar_t* kPorts = L"DebugPortControl";
constexpr const wchar_t* kDipc = L"DualIpcConfig";
constexpr const wchar_t* kAt = L"Sendatcommand";

constexpr int kMaxRestores = 11;

using S = ServiceSettings;

// Read before needBackupConfig, in this order; StorePath, SpecialPath and
// ModemFilterBin are read among them (see LoadFirstGroup).
const IntKey kFirstGroupA[] = {
    {kLog, L"CleanFolder", &S::CleanFolder, 255},     {kLog, L"UsbTrace", &S::UsbTrace, 0},
    {kLog, L"UsbVerboseTrc", &S::UsbVerboseTrc, 0},   {kLog, L"WindowsEvents", &S::WindowsEvents, 0},
    {kLog, L"ACPI", &S::ACPI, 0},                     {kLog, L"UdeRilTrace", &S::UdeRilTrace, 0},
    {kLog, L"HostBootTrace", &S::HostBootTrace, 0},   {kLog, L"WdfTrace", &S::WdfTrace, 0},
    {kLog, L"GeolocationTrace", &S::GeolocationTrace, 0}, {kLog, L"SAPLOGGING", &S::SAPLOGGING, 0},
    {kLog, L"CdFileCopy", &S::CdFileCopy, 0},         {kLog, L"ModemTrace", &S::ModemTrace, 0},
    {kLog, L"SyncSystemTime", &S::SyncSystemTime, 0},
};
// MdmTrcSize comes here (64-bit).
const IntKey kFirstGroupB[] = {
    {kLog, L"ModemTrcLevel", &S::ModemTrcLevel, 0},       {kLog, L"AutoPullEDBFile", &S::AutoPullEDBFile, 0},
    {kLog, L"ModemLocation", &S::ModemLocation, 0},       {kLog, L"ModemTrcSendType", &S::ModemTrcSendType, 0},
};
// ModemFilterBin comes here.
const IntKey kFirstGroupC[] = {
    {kLog, L"EtlSize", &S::EtlSize, 0},
    {kLog, L"AlwaysStartLog", &S::AlwaysStartLog, 0},
};

// Read once the file has passed as sound. A missing isServiceLogging becomes 255, which
// DistributeSignal takes for neither on nor off, so no trace request is sent; likewise 255 in
// StartFlash or FwImageLoaded is not the 1 that asks for a flash.
const IntKey kSecondGroupA[] = {
    {kLog, L"isServiceLogging", &S::isServiceLogging, 255}, {kLog, L"CircularHostLog", &S::CircularHostLog, 0},
    {kLog, L"CircularModemLog", &S::CircularModemLog, 0},   {kLog, L"WmiTrace", &S::WmiTrace, 0},
    {kLog, L"NetshTrc", &S::NetshTrc, 0},                   {kLog, L"NetWwanTrace", &S::NetWwanTrace, 0},
};
// ModemImagePath comes here.
const IntKey kSecondGroupB[] = {
    {kFlash, L"StartFlash", &S::StartFlash, 255},
    {kFlash, L"EraseMode", &S::EraseMode, 0},
    {kFlash, L"BootTimeout", &S::BootTimeout, 0},
    {kFlash, L"FwImageLoaded", &S::FwImageLoaded, 255},
    {kPorts, L"PortSwitch", &S::PortSwitch, 0},
    {kPorts, L"PortSwitchResult", &S::PortSwitchResult, 0},
    {kPorts, L"SwitchPortNumber", &S::SwitchPortNumber, 0},
    {kPorts, L"SwitchType", &S::SwitchType, 0},
    {kPorts, L"PortStatus", &S::PortStatus, 0},
    {kDipc, L"dual_ipc_mode", &S::dual_ipc_mode, 0},
    {kDipc, L"ap_logging_interface", &S::ap_logging_interface, 0},
    {kDipc, L"md_logging_interface", &S::md_logging_interface, 0},
    {kDipc, L"md_at_interface", &S::md_at_interface, 0},
    {kDipc, L"ap_pcie_port_config", &S::ap_pcie_port_config, 0},
    {kDipc, L"md_pcie_port_config", &S::md_pcie_port_config, 0},
    {kDipc, L"DIPCSetItem", &S::DIPCSetItem, 0},
    {kDipc, L"DIPCResult", &S::DIPCResult, 0},
    {kAt, L"AtPortNum", &S::AtPortNum, 0},
};
// AtCommand comes here.
const IntKey kSecondGroupC[] = {
    {kAt, L"AtCommandConfirmed", &S::AtCommandConfirmed, 0},
    {kAuto, L"AutoDetectFeature", &S::AutoDetectFeature, 0},
    {kAuto, L"CDScenario", &S::CDScenario, 0},
    {kAuto, L"YBScenario", &S::YBScenario, 0},
    {kAuto, L"CellularMisScenario", &S::CellularMisScenario, 0},
    {kAuto, L"DisconnectScenario", &S::DisconnectScenario, 0},
    {kAuto, L"NoServiceScenario", &S::NoServiceScenario, 0},
    {kAuto, L"NIAScenario", &S::NIAScenario, 0},
    {kAuto, L"MaxSaveFailurePackage", &S::MaxSaveFailurePackage, 0},
    {kAuto, L"CellularMissTimer", &S::CellularMissTimer, 0},
    {kAuto, L"DisconnectedTimer", &S::DisconnectedTimer, 0},
    {kAuto, L"NoServiceTimer", &S::NoServiceTimer, 0},
    {kAuto, L"StopAfterTrigger", &S::StopAfterTrigger, 0},
    {kAuto, L"AutoCompress", &S::AutoCompress, 0},
    {kAuto, L"CheckAfterPower", &S::CheckAfterPower, 0},
    {kAuto, L"CheckMBIMDetect", &S::CheckMBIMDetect, 0},
    {kAuto, L"SimLostScenario", &S::SimLostScenario, 0},
    {kAuto, L"SimLostTimer", &S::SimLostTimer, 0},
    {kAuto, L"CheckPingDetect", &S::CheckPingDetect, 0},
    {kAuto, L"CheckPowerTimer", &S::CheckPowerTimer, 0},
    {kAuto, L"NormalUseCase", &S::NormalUseCase, 0},
    {kAuto, L"StressTestUseCase", &S::StressTestUseCase, 0},
};
// PingDetectLink ends the reload.

win32::ProfileSnapshot::Limits ConfigLimits() { return {.maxBytes = kConfigMaxBytes, .refuseLink = true}; }

// Stores a value for each key of the table, so a key deleted from the file goes to its default and
// does not keep the value of the last load.
template <std::size_t N>
void LoadInts(const IntKey (&keys)[N], const win32::ProfileSnapshot& file) {
  for (const auto& k : keys) (g_settings.*k.member) = ReadConfigInt(file, k.section, k.key, k.reloadDefault);
}

// The whole text is a decimal number (a sign allowed); `inRange` false when
// it does not fit a long long.
bool ParseInt(const std::wstring& text, long long& value, bool& inRange) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number look out of range.
  errno = 0;
  value = std::wcstoll(text.c_str(), &end, 10);
  inRange = errno != ERANGE;
  // The number must reach the end of the text: "-5" passes, "12x" stops at the x and fails. The
  // result is also true for a number too large for long long, so the caller has to look at
  // inRange.
  return end && *end == 0 && end != text.c_str();
}

// Why the snapshot of config.ini counts as damaged before any key is read.
const char* SnapshotDamage(win32::ProfileSnapshot::State state) {
  using State = win32::ProfileSnapshot::State;
  switch (state) {
    case State::Link:
      return "a symbolic link";
    case State::NotRegular:
      return "not a regular file";
    case State::TooLarge:
      return "larger than 1 MiB";
    // Such a file still ends up as damaged in UpdateAllConfigFile, because its PleaseRead then
    // reads as 255.
    default:
      return nullptr;  // a missing or unreadable file reads as every default
  }
}

// Joins the two parts as they are, so relative has to begin with its own backslash.
std::wstring Under(const wchar_t* relative) { return InstallDir() + relative; }

}  // namespace

// These values hold until the first load, which replaces those that have a key in the tables.
// FLASHTIMEOUT, SCANTIMEOUT, WAITTIMEOUT and g_lastServiceLogging have none and are left alone by
// a reload. g_lastServiceLogging starts at 0, so a first load with logging off counts as no
// change.
ServiceSettings::ServiceSettings()
    : CleanFolder(0), UsbTrace(0), UsbVerboseTrc(0), WindowsEvents(0), ACPI(0), UdeRilTrace(0), HostBootTrace(0),
      WdfTrace(0), GeolocationTrace(0), SAPLOGGING(0), CdFileCopy(0), ModemTrace(0), SyncSystemTime(0),
      ModemTrcLevel(2), AutoPullEDBFile(0), ModemLocation(0), ModemTrcSendType(0), EtlSize(100), AlwaysStartLog(0),
      isServiceLogging(0), CircularHostLog(0), CircularModemLog(1), WmiTrace(0), NetshTrc(0), NetWwanTrace(0),
      MdmTrcSize(500), AutoDetectFeature(0), CDScenario(0), YBScenario(0), CellularMisScenario(0),
      NoServiceScenario(0), NIAScenario(0), DisconnectScenario(0), SimLostScenario(0), CheckAfterPower(0),
      CheckMBIMDetect(0), CheckPingDetect(0), NormalUseCase(0), StressTestUseCase(0), MaxSaveFailurePackage(20),
      CellularMissTimer(60), DisconnectedTimer(60), NoServiceTimer(60), SimLostTimer(60), CheckPowerTimer(45),
      StopAfterTrigger(0), AutoCompress(0), StartFlash(0), EraseMode(0), BootTimeout(10), FwImageLoaded(0),
      PortSwitch(0), PortSwitchResult(0), SwitchPortNumber(0), SwitchType(0), PortStatus(0), dual_ipc_mode(3),
      ap_logging_interface(2), md_logging_interface(2), md_at_interface(2), ap_pcie_port_config(15),
      md_pcie_port_config(15), DIPCSetItem(0), DIPCResult(0), AtPortNum(0), AtCommandConfirmed(0),
      FLASHTIMEOUT(120000), SCANTIMEOUT(30000), WAITTIMEOUT(0), g_lastServiceLogging(0) {}

std::wstring ConfigIniPath() { return Under(L"\\Config\\config.ini"); }
std::wstring ConfigFolderPath() { return Under(L"\\Config"); }
// Lies beside the Config folder, not in it, so writing the backup does not wake the watch in
// ParseConfigThread.
std::wstring ConfigBackupPath() { return Under(L"\\config.ini.bk"); }
std::wstring DeviceInstancePath() { return Under(L"\\Utilities\\DeviceInstanceId.ini"); }

// Missing, empty or non-numeric text gives the fallback silently; a number outside the range gives
// it with a log line. With the range {0, INT_MAX}, "7" gives 7 and "-1" the fallback. The fallback
// itself is not checked against the range, which lets callers use a value such as 255 to mean no
// answer.
int ReadConfigInt(const win32::ProfileSnapshot& file, const wchar_t* section, const wchar_t* key, int fallback,
                  IntRange range) {
  const std::wstring text = ReadConfigText(file, section, key);
  long long value = 0;
  bool inRange = true;
  if (!ParseInt(text, value, inRange)) return fallback;
  if (inRange && value >= range.min && value <= range.max) return static_cast<int>(value);
  // A number outside the key's range is no number: never wrapped into it.
  const std::string shown = win32::WideToUtf8(text.substr(0, 32));
  VyxLog("ReadConfigInt: [%s] %s = %s is out of range, taken as %d\n", win32::WideToUtf8(section).c_str(),
         win32::WideToUtf8(key).c_str(), shown.c_str(), fallback);
  return fallback;
}

// Loads and parses the file at each call. Where several keys must agree with one another, load one
// snapshot and use the overload that takes it.
int ReadConfigInt(const wchar_t* section, const wchar_t* key, int fallback, const std::wstring& file) {
  return ReadConfigInt(LoadConfigSnapshot(file), section, key, fallback);
}

std::wstring ReadConfigText(const win32::ProfileSnapshot& file, const wchar_t* section, const wchar_t* key) {
  // As the profile functions fill a buffer of 512 characters: 511 kept, the
  // text ends at its first zero.
  std::wstring value = file.Value(section, key).value_or(std::wstring());
  // Without a zero, find returns npos and substr keeps the whole text.
  value = value.substr(0, value.find(L'\0'));
  if (value.size() > 511) value.resize(511);
  return value;
}

// The narrow form, used for ModemFilterBin and ModemImagePath; its limit of 511 counts bytes.
std::string ReadConfigTextA(const win32::ProfileSnapshot& file, const char* section, const char* key) {
  std::string value = file.Value(std::string_view(section), std::string_view(key)).value_or(std::string());
  value = value.substr(0, value.find('\0'));
  if (value.size() > 511) value.resize(511);
  return value;
}

std::wstring ReadConfigText(const wchar_t* section, const wchar_t* key, const std::wstring& file) {
  return ReadConfigText(LoadConfigSnapshot(file), section, key);
}

std::string ReadConfigTextA(const char* section, const char* key, const std::wstring& file) {
  return ReadConfigTextA(LoadConfigSnapshot(file), section, key);
}

// The other readers here load through this function, so the size bound and the refusal of links
// apply to single keys as well as to the full reload.
win32::ProfileSnapshot LoadConfigSnapshot(const std::wstring& file) {
  return win32::ProfileSnapshot::Load(file.c_str(), ConfigLimits());
}

// Gives 255 when the key cannot be read as a number. ParseConfigThread acts on 1 alone, so such a
// file starts no reload there.
int ReadPleaseRead(const wchar_t* profilePath) {
  return ReadConfigInt(L"ServiceParameter", L"PleaseRead", 255, profilePath);
}

int ReadFlashResult() { return ReadConfigInt(kFlash, L"FlashResult", 255, ConfigIniPath()); }

// stat follows links, so a link whose target is gone counts as absent; a folder counts as present,
// and a null path gives false.
bool PathExists(const wchar_t* path) {
  struct stat st{};
  return path && ::stat(win32::host::ToNative(path).c_str(), &st) == 0;
}

// Direction 1 restores config.ini from the backup; any other value saves config.ini as the backup.
// Saving has conditions, so that a damaged file does not replace the good copy, while restoring
// has none.
void BackupConfigFile(int direction) {
  ConfigFileGuard guard;
  const std::string config = win32::host::ToNative(ConfigIniPath());
  const std::string backup = win32::host::ToNative(ConfigBackupPath());
  if (direction == 1) {
    ReplaceWithCopy(backup, config);
    return;
  }
  // Only a regular file is backed up: never what a link names.
  struct stat st{};
  // lstat looks at the entry itself, so a link fails the test for a regular file. A file of 500
  // bytes is refused, one of 501 goes on to the next check.
  if (::lstat(config.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 500) return;
  // A missing key reads as 0 and passes; a value such as 7 marks the content as unsound, and the
  // old backup stays.
  const int pleaseRead = ReadConfigInt(L"ServiceParameter", L"PleaseRead", 0, ConfigIniPath());
  if (pleaseRead != 0 && pleaseRead != 1) return;
  ReplaceWithCopy(config, backup);
}

// Repeats load, test and restore until a pass finds the file sound, holding the settings lock
// throughout. The first group of keys is stored before needBackupConfig is tested, so a pass that
// ends in a restore has already changed those settings, and the next sound pass overwrites them.
// The return value is 1 on both ways out and does not tell whether the file was sound.
int UpdateAllConfigFile() {
  std::lock_guard<std::recursive_mutex> lock(g_settings.lock());
  const std::wstring path = ConfigIniPath();
  // Each pass reads the file once and takes every key from that one parse.
  win32::ProfileSnapshot file;
  for (int restores = 0;;) {
    file = LoadConfigSnapshot(path);
    bool damaged = false;
    if (const char* damage = SnapshotDamage(file.state())) {
      VyxLog("UpdateAllConfigFile: config.ini is %s (damaged)\n", damage);
      damaged = true;
    } else if (const int pleaseRead = ReadConfigInt(file, L"ServiceParameter", L"PleaseRead", 255);
               pleaseRead != 0 && pleaseRead != 1) {
      damaged = true;
    } else {
      g_settings.SetText(&SettingsTexts::StorePath, ReadConfigText(file, kLog, L"StorePath"));
      g_settings.SetText(&SettingsTexts::SpecialPath, ReadConfigText(file, kLog, L"SpecialPath"));
      LoadInts(kFirstGroupA, file);
      // A size: never negative, so -1 is no number rather than 4294967295.
      g_settings.MdmTrcSize = static_cast<std::uint64_t>(ReadConfigInt(file, kLog, L"MdmTrcSize", 0, {0, INT_MAX}));
      LoadInts(kFirstGroupB, file);
      g_settings.SetText(&SettingsTexts::ModemFilterBin, ReadConfigTextA(file, "Modembroadbandlog", "ModemFilterBin"));
      LoadInts(kFirstGroupC, file);
      // A file can ask for its own replacement: needBackupConfig = 1 leads to a restore even when
      // the rest reads well.
      damaged = ReadConfigInt(file, kLog, L"needBackupConfig", 0) == 1;
    }
    if (!damaged) break;
    VyxLog("UpdateAllConfigFile: Wrong parameter, backup config.ini\n");
    BackupConfigFile(1);
    // Bounds the loop when the backup is damaged too. The eleventh restore makes the count 11 and
    // returns without reading the file again, so the second group keeps the values it had before
    // the call.
    if (++restores >= kMaxRestores) return 1;
  }
  // Still uses the snapshot that passed the tests, so both groups come from the same state of the
  // file even if a client has written to it since.
  LoadInts(kSecondGroupA, file);
  g_settings.SetText(&SettingsTexts::ModemImagePath, ReadConfigTextA(file, "Modemflash", "ModemImagePath"));
  LoadInts(kSecondGroupB, file);
  g_settings.SetText(&SettingsTexts::AtCommand, ReadConfigText(file, kAt, L"AtCommand"));
  LoadInts(kSecondGroupC, file);
  g_settings.SetText(&SettingsTexts::PingDetectLink, ReadConfigText(file, kAuto, L"PingDetectLink"));
  return 1;
}
