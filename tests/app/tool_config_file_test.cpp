// The page settings file on real INI files: the default path in the program
// folder (a drive root and a long folder included), the 259-character read,
// missing files and keys, and values holding line breaks.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ToolConfigFile.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/ini.h"

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class ToolConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = root.path() / "C" / "Orvessa";
    std::filesystem::create_directories(folder);
    ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
    CToolConfigFile* config = CToolConfigFile::GetInstance();
    config->m_strImportPath = L"C:\\Orvessa\\orvessaCfg.ini";
    config->m_strExportPath = L"C:\\Orvessa\\orvessaCfg.ini";
  }
  void TearDown() override { ::unsetenv(win32::host::kProgramDirVariable); }

  testing_support::ScopedHostRoot root;
  std::filesystem::path folder;
};

TEST_F(ToolConfigFileTest, TheDefaultPathIsTheWholeProgramFolder) {
  EXPECT_EQ(CToolConfigFile::DefaultPath().str(), L"C:\\Orvessa\\orvessaCfg.ini");
  // A program in a drive root: one backslash before the name.
  ::setenv(win32::host::kProgramDirVariable, (root.path() / "C").c_str(), 1);
  EXPECT_EQ(CToolConfigFile::DefaultPath().str(), L"C:\\orvessaCfg.ini");
  // A folder longer than any fixed buffer is taken whole.
  std::filesystem::path deep = root.path() / "C";
  std::wstring expected = L"C:\\";
  for (int i = 0; i < 12; ++i) {
    const std::string part(60, static_cast<char>('a' + i));
    deep /= part;
    expected += std::wstring(part.begin(), part.end()) + L"\\";
  }
  std::filesystem::create_directories(deep);
  ::setenv(win32::host::kProgramDirVariable, deep.c_str(), 1);
  EXPECT_EQ(CToolConfigFile::DefaultPath().str(), expected + L"orvessaCfg.ini");
  // Both paths start out as the default.
  ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
  EXPECT_EQ(CToolConfigFile::GetInstance()->m_nSimVariant, 1);
}

TEST_F(ToolConfigFileTest, ReadsTakeAtMost259CharactersAndMissingOnesAreEmpty) {
  const std::filesystem::path file = folder / "orvessaCfg.ini";
  EXPECT_EQ(ReadPageSetting(L"DEVICE", L"CurrentTimeSet").str(), L"");  // no file
  const std::string longValue(300, 'x');
  std::ofstream(file) << "[DEVICE]\r\nCurrentTimeSet=" << longValue << "\r\nWorkingModeSet=AT+CFUN=1\r\n";
  EXPECT_EQ(ReadPageSetting(L"DEVICE", L"CurrentTimeSet").str(), std::wstring(259, L'x'));
  EXPECT_EQ(ReadPageSetting(L"device", L"workingmodeset").str(), L"AT+CFUN=1");
  EXPECT_EQ(ReadPageSetting(L"DEVICE", L"Missing").str(), L"");
  EXPECT_EQ(ReadPageSetting(L"SIM", L"ActiveSet").str(), L"");
}

TEST_F(ToolConfigFileTest, WritesCreateTheFileAndKeepEachValueOnOneLine) {
  const struct {
    std::wstring value;
    std::wstring written;
  } cases[] = {
      {L"plain value", L"plain value"},
      {L"\r\n+CGMR: \"1.0\"\r\n\r\nOK\r\n", L" +CGMR: \"1.0\" OK "},
      {L"a\nInjected=1\n[Other]\nb", L"a Injected=1 [Other] b"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingFileValue(c.value.c_str()).str(), c.written);

  CToolConfigFile::GetInstance()->m_strExportPath = L"C:\\Out\\new.ini";
  std::filesystem::create_directories(root.path() / "C" / "Out");
  WritePageSetting(L"DEVICE", L"FWVersion", L"\r\n89590.1000\r\n\r\nOK\r\n");
  WritePageSetting(L"DEVICE", L"Manufacture", L"a\nHWVersion=forged");
  WritePageSetting(L"DEVICE", L"RunTime", L"no support");
  const std::string text = FileText(root.path() / "C" / "Out" / "new.ini");
  EXPECT_EQ(text, "[DEVICE]\r\nFWVersion= 89590.1000 OK \r\nManufacture=a HWVersion=forged\r\nRunTime=no support\r\n");
  // Read back through the profile functions: no forged key.
  wchar_t buffer[64] = {};
  GetPrivateProfileStringW(L"DEVICE", L"HWVersion", L"<none>", buffer, 64, L"C:\\Out\\new.ini");
  EXPECT_STREQ(buffer, L"<none>");
}

}  // namespace
