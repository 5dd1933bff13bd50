// "DeviceInstanceId.ini": every id with its built-in default, the ids a file
// gives instead, and the flash parameters.
#include <gtest/gtest.h>

#include <filesystem>

#include "service/DeviceInstanceFile.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

// Ties a key of the file to the settings text it fills, through a pointer to member, and to the
// value used when the file gives none. Both tests can then walk all the ids with one loop.
struct IdCase {
  const wchar_t* key;
  std::wstring SettingsTexts::*member;
  const wchar_t* builtIn;
};

// The keys must stay letter for letter as the parser looks them up, FALSHPORT included; a changed
// spelling here would no longer reach m_FlashPort.
const IdCase kIds[] = {
    {L"NETADAPTER", &SettingsTexts::m_NetAdapter, L"PCI#VEN_14C3&DEV_4D75"},
    {L"FALSHPORT", &SettingsTexts::m_FlashPort, L"VID_5C9A&PID_0591"},
    {L"GNSSPORT", &SettingsTexts::m_GNSSPort, L"VID_5C9A&PID_0592"},
    {L"SAPPORT", &SettingsTexts::m_sAPLoggingPort, L"VID_5C9A&PID_0593"},
    {L"MDLOGGINGPORT", &SettingsTexts::m_MdLoggingPort, L"VID_5C9A&PID_0594"},
    {L"FULLRAMDUMPPORT", &SettingsTexts::m_FullRamDumpPort, L"VID_5C9A&PID_0595"},
    {L"ATPORT", &SettingsTexts::m_AtPort, L"VID_5C9A&PID_0596"},
    {L"ADBPORT", &SettingsTexts::m_ADBPort, L"VID_5C9A&PID_0597"},
    {L"METAPORT", &SettingsTexts::m_MetaPort, L"VID_5C9A&PID_0598"},
    {L"NPTPORT", &SettingsTexts::m_NPTPort, L"VID_5C9A&PID_0599"},
};

// Each test gets a new host root with the ini file's folder but no file in it, so the first test
// sees a missing file and the second writes its own.
class DeviceInstanceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debugLevel = 0;
    // WritePrivateProfileStringW creates a missing file but not a missing folder, so without this
    // step the values written by Set would be lost.
    std::filesystem::create_directories(std::filesystem::path(win32::host::ToNative(DeviceInstancePath())).parent_path());
  }
  void TearDown() override { g_debugLevel = 2; }
  void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, DeviceInstancePath().c_str());
  }
  testing_support::ScopedHostRoot root_;
};

TEST_F(DeviceInstanceFile, WithoutTheFileEveryIdIsBuiltIn) {
  ParserDeviceInstanceCfg();
  // g_settings outlives a test, so the parser has to write the built-in values itself and can't
  // count on finding them there.
  for (const auto& id : kIds) EXPECT_EQ(g_settings.Text(id.member), id.builtIn) << win32::WideToUtf8(id.key);
  EXPECT_EQ(g_settings.Text(&SettingsTexts::m_strFlashPortScan), "COM://VID_5C9A&PID_0591");
  EXPECT_EQ(g_settings.FLASHTIMEOUT, 119000);
  EXPECT_EQ(g_settings.SCANTIMEOUT, 29000);
  EXPECT_EQ(g_settings.WAITTIMEOUT, 0);
  EXPECT_TRUE(g_settings.Text(&SettingsTexts::m_resetMethod).empty());
}

TEST_F(DeviceInstanceFile, TheFileReplacesTheIdsItGivesAndEmptyOnesStayBuiltIn) {
  for (const auto& id : kIds) Set(L"DeviceInstanceId", id.key, (std::wstring(L"ID_") + id.key).c_str());
  // Overwrites the ID_NETADAPTER value written by the loop just before, so the key is present but
  // empty.
  Set(L"DeviceInstanceId", L"NETADAPTER", L"");
  Set(L"DeviceInstanceId", L"FLASHAUTOSCAN", L"COM://5");
  Set(L"FlashParameters", L"RESETMETHOD", L"warm");
  Set(L"FlashParameters", L"FLASHTIMEOUT", L"5000");
  Set(L"FlashParameters", L"WAITTIMEOUT", L"7");
  ParserDeviceInstanceCfg();
  for (const auto& id : kIds) {
    // For example, ATPORT is expected to read ID_ATPORT, while the emptied NETADAPTER falls back
    // to its built-in id.
    const std::wstring expected = std::wstring(id.key) == L"NETADAPTER" ? id.builtIn : L"ID_" + std::wstring(id.key);
    EXPECT_EQ(g_settings.Text(id.member), expected) << win32::WideToUtf8(id.key);
  }
  EXPECT_EQ(g_settings.Text(&SettingsTexts::m_strFlashPortScan), "COM://5");
  EXPECT_EQ(g_settings.Text(&SettingsTexts::m_resetMethod), L"warm");
  EXPECT_EQ(g_settings.FLASHTIMEOUT, 5000);
  // SCANTIMEOUT was not written, so it keeps its default although other keys of the same section
  // were replaced: defaults apply key by key.
  EXPECT_EQ(g_settings.SCANTIMEOUT, 29000);
  EXPECT_EQ(g_settings.WAITTIMEOUT, 7);
}

}  // namespace
