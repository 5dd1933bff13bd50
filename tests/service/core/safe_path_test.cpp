// The check that a config.ini value used as a path or in a command names a
// folder on a drive and nothing more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "service/SafePath.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

TEST(SafeConfigPath, TakesOnlyAPlainDrivePath) {
  testing_support::ScopedHostRoot root;
  struct Case {
    std::wstring path;
    bool safe;
  };
  const Case cases[] = {
      {L"C:\\Telephonylogs\\Store_2024", true},
      {L"d:/logs/store", true},
      {L"C:\\", true},
      {L"Telephonylogs\\Store", false},
      {L"\\Telephonylogs", false},
      {L"\\\\server\\share", false},
      {L"C:Telephonylogs", false},
      {L"C:\\logs\\..\\Windows", false},
      {L"C:\\logs\\a..b", false},
      {L"C:\\logs\\\"x", false},
      {L"C:\\logs\\%TEMP%", false},
      {L"C:\\logs^x", false},
      {L"C:\\logs & del x", false},
      {L"C:\\logs|x", false},
      {L"C:\\logs<x", false},
      {L"C:\\logs>x", false},
      {L"C:\\logs\\\nx", false},
      {L"C:\\logs\\\x7f", false},
      {L"C:\\logs\\a:b", false},
      // With a backslash and a 40-character name after it: 259 in all fits,
      // 260 does not.
      {L"C:\\" + std::wstring(215, L'a'), true},
      {L"C:\\" + std::wstring(216, L'a'), false},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(IsSafeConfigPath(c.path, 40, &why), c.safe) << std::string(c.path.begin(), c.path.end()) << ": " << why;
  }
}

TEST(SafeConfigPath, RefusesAPathThroughASymbolicLink) {
  testing_support::ScopedHostRoot root;
  const auto drive = root.path() / "C";
  std::filesystem::create_directories(drive / "real");
  std::filesystem::create_directory_symlink(drive / "real", drive / "link");
  std::filesystem::create_symlink("/etc/passwd", drive / "real" / "file");
  std::string why;
  EXPECT_TRUE(IsSafeConfigPath(L"C:\\real\\new\\folder", 10, &why)) << why;
  EXPECT_FALSE(IsSafeConfigPath(L"C:\\link\\new", 10, &why));
  EXPECT_FALSE(IsSafeConfigPath(L"C:\\LINK", 10, &why));  // names ignore letter case on the host
  EXPECT_FALSE(IsSafeConfigPath(L"C:\\real\\file", 10, &why));
}

}  // namespace
