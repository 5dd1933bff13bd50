#include "service/SystemInfo.h"

#include <cwchar>

#include "service/ConfigFile.h"
#include "service/CpuCodenameTable.h"
#include "service/CpuInfo.h"
#include "service/DeviceMonitor.h"
#include "service/DeviceTable.h"
#include "service/EventRecorder.h"
#include "service/Registry.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"

namespace {

constexpr std::size_t kCpuTextChars = 1024;
constexpr std::size_t kRegistryTextChars = 256;
constexpr std::size_t kVersionChars = 260;
constexpr int kNetAdapterRow = 1;
constexpr int kGnssClassRow = 9;
constexpr int kGnssPortClassRow = 10;

// One registry text under HKEY_LOCAL_MACHINE into its key, "N/A" when it
// cannot be read.
void PublishRegistryText(const char* function, const wchar_t* subKey, const wchar_t* valueName,
                         const char* message, const wchar_t* configKey) {
  wchar_t text[kRegistryTextChars] = L"N/A";
  if (Registry::ReadRegistry(HKEY_LOCAL_MACHINE, subKey, valueName, text, REG_SZ) != ERROR_SUCCESS) {
    VyxLog("%s: ReadRegistry failed\n", function);
    std::wcscpy(text, L"N/A");  // nothing of a failed read is kept
  }
  text[kRegistryTextChars - 1] = 0;
  VyxLog(message, function, text);
  WriteConfigValue(L"Systeminfo", configKey, text);
}

// The driver version of a present row into `version`; false when the row is
// absent (the version is then left as it is).
bool RowVersion(const char* function, int row, const char* pathMessage, wchar_t* version) {
  if (!g_monitoredDevices[row].DeviceState) return false;
  const DeviceRowTexts texts = CopyRowTexts(row);
  VyxLog(pathMessage, function, texts.InterfaceId.c_str());
  DeviceMonitor::SetDeviceVersion(texts.InterfaceId.c_str(), version);
  return true;
}

}  // namespace

void GetCPUInfo() { GetCPUInfo(g_cpuInfo); }

void GetCPUInfo(const CpuInfo& cpu) {
  BuildCpuCodenameTable();
  std::string result = kUnknownCodename;
  if (cpu.vendor() == kCpuCodenameVendor) result = LookupCpuCodename(cpu.brand());
  if (result == kUnknownCodename) result = cpu.brand();
  // Byte for byte: each byte becomes one wide character.
  wchar_t text[kCpuTextChars] = {};
  for (std::size_t i = 0; i < result.size() && i < kCpuTextChars - 1; ++i)
    text[i] = static_cast<wchar_t>(static_cast<unsigned char>(result[i]));
  VyxLog("%s: cpu microarchitectures: %ls\n", "GetCPUInfo", text);
  WriteConfigValue(L"Systeminfo", L"CPUID", text);
}

void SystemInfoGetBiosVer() {
  PublishRegistryText("SystemInfoGetBiosVer", L"SYSTEM\\HardwareConfig\\Current", L"BIOSVersion",
                      "%s: BIOS version: %ls\n", L"BIOSVER");
}

void SystemInfoGetOsVer() {
  PublishRegistryText("SystemInfoGetOsVer", L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"BuildLab",
                      "%s: OSVERSION: %ls\n", L"OSVERSION");
}

void SystemInfoGetSysSku() {
  PublishRegistryText("SystemInfoGetSysSku", L"SYSTEM\\HardwareConfig\\Current", L"SystemSKU",
                      "%s: SYSTEM SKU: %ls\n", L"SYSTEMSKU");
}

void SystemInfoGetGNSSVer() {
  constexpr const char* kFunction = "SystemInfoGetGNSSVer";
  wchar_t version[kVersionChars] = L"N/A";
  if (!RowVersion(kFunction, kGnssClassRow, "%s: GNSS_PORT InterfaceId: %ls\n", version))
    RowVersion(kFunction, kGnssPortClassRow, "%s: GNSS_PORT InterfaceId: %ls\n", version);
  VyxLog("%s: GNSS VERSION: %ls\n", kFunction, version);
  WriteConfigValue(L"Systeminfo", L"GNSSVERSION", version);
}

void GetNetApaterDeviceVersion() {
  constexpr const char* kFunction = "GetNetApaterDeviceVersion";
  wchar_t version[kVersionChars] = L"N/A";
  RowVersion(kFunction, kNetAdapterRow, "%s: ARVEN_WWAN_Q7Z_NETADAPTER InterfaceId: %ls\n", version);
  VyxLog("%s: ARVEN_WWAN_NETADAPTER VERSION: %ls\n", kFunction, version);
  WriteConfigValue(L"Systeminfo", L"UDEVERSION", version);
}

void ShowXgendataToUI(const std::wstring& text, std::size_t position) {
  std::wstring xgen = position < text.size() ? text.substr(position) : std::wstring();
  // Each character is cut to its low byte first, and the line is cut after
  // that: a character such as U+010A becomes a line feed only when narrowed.
  // The line ends at CR LF; a lone CR or LF ends it too, so that a text from
  // the module can never add lines of its own to config.ini.
  for (wchar_t& c : xgen) c = static_cast<wchar_t>(static_cast<unsigned>(c) & 0xFFu);
  xgen = xgen.substr(0, xgen.find_first_of(L"\r\n"));
  VyxLog("%s: XGENDATA: %ls\n", "ShowXgendataToUI", xgen.c_str());
  WriteHistoryLine("   XGENDATA: %ls\n", xgen.c_str());
  WriteConfigValue(L"Systeminfo", L"XGENDATAVER", xgen.c_str());
}
