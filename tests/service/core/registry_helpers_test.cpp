// The registry helpers: reads and the write that creates its key, the
// crash-dump registration and its removal, and the flash status value.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/Registry.h"
#include "service/ServiceLog.h"
#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/host.h"

namespace {

// Each test gets its own host root and an open service log, because the tests count log lines to
// learn which registry writes took place. The root is a member, so it outlives TearDown, and the
// log is closed while its folder still exists.
class RegistryHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv(win32::host::kProgramDirVariable, (root_.path() / "program").c_str(), 1);
    g_debugLevel = 3;
    ASSERT_EQ(vyx_InitLogFile(), 0);
  }
  void TearDown() override {
    CloseServiceLog();
    g_debugLevel = 2;
    ::unsetenv(win32::host::kProgramDirVariable);
  }
  // Counts matching lines, not matches: a line that holds the text twice adds one. A log that
  // cannot be opened gives 0, so a test expecting 0 would not notice a missing file.
  int Lines(const std::string& text) {
    std::ifstream in(win32::host::ToNative(std::wstring(g_serviceLogFile)));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
  }
  testing_support::ScopedHostRoot root_;
};

TEST_F(RegistryHelpers, CrashDumpRegistrationWritesOnlyWhatDiffers) {
  Registry::RegisterCrashDump();
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpType", 2, nullptr));
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpCount", 10, nullptr));
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpFolder", 0, L"C:\\CrashDump"));
  EXPECT_EQ(Lines("Registry::WriteRegistry: set registry"), 3);
  Registry::RegisterCrashDump();
  // The count runs over the whole log since SetUp, so an unchanged 3 means that the second
  // registration wrote none of the three values.
  EXPECT_EQ(Lines("Registry::WriteRegistry: set registry"), 3);  // nothing the second time
  Registry::WriteRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, L"DumpCount", 3, nullptr);
  Registry::RegisterCrashDump();
  // The value 10 was written by the first registration and again by the third, after DumpCount had
  // been set to 3. The second call found 10 in place, which leaves two such lines.
  EXPECT_EQ(Lines("Registry::WriteRegistry: set registry(REG_DWORD) value 10"), 2);
}

TEST_F(RegistryHelpers, OnlyTheCrashDumpValuesTheServiceWroteAreUndone) {
  // Before the start: DumpCount set by someone else, DumpType already as the
  // service wants it, DumpFolder absent; another value and a program's key.
  Registry::WriteRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, L"DumpCount", 3, nullptr);
  Registry::WriteRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, L"DumpType", 2, nullptr);
  Registry::WriteRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, L"OtherValue", 1, nullptr);
  const std::wstring app = std::wstring(kLocalDumpsKey) + L"\\app.exe";
  Registry::WriteRegistry(HKEY_LOCAL_MACHINE, app.c_str(), L"DumpType", 1, nullptr);
  Registry::RegisterCrashDump();
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpCount", 10, nullptr));
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpFolder", 0, L"C:\\CrashDump"));
  // Undoing means going back to what was there before: DumpCount returns from 10 to 3, DumpFolder
  // disappears because it was absent, and DumpType stays because registration had no need to write
  // it.
  EXPECT_EQ(Registry::DeleteRegistryCrashDump(), 1);
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpCount", 3, nullptr));
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpType", 2, nullptr));
  EXPECT_TRUE(LocalDumpValueEquals(L"OtherValue", 1, nullptr));
  EXPECT_FALSE(LocalDumpValueEquals(L"DumpFolder", 0, L"C:\\CrashDump"));
  DWORD value = 0;
  EXPECT_EQ(Registry::ReadRegistryDword(HKEY_LOCAL_MACHINE, app.c_str(), L"DumpType", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  // The result is 1 here as well, so it does not tell a caller whether a value was restored.
  EXPECT_EQ(Registry::DeleteRegistryCrashDump(), 1);  // nothing left to undo
  EXPECT_TRUE(LocalDumpValueEquals(L"DumpCount", 3, nullptr));
}

TEST_F(RegistryHelpers, ReadsAndWritesReportTheRegistryStatus) {
  // Nothing has written the value yet. A failed read comes back as 255 in place of an error code,
  // so callers have to treat 255 as "no value".
  EXPECT_EQ(Registry::ReadVostrelRegistry(), 255u);
  EXPECT_EQ(Lines("Registry::ReadVostrelRegistry: ERROR: ReadRegistryDword FAILED"), 1);
  EXPECT_EQ(Registry::SetVostrelRegistry(4), ERROR_SUCCESS);
  EXPECT_EQ(Registry::ReadVostrelRegistry(), 4u);

  wchar_t text[64] = {};
  EXPECT_EQ(Registry::WriteRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Name", 0, L"value"), ERROR_SUCCESS);
  EXPECT_EQ(Registry::ReadRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Name", text, 1), ERROR_SUCCESS);
  EXPECT_STREQ(text, L"value");
  // A missing value and a missing key both return status 2, so only the log line shows whether the
  // query or the opening of the key failed.
  EXPECT_EQ(Registry::ReadRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Missing", text, 1), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Lines("Registry::ReadRegistry: RegQueryValueEx FAILED: 0x2"), 1);
  EXPECT_EQ(Registry::ReadRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nowhere", L"Name", text, 1), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Lines("Registry::ReadRegistry: RegOpenKeyEx FAILED: 0x2"), 1);

  // A value longer than 255 bytes does not fit.
  std::wstring longText(100, L'x');
  Registry::WriteRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Long", 0, longText.c_str());
  // With room for 512 characters here, the refusal comes from the reader's own limit and not from
  // the caller's array.
  wchar_t big[512] = {};
  EXPECT_EQ(Registry::ReadRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Long", big, 1), ERROR_MORE_DATA);
}

}  // namespace
