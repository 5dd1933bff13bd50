/*
 * Fills g_settings with the device ids, the reset method and the flash time-outs from the device
 * instance file. One parsed snapshot serves a table of keys, each tied to the settings text it
 * sets and to a built-in id that steps in when the key reads empty. The flash-port scan text comes
 * last, through the narrow reader, and has a fallback of its own.
 */
#include "service/DeviceInstanceFile.h"

#include "module_ids/ModuleUsbIds.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/text.h"

namespace {

constexpr const char* kFunction = "ParserDeviceInstanceCfg";
constexpr const wchar_t* kSection = L"DeviceInstanceId";

// `member` points to a data member, so one loop can fill a different SettingsTexts field for each
// row. `format` must take exactly two arguments, the function name as %s and the wide value as
// %ls.
struct IdKey {
  const wchar_t* key;
  std::wstring SettingsTexts::*member;
  const wchar_t* builtIn;
  const char* format;
};

const IdKey kIds[] = {
    {L"NETADAPTER", &SettingsTexts::m_NetAdapter, module_ids::kNetAdapterHardwareId, "%s: m_NetAdapter: %ls\n"},
    {L"FALSHPORT", &SettingsTexts::m_FlashPort, module_ids::kBuiltInUsbIdsW[module_ids::kFlashPort],
     "%s: m_FlashPort: %ls\n"},
    {L"GNSSPORT", &SettingsTexts::m_GNSSPort, module_ids::kBuiltInUsbIdsW[module_ids::kGnssPort],
     "%s: m_GNSSPort: %ls\n"},
    {L"SAPPORT", &SettingsTexts::m_sAPLoggingPort, module_ids::kBuiltInUsbIdsW[module_ids::kSapLoggingPort],
     "%s: m_sAPLoggingPort: %ls\n"},
    {L"MDLOGGINGPORT", &SettingsTexts::m_MdLoggingPort, module_ids::kBuiltInUsbIdsW[module_ids::kMdLoggingPort],
     "%s: m_MdLoggingPort: %ls\n"},
    {L"FULLRAMDUMPPORT", &SettingsTexts::m_FullRamDumpPort, module_ids::kBuiltInUsbIdsW[module_ids::kFullRamDumpPort],
     "%s: m_FullRamDumpPort: %ls\n"},
    {L"ATPORT", &SettingsTexts::m_AtPort, module_ids::kBuiltInUsbIdsW[module_ids::kAtDebugPort],
     "%s: m_AtPort: %ls\n"},
    {L"ADBPORT", &SettingsTexts::m_ADBPort, module_ids::kBuiltInUsbIdsW[module_ids::kAdbPort], "%s: m_ADBPort: %ls\n"},
    {L"METAPORT", &SettingsTexts::m_MetaPort, module_ids::kBuiltInUsbIdsW[module_ids::kMetaPort],
     "%s: m_MetaPort: %ls\n"},
    {L"NPTPORT", &SettingsTexts::m_NPTPort, module_ids::kBuiltInUsbIdsW[module_ids::kNptPort], "%s: m_NPTPort: %ls\n"},
};

}  // namespace

void ParserDeviceInstanceCfg() {
  // Read once; every key comes from the same parse.
  const win32::ProfileSnapshot file = LoadConfigSnapshot(DeviceInstancePath());
  for (const auto& id : kIds) {
    std::wstring value = ReadConfigText(file, kSection, id.key);
    if (value.empty()) value = id.builtIn;
    g_settings.SetText(id.member, value);
    VyxLog(id.format, kFunction, value.c_str());
  }
  // Unlike the ids above, the reset method has no fallback: an empty result is stored as it is.
  const std::wstring reset = ReadConfigText(file, L"FlashParameters", L"RESETMETHOD");
  g_settings.SetText(&SettingsTexts::m_resetMethod, reset);
  VyxLog("%s: m_resetMethod: %ls\n", kFunction, reset.c_str());
  g_settings.FLASHTIMEOUT = ReadConfigInt(file, L"FlashParameters", L"FLASHTIMEOUT", 119000);
  g_settings.SCANTIMEOUT = ReadConfigInt(file, L"FlashParameters", L"SCANTIMEOUT", 29000);
  g_settings.WAITTIMEOUT = ReadConfigInt(file, L"FlashParameters", L"WAITTIMEOUT", 0);

  std::string scan = ReadConfigTextA(file, "DeviceInstanceId", "FLASHAUTOSCAN");
  if (scan.empty()) scan = std::string("COM://") + module_ids::kBuiltInUsbIds[module_ids::kFlashPort];
  g_settings.SetText(&SettingsTexts::m_strFlashPortScan, scan);
  VyxLog("%s: m_strFlashPortScan: %s\n", kFunction, scan.c_str());
}
