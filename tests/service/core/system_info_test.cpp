// System information in [Systeminfo] of config.ini: the processor text from
// the codename table (played through the host's facts), the table's form, the
// registry texts, the driver versions of the device table's GNSS and adapter
// rows, the XGENDATA text, and what this machine itself gives.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "service/ConfigFile.h"
#include "service/CpuCodenameTable.h"
#include "service/CpuInfo.h"
#include "service/DeviceTable.h"
#include "service/EventRecorder.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "service/SystemInfo.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kHardware = L"SYSTEM\\HardwareConfig\\Current";
constexpr const wchar_t* kVersion = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class SystemInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debugLevel = 0;
    fs::create_directories(win32::host::ToNative(ConfigFolderPath()));
  }
  void TearDown() override {
    for (auto& row : g_monitoredDevices) row.DeviceState = 0;
    g_debugLevel = 2;
  }
  // "<missing>" when the key is not in the file.
  static std::wstring Key(const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(L"Systeminfo", key, L"<missing>", value, 1024, ConfigIniPath().c_str());
    return value;
  }
  void Cpu(const std::string& facts) { std::ofstream(root_.path() / "facts.ini") << "[Cpu]\n" << facts; }
  static void SetText(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  static void Delete(const wchar_t* key, const wchar_t* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    RegDeleteValueW(k, name);
    RegCloseKey(k);
  }
  testing_support::ScopedHostRoot root_;
};

TEST_F(SystemInfo, ProcessorTextFromTheCodenameTable) {
  struct Case {
    const char* facts;
    const wchar_t* cpuid;
  };
  const Case cases[] = {
      {"Vendor=GenuineIntel\nBrand=Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz\n", L"Whiskey Lake"},
      {"Vendor=GenuineIntel\nBrand=Intel(R) Core(TM) i5-1035G1 CPU @ 1.00GHz\n", L"Ice Lake"},
      {"Vendor=GenuineIntel\nBrand=Intel(R) Xeon(R) CPU E3-1505M v6 @ 3.00GHz\n", L"Kaby Lake"},
      {"Vendor=GenuineIntel\nBrand=Intel(R) Core(TM) i7-8500Y CPU @ 1.50GHz\n", L"Amber Lake"},
      // Another vendor whose brand holds a key: the brand as it is.
      {"Vendor=AuthenticAMD\nBrand=Fake 8565U Processor\n", L"Fake 8565U Processor"},
      {"Vendor=GenuineInte\nBrand=Fake 8565U Processor\n", L"Fake 8565U Processor"},
      // The table's vendor, no key: the brand.
      {"Vendor=GenuineIntel\nBrand=Intel(R) Pentium(R) CPU 4405U @ 2.10GHz\n",
       L"Intel(R) Pentium(R) CPU 4405U @ 2.10GHz"},
      // Two keys: the smaller in byte order wins, wherever it stands.
      {"Vendor=GenuineIntel\nBrand=8565U and 1065G7\n", L"Ice Lake"},
      {"Vendor=GenuineIntel\nBrand=1065G7 and 8565U\n", L"Ice Lake"},
      {"Vendor=GenuineIntel\nBrand=10510U with 7Y30\n", L"Comet Lake"},
      // An old processor without the brand leaves: an empty CPUID.
      {"Vendor=GenuineIntel\nBrand=Intel(R) Core(TM) i7-8565U\nHighestExtendedLeaf=0x80000003\n", L""},
      {"Vendor=AuthenticAMD\nBrand=Fake\nHighestExtendedLeaf=0x80000000\n", L""},
  };
  for (const auto& c : cases) {
    Cpu(c.facts);
    GetCPUInfo(CpuInfo());
    EXPECT_EQ(Key(L"CPUID"), c.cpuid) << c.facts;
  }
  // The profile read trims the value; the file holds the brand as it is.
  Cpu("Vendor=GenuineIntel\nBrand=\"   Intel(R) Pentium(R) CPU 4405U @ 2.10GHz\"\n");
  GetCPUInfo(CpuInfo());
  std::ifstream in(win32::host::ToNative(ConfigIniPath()));
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find("CPUID=   Intel(R) Pentium(R) CPU 4405U @ 2.10GHz\r\n"), std::string::npos) << file.str();
}

TEST(CpuCodenames, AKeyWinsOverItsSuffixedForm) {
  const CpuCodenameMap table = {{"1234", "Short Lake"}, {"1234K", "Long Lake"}, {"0999X", "First Lake"}};
  EXPECT_EQ(LookupCpuCodename("i9-1234K", table), "Short Lake");
  EXPECT_EQ(LookupCpuCodename("i9-1234K 0999X", table), "First Lake");
  EXPECT_EQ(LookupCpuCodename("i9-123", table), kUnknownCodename);
  EXPECT_EQ(LookupCpuCodename("", table), kUnknownCodename);
  // A key longer than the brand is never tried.
  EXPECT_EQ(LookupCpuCodename("1234", {{"1234K", "Long Lake"}}), kUnknownCodename);
}

TEST(CpuCodenames, TheTablesForm) {
  BuildCpuCodenameTable();
  const CpuCodenameMap first = g_cpuCodenameTable;
  BuildCpuCodenameTable();
  EXPECT_EQ(g_cpuCodenameTable, first);  // a second fill changes nothing
  EXPECT_EQ(kCpuCodenameAssignments, 190u);
  EXPECT_EQ(first.size(), 189u);
  std::set<std::string> codenames;
  for (const auto& [key, codename] : first) {
    EXPECT_GE(key.size(), 3u) << key;
    EXPECT_LE(key.size(), 11u) << key;
    EXPECT_GE(codename.size(), 8u) << codename;
    EXPECT_LE(codename.size(), 12u) << codename;
    codenames.insert(codename);
  }
  EXPECT_EQ(codenames.size(), 9u);
  EXPECT_EQ(std::strlen(kCpuCodenameVendor), 12u);
}

TEST_F(SystemInfo, RegistryTextsOrNotAvailable) {
  struct Case {
    void (*publish)();
    const wchar_t* key;
    const wchar_t* name;
    const wchar_t* config;
  };
  const Case cases[] = {
      {SystemInfoGetBiosVer, kHardware, L"BIOSVersion", L"BIOSVER"},
      {SystemInfoGetOsVer, kVersion, L"BuildLab", L"OSVERSION"},
      {SystemInfoGetSysSku, kHardware, L"SystemSKU", L"SYSTEMSKU"},
  };
  // 62 characters and the terminating zero are 252 bytes: the longest text
  // that fits in 255; one more character does not.
  const std::wstring longest(62, L'x');
  for (const auto& c : cases) {
    SetText(c.key, c.name, L"N1.32 test");
    c.publish();
    EXPECT_EQ(Key(c.config), L"N1.32 test") << c.config;
    SetText(c.key, c.name, longest);
    c.publish();
    EXPECT_EQ(Key(c.config), longest) << c.config;
    SetText(c.key, c.name, longest + L"x");
    c.publish();
    EXPECT_EQ(Key(c.config), L"N/A") << c.config;
    Delete(c.key, c.name);
    c.publish();
    EXPECT_EQ(Key(c.config), L"N/A") << c.config;
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kHardware);
  SystemInfoGetBiosVer();
  EXPECT_EQ(Key(L"BIOSVER"), L"N/A");
}

TEST_F(SystemInfo, DriverVersionsFromTheDeviceTableRows) {
  // Two device nodes, so that the version tells which row was read.
  auto node = [](const std::string& id, const std::string& version, bool present) {
    win32::devices::DeviceRow row;
    row.instanceId = "USB\\" + id + "\\1";
    row.driverVersion = version;
    row.present = present;
    row.interfaces.push_back({"{0FBC87D3-225C-4DB1-B3B8-73C476638875}", "\\\\?\\USB#" + id + "#1#{class}", ""});
    return row;
  };
  win32::devices::DeviceTable table;
  table.devices = {node("GNSSCLASS", "9.0.0.9", true), node("PORTCLASS", "10.0.0.10", true),
                   node("ADAPTER", "1.0.0.1", true), node("GONE", "0.0.0.0", false)};
  ASSERT_TRUE(win32::devices::Save(table));
  SetRowTexts(9, L"GNSS_PORT", L"\\\\?\\USB#GNSSCLASS#1#{class}", nullptr, nullptr);
  SetRowTexts(10, L"GNSS_PORT", L"\\\\?\\USB#PORTCLASS#1#{class}", nullptr, nullptr);
  SetRowTexts(1, L"ARVEN_WWAN_Q7Z_NETADAPTER", L"\\\\?\\USB#ADAPTER#1#{class}", nullptr, nullptr);

  struct Case {
    int row9, row10;
    const wchar_t* version;
  };
  const Case cases[] = {{1, 1, L"9.0.0.9"}, {0, 1, L"10.0.0.10"}, {1, 0, L"9.0.0.9"}, {0, 0, L"N/A"}};
  for (const auto& c : cases) {
    g_monitoredDevices[9].DeviceState = c.row9;
    g_monitoredDevices[10].DeviceState = c.row10;
    SystemInfoGetGNSSVer();
    EXPECT_EQ(Key(L"GNSSVERSION"), c.version) << c.row9 << c.row10;
  }
  // A present row whose node cannot be read leaves "N/A".
  SetRowTexts(9, nullptr, L"\\\\?\\USB#GONE#1#{class}", nullptr, nullptr);
  g_monitoredDevices[9].DeviceState = 1;
  SystemInfoGetGNSSVer();
  EXPECT_EQ(Key(L"GNSSVERSION"), L"N/A");

  g_monitoredDevices[1].DeviceState = 1;
  GetNetApaterDeviceVersion();
  EXPECT_EQ(Key(L"UDEVERSION"), L"1.0.0.1");
  g_monitoredDevices[1].DeviceState = 0;  // the adapter left
  GetNetApaterDeviceVersion();
  EXPECT_EQ(Key(L"UDEVERSION"), L"N/A");
}

TEST_F(SystemInfo, XgendataTextUpToTheLineEnd) {
  const fs::path store = root_.path() / "C" / "store";
  fs::create_directories(store);
  ASSERT_EQ(InitHistoryEvent(win32::host::ToWindows(store)), 0);
  struct Case {
    std::wstring text;
    std::size_t position;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"+XGEN: 1.2.3\r\nOK\r\n", 7, L"1.2.3"},
      // A lone line end ends it too: the text never adds lines to config.ini.
      {L"ab\ncd\r\n", 0, L"ab"},
      {L"ab\rPleaseRead=1", 0, L"ab"},
      {std::wstring(L"v") + wchar_t(0x141) + L"9", 0, L"vA9"},  // each character cut to its low byte
      // Narrowed first: U+010A and U+010D become a line feed and a carriage return.
      {std::wstring(L"ab") + wchar_t(0x10A) + L"PleaseRead=1", 0, L"ab"},
      {std::wstring(L"cd") + wchar_t(0x10D) + L"[ServiceParameter]", 0, L"cd"},
      {L"short", 9, L""},
  };
  for (const auto& c : cases) {
    ShowXgendataToUI(c.text, c.position);
    EXPECT_EQ(Key(L"XGENDATAVER"), c.value);
  }
  CloseHistoryEvent();
  std::ifstream in(store / "Event_Recorder.txt");
  std::stringstream recorded;
  recorded << in.rdbuf();
  EXPECT_NE(recorded.str().find("\t   XGENDATA: 1.2.3\n"), std::string::npos) << recorded.str();
}

// This machine's own processor and release, in a host root that took them.
TEST_F(SystemInfo, ThisMachine) {
  GetCPUInfo();
  EXPECT_NE(Key(L"CPUID"), L"");
  EXPECT_NE(Key(L"CPUID"), L"<missing>");

  std::map<std::string, std::string> os;
  std::ifstream in(fs::exists("/etc/os-release") ? "/etc/os-release" : "/usr/lib/os-release");
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'')) value = value.substr(1, value.size() - 2);
    os[line.substr(0, eq)] = value;
  }
  std::ifstream releaseFile("/proc/sys/kernel/osrelease");
  std::string release;
  std::getline(releaseFile, release);
  SystemInfoGetOsVer();
  if (os.count("VERSION_ID") && os.count("VERSION_CODENAME") && !release.empty()) {
    const std::string lab = os["VERSION_ID"] + "." + os["VERSION_CODENAME"] + "." + release;
    EXPECT_EQ(Key(L"OSVERSION"), std::wstring(lab.begin(), lab.end()));
  } else {
    EXPECT_EQ(Key(L"OSVERSION"), L"N/A");
  }
}

}  // namespace
