// The service's settings record, filled from config.ini (the request and
// answer channel of an outside control program) and "DeviceInstanceId.ini".
// Integer members are atomics that many threads read without a lock; text
// members are read and replaced only under the settings lock, which a reload
// holds throughout.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string>

#include "win32/ini_snapshot.h"
#include "win32/types.h"

struct SettingsTexts {
  // config.ini
  std::wstring StorePath, SpecialPath, AtCommand, PingDetectLink;
  std::string ModemFilterBin, ModemImagePath;
  // DeviceInstanceId.ini
  std::wstring m_NetAdapter, m_FlashPort, m_GNSSPort, m_sAPLoggingPort, m_MdLoggingPort, m_FullRamDumpPort,
      m_AtPort, m_ADBPort, m_MetaPort, m_NPTPort, m_resetMethod;
  std::string m_strFlashPortScan;
};

class ServiceSettings {
 public:
  ServiceSettings();  // the start values

  // [Modembroadbandlog]
  std::atomic<int> CleanFolder, UsbTrace, UsbVerboseTrc, WindowsEvents, ACPI, UdeRilTrace, HostBootTrace, WdfTrace,
      GeolocationTrace, SAPLOGGING, CdFileCopy, ModemTrace, SyncSystemTime, ModemTrcLevel, AutoPullEDBFile,
      ModemLocation, ModemTrcSendType, EtlSize, AlwaysStartLog, isServiceLogging, CircularHostLog, CircularModemLog,
      WmiTrace, NetshTrc, NetWwanTrace;
  std::atomic<std::uint64_t> MdmTrcSize;
  // [AutoDetection]
  std::atomic<int> AutoDetectFeature, CDScenario, YBScenario, CellularMisScenario, NoServiceScenario, NIAScenario,
      DisconnectScenario, SimLostScenario, CheckAfterPower, CheckMBIMDetect, CheckPingDetect, NormalUseCase,
      StressTestUseCase, MaxSaveFailurePackage, CellularMissTimer, DisconnectedTimer, NoServiceTimer, SimLostTimer,
      CheckPowerTimer, StopAfterTrigger, AutoCompress;
  // [Modemflash]
  std::atomic<int> StartFlash, EraseMode, BootTimeout, FwImageLoaded;
  // [DebugPortControl]
  std::atomic<int> PortSwitch, PortSwitchResult, SwitchPortNumber, SwitchType, PortStatus;
  // [DualIpcConfig]
  std::atomic<int> dual_ipc_mode, ap_logging_interface, md_logging_interface, md_at_interface, ap_pcie_port_config,
      md_pcie_port_config, DIPCSetItem, DIPCResult;
  // [Sendatcommand]
  std::atomic<int> AtPortNum, AtCommandConfirmed;
  // [FlashParameters] of DeviceInstanceId.ini
  std::atomic<int> FLASHTIMEOUT, SCANTIMEOUT, WAITTIMEOUT;
  // The isServiceLogging value last handed to the trace thread.
  std::atomic<int> g_lastServiceLogging;

  template <class T>
  T Text(T SettingsTexts::*member) const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return texts_.*member;
  }
  template <class T>
  void SetText(T SettingsTexts::*member, T value) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    texts_.*member = std::move(value);
  }
  // The settings lock: held by a reload; lives as long as the process.
  std::recursive_mutex& lock() const { return lock_; }

 private:
  mutable std::recursive_mutex lock_;
  SettingsTexts texts_;
};

extern ServiceSettings g_settings;

// Reloads every key of config.ini into the record (restoring a damaged file
// from its backup, at most 11 times a call); returns 1.
int UpdateAllConfigFile();
// 1 restores config.ini from "config.ini.bk"; any other value takes the
// backup when config.ini is larger than 500 bytes and its PleaseRead is 0 or 1.
void BackupConfigFile(int direction);
// [ServiceParameter] PleaseRead of that profile file; 255 when missing.
int ReadPleaseRead(const wchar_t* profilePath);
// [Modemflash] FlashResult of config.ini; 255 when missing.
int ReadFlashResult();
bool PathExists(const wchar_t* path);

// Windows paths of the files under the install folder.
std::wstring ConfigIniPath();        // \Config\config.ini
std::wstring ConfigFolderPath();     // \Config
std::wstring ConfigBackupPath();     // \config.ini.bk
std::wstring DeviceInstancePath();   // \Utilities\DeviceInstanceId.ini

// The range of an integer key's values; a number outside it counts as no
// number.
struct IntRange {
  long long min = INT_MIN;
  long long max = INT_MAX;
};

// config.ini (or another profile file of the install folder) read and parsed
// once, within kConfigMaxBytes; a symbolic link, anything but a regular file
// or a file over the bound answers every key as missing, and its state says
// which.
win32::ProfileSnapshot LoadConfigSnapshot(const std::wstring& file);

// An integer key: the decimal value, or `fallback` when the key is missing,
// not a number, or a number outside `range` (logged).
int ReadConfigInt(const win32::ProfileSnapshot& file, const wchar_t* section, const wchar_t* key, int fallback,
                  IntRange range = {});
// A text key as read into 512 characters (511 kept).
std::wstring ReadConfigText(const win32::ProfileSnapshot& file, const wchar_t* section, const wchar_t* key);
std::string ReadConfigTextA(const win32::ProfileSnapshot& file, const char* section, const char* key);

// The same, each loading the file for the one key.
int ReadConfigInt(const wchar_t* section, const wchar_t* key, int fallback, const std::wstring& file);
std::wstring ReadConfigText(const wchar_t* section, const wchar_t* key, const std::wstring& file);
std::string ReadConfigTextA(const char* section, const char* key, const std::wstring& file);
