// The service log: where a line goes at each debug level, its time prefix,
// the file kept in the program folder's Service_log with at most ten such
// files, and the small config.ini and log.txt helpers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "service/ConfigFile.h"
#include "service/InstallDir.h"
#include "service/MbimResponseLog.h"
#include "service/ServiceLog.h"
#include "support/captured_output.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/ini.h"

namespace {

using testing_support::ReadFile;
using testing_support::CaptureStdout;

// Checks the service log through its global functions and the files they leave. Before a test the
// fixture makes a program folder inside a new host root and names it in the environment, so the
// log opens in a Service_log of its own. The tests open the log with vyx_InitLogFile, write
// through VyxLog or WriteServiceLog, and find the current file through g_serviceLogFile. The open
// log and g_debugLevel belong to the whole process, so TearDown has to put them back.
class ServiceLog : public ::testing::Test {
 protected:
  void SetUp() override {
    programDir_ = root_.path() / "program";
    std::filesystem::create_directories(programDir_);
    ::setenv(win32::host::kProgramDirVariable, programDir_.c_str(), 1);
  }
  void TearDown() override {
    // Closed while root_ still exists. Left open, it would remain the current log in the next
    // test, since a second vyx_InitLogFile keeps the first file.
    CloseServiceLog();
    g_debugLevel = 2;
    ::unsetenv(win32::host::kProgramDirVariable);
  }
  std::filesystem::path LogFolder() const { return programDir_ / "Service_log"; }
  // g_serviceLogFile holds a Windows path, so it is mapped to the host's file system before
  // reading.
  std::string FileText() const { return ReadFile(win32::host::ToNative(std::wstring(g_serviceLogFile))); }

  testing_support::ScopedHostRoot root_;
  std::filesystem::path programDir_;
};

TEST_F(ServiceLog, EachLevelSendsTheLineWhereItBelongs) {
  ASSERT_EQ(vyx_InitLogFile(), 0);
  EXPECT_EQ(vyx_InitLogFile(), 0);  // the first file stays
  // Month and day may have a single digit, while the time is padded: 2024-3-7, a tab, 09:05:02.014
  // and a tab would match.
  const std::regex prefix(R"(^\d{4}-\d{1,2}-\d{1,2}\t\d\d:\d\d:\d\d\.\d{3}\t)");
  struct Case {
    int level;
    bool console;
    bool file;
  };
  // Level 0 writes nowhere, 1 to the console, 2 to both and 3 to the file alone.
  for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}, Case{3, false, true}}) {
    g_debugLevel = c.level;
    const std::string marker = "line at level " + std::to_string(c.level) + "\n";
    // The file grows from case to case, so only the bytes added after this size are searched for
    // the marker.
    const std::size_t before = FileText().size();
    const std::string out = CaptureStdout([&] { VyxLog("%s", marker.c_str()); });
    const std::string written = FileText().substr(before);
    EXPECT_EQ(out.find(marker) != std::string::npos, c.console) << c.level;
    EXPECT_EQ(written.find(marker) != std::string::npos, c.file) << c.level;
    if (c.console) {
      EXPECT_TRUE(std::regex_search(out, prefix)) << out;
    }
    if (c.file) {
      EXPECT_TRUE(std::regex_search(written, prefix)) << written;
    }
  }
  // A level outside 0 to 3 drops the line and prints a complaint on the console instead.
  g_debugLevel = 7;
  const std::string out = CaptureStdout([] { VyxLog("dropped\n"); });
  EXPECT_NE(out.find("\tWrong VYX debug level\n"), std::string::npos);
  EXPECT_EQ(out.find("dropped"), std::string::npos);

  CloseServiceLog();
  // With no open file a direct write fails, yet VyxLog at level 2 still reaches the console.
  EXPECT_EQ(WriteServiceLog("after close\n"), -1);
  g_debugLevel = 2;
  EXPECT_NE(CaptureStdout([] { VyxLog("still on the console\n"); }).find("still on the console"), std::string::npos);
}

TEST_F(ServiceLog, OpeningKeepsAtMostTenFiles) {
  std::filesystem::create_directories(LogFolder());
  // The folder starts exactly at the limit: one of the ten goes and the new log comes, 10 - 1 + 1
  // = 10. The first name in sort order is the one deleted.
  for (int i = 0; i < 10; ++i) std::ofstream(LogFolder() / ("2020-01-0" + std::to_string(i) + "_00_00_00.txt"));
  std::ofstream(LogFolder() / "old.txt");
  ASSERT_EQ(vyx_InitLogFile(), 0);
  EXPECT_FALSE(std::filesystem::exists(LogFolder() / "2020-01-00_00_00_00.txt"));
  EXPECT_TRUE(std::filesystem::exists(LogFolder() / "2020-01-01_00_00_00.txt"));
  EXPECT_TRUE(std::filesystem::exists(LogFolder() / "old.txt"));
  int logs = 0;
  // Counting names that begin with 2 takes in the dated logs and the new one but leaves out
  // old.txt.
  for (const auto& e : std::filesystem::directory_iterator(LogFolder())) logs += e.path().filename().string()[0] == '2';
  EXPECT_EQ(logs, 10);
}

// The open log sorts first (its date is older than the others'); a prune of
// a full folder passes it and takes the next, as another instance's start
// does while this one still writes.
TEST_F(ServiceLog, APruneNeverDeletesTheLogAnInstanceHolds) {
  ASSERT_EQ(vyx_InitLogFile(), 0);
  const std::filesystem::path held = win32::host::ToNative(std::wstring(g_serviceLogFile));
  for (int i = 0; i < 10; ++i) std::ofstream(LogFolder() / ("2999-01-0" + std::to_string(i) + "_00_00_00.txt"));
  // There are eleven logs here, the held one and ten from 2999. The held one sorts first but is
  // passed over, so 2999-01-00 goes and ten remain.
  PruneLogFolder(win32::host::ToWindows(LogFolder()), 10);
  EXPECT_TRUE(std::filesystem::exists(held));
  EXPECT_FALSE(std::filesystem::exists(LogFolder() / "2999-01-00_00_00_00.txt"));
  EXPECT_TRUE(std::filesystem::exists(LogFolder() / "2999-01-01_00_00_00.txt"));
  EXPECT_EQ(WriteServiceLog("still written\n"), 0);
  // Once it is closed it is an old log like any other.
  CloseServiceLog();
  // Ten logs still reach the limit of 10, so this prune deletes one more, now the closed log.
  PruneLogFolder(win32::host::ToWindows(LogFolder()), 10);
  EXPECT_FALSE(std::filesystem::exists(held));
}

TEST_F(ServiceLog, OneFileGoesPerOpeningWhateverTheCount) {
  struct Case {
    int before;
    int maxCount;
    int after;
  };
  const std::filesystem::path folder = root_.path() / "C" / "Prune";
  // A prune deletes one file once the count reaches the limit, and none below it: 9 stays 9, 10
  // becomes 9, and 12 becomes 11 rather than 9.
  for (const Case c : {Case{9, 10, 9}, Case{10, 10, 9}, Case{12, 10, 11}, Case{3, 3, 2}}) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < c.before; ++i) std::ofstream(folder / ("2021-03-" + std::to_string(10 + i) + "_14_05_09.txt"));
    // This name sorts before the logs, so a prune that simply took the first file in the folder
    // would delete it and fail the test.
    std::ofstream(folder / "1-not-a-log.txt");
    PruneLogFolder(L"C:\\Prune\\", c.maxCount);
    int logs = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) logs += e.path().filename().string()[0] == '2';
    EXPECT_EQ(logs, c.after) << c.before << " files, limit " << c.maxCount;
    // The oldest log survives only when the count began below the limit.
    EXPECT_EQ(std::filesystem::exists(folder / "2021-03-10_14_05_09.txt"), c.before < c.maxCount);
    EXPECT_TRUE(std::filesystem::exists(folder / "1-not-a-log.txt"));
  }
}

TEST_F(ServiceLog, TwelveFilesStayTwelveAfterAnOpening) {
  std::filesystem::create_directories(LogFolder());
  // Opening removes one file and adds one, so a folder already over the limit does not shrink: 12
  // - 1 + 1 = 12.
  for (int i = 0; i < 12; ++i) std::ofstream(LogFolder() / ("2019-05-" + std::to_string(10 + i) + "_00_00_00.txt"));
  ASSERT_EQ(vyx_InitLogFile(), 0);
  int logs = 0;
  for (const auto& e : std::filesystem::directory_iterator(LogFolder())) logs += e.path().filename().string()[0] == '2';
  EXPECT_EQ(logs, 12);
  // The new file is named by its opening time.
  const std::string name = std::filesystem::path(win32::host::ToNative(std::wstring(g_serviceLogFile))).filename();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d\.txt)"))) << name;
  EXPECT_FALSE(std::filesystem::exists(LogFolder() / "2019-05-10_00_00_00.txt"));
}

TEST_F(ServiceLog, ANameTakenInTheSameSecondGetsANumberAndIsNotTruncated) {
  // Another run's files for each of the next seconds, when this opening names its file.
  std::filesystem::create_directories(LogFolder());
  // Five consecutive seconds are taken, because the clock may move on before the log is opened.
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> taken;
  for (int ahead = 0; ahead < 5; ++ahead) {
    const std::time_t t = now + ahead;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char stem[64];
    std::strftime(stem, sizeof stem, "%F_%H_%M_%S", &tm);
    taken.push_back(stem);
    std::ofstream(LogFolder() / (taken.back() + ".txt")) << "another run\n";
  }
  ASSERT_EQ(vyx_InitLogFile(), 0);
  const std::filesystem::path mine = win32::host::ToNative(std::wstring(g_serviceLogFile));
  const std::string name = mine.filename().string();
  // The suffix _1.txt is six characters long; cutting it off leaves the stem, which must be one of
  // the taken ones.
  EXPECT_EQ(name.substr(name.size() - 6), "_1.txt") << name;
  EXPECT_EQ(name[0], '2');
  EXPECT_NE(std::find(taken.begin(), taken.end(), name.substr(0, name.size() - 6)), taken.end());
  // The old content proves that the opening neither truncated nor appended to another run's file.
  for (const auto& stem : taken) EXPECT_EQ(ReadFile(LogFolder() / (stem + ".txt")), "another run\n") << stem;
  // Sorted by time: the numbered name follows its second's first file.
  EXPECT_LT(name.substr(0, name.size() - 6) + ".txt", name);
}

TEST_F(ServiceLog, AFolderTooLongForTheNameOpensNoFile) {
  // 255 bytes hold the folder and the 23-byte name; one more does not fit.
  std::string deep = programDir_.string();
  while (deep.size() < 250) deep += "/deeper";
  // Each step adds seven bytes, so a shorter start ends at 250 to 256 bytes, and the 23-byte name
  // then goes past 255. The single folder names stay short, so the directories themselves can be
  // created.
  std::filesystem::create_directories(deep);
  ::setenv(win32::host::kProgramDirVariable, deep.c_str(), 1);
  std::string out = CaptureStdout([] { EXPECT_EQ(vyx_InitLogFile(), -1); });
  EXPECT_NE(out.find("NOTICE: Error opening log file"), std::string::npos) << out;
  EXPECT_EQ(WriteServiceLog("nothing\n"), -1);
}

TEST(ThreadNumber, IsTheHashOfTheIdsFourBytes) {
  // The second id below holds the same four bytes in reverse order, so the hash must depend on
  // byte order as well as on the values.
  EXPECT_EQ(LogThreadNumber(0x00001234u), static_cast<std::size_t>(5103915217088890363ull));
  EXPECT_NE(LogThreadNumber(0x00001234u), LogThreadNumber(0x34120000u));
}

TEST(InstallFolder, GivesTheFilesTheServiceWritesUnderIt) {
  testing_support::ScopedHostRoot root;
  EXPECT_EQ(InstallDir(), L"C:\\Program Files\\Arven\\Palvenor\\");
  wchar_t small[8];
  GetInstallDir(small, 8);
  // Eight characters of room hold seven of the path and the terminating null.
  EXPECT_STREQ(small, L"C:\\Prog");
  std::filesystem::create_directories(InstallPath(L"\\Config"));
  WriteConfigValue(L"Systeminfo", L"MODEMVERSION", L"N/A");
  wchar_t value[32];
  // The default is empty, so a value that was not written cannot pass for N/A.
  GetPrivateProfileStringW(L"Systeminfo", L"MODEMVERSION", L"", value, 32,
                           (InstallDir() + L"\\Config\\config.ini").c_str());
  EXPECT_STREQ(value, L"N/A");
  { std::ofstream(MbimResponseLogPath()) << "answer"; }
  // Clearing empties the file but leaves it in place.
  ClearMbimResponseLog();
  EXPECT_TRUE(std::filesystem::exists(MbimResponseLogPath()));
  EXPECT_EQ(std::filesystem::file_size(MbimResponseLogPath()), 0u);
}

}  // namespace
