// The program log: banner at each opening, the line format, nothing before the
// file is enabled, whole lines from many threads, and a log that cannot be
// opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppLog.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

// Both banner strings are 94 characters wide: the title is 1 + 42 + 9 + 41 + 1, with its two bars
// counted, so it lines up with the rule.
const std::string kRule(94, '-');
const std::string kTitle = "|" + std::string(42, ' ') + "log start" + std::string(41, ' ') + "|";

// Each test constructs its CAppLog in its own body, after SetUp has pointed the program folder
// variable into the temporary root.
class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stands for C:\Orvessa\bin on the host side. SetUp only names the folder and does not create
    // it.
    programDir = root.path() / "C" / "Orvessa" / "bin";
    ::setenv(win32::host::kProgramDirVariable, programDir.c_str(), 1);
  }
  // The variable belongs to the whole process, so it would otherwise reach later tests in the same
  // run.
  void TearDown() override { ::unsetenv(win32::host::kProgramDirVariable); }

  std::filesystem::path LogFile() const { return programDir / "Orvessa.log"; }

  // A missing file gives an empty list, which the size checks of the callers then report.
  std::vector<std::string> Lines() const {
    std::ifstream in(LogFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testing_support::ScopedHostRoot root;
  std::filesystem::path programDir;
};

// "MM-DD hh:mm:ss:mmm: " followed by the text.
constexpr std::size_t kStampLength = 20;

bool IsStamped(const std::string& line, const std::string& text) {
  // A 0 stands for any digit; every other character must match exactly.
  const std::string shape = "00-00 00:00:00:000: ";
  if (line.size() < kStampLength) return false;
  for (std::size_t i = 0; i < kStampLength; ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
  }
  // The loop has already proved these positions to be digits, so stoi cannot throw here.
  const int month = std::stoi(line.substr(0, 2));
  const int hour = std::stoi(line.substr(6, 2));
  return month >= 1 && month <= 12 && hour <= 23 && line.substr(kStampLength) == text;
}

TEST_F(AppLogTest, OpeningWritesTheBannerAndEachLineIsStamped) {
  CAppLog log;
  EXPECT_EQ(log.Path(), "C:\\Orvessa\\bin\\Orvessa.log");
  log.EnableFile();
  log.WriteA(3, "EndALL()");
  log.WriteW(1, L"Get AT port failed! ü");
  log.WriteA(5, "above the threshold");
  const auto lines = Lines();
  // Three banner lines plus the messages of levels 3 and 1; the level 5 message is dropped.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], kRule);
  EXPECT_EQ(lines[1], kTitle);
  EXPECT_EQ(lines[2], kRule);
  EXPECT_TRUE(IsStamped(lines[3], "EndALL()")) << lines[3];
  EXPECT_TRUE(IsStamped(lines[4], "Get AT port failed! ü")) << lines[4];
}

TEST_F(AppLogTest, ASecondRunAppendsItsOwnBanner) {
  {
    CAppLog first;
    first.EnableFile();
    first.WriteA(3, "first run");
  }
  CAppLog second;
  second.EnableFile();
  second.WriteA(3, "second run");
  const auto lines = Lines();
  // Two runs of three banner lines and one message each: the second banner starts at index 4 and
  // its message is at 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(IsStamped(lines[3], "first run"));
  EXPECT_EQ(lines[4], kRule);
  EXPECT_EQ(lines[5], kTitle);
  EXPECT_TRUE(IsStamped(lines[7], "second run"));
}

TEST_F(AppLogTest, NothingIsWrittenUntilTheFileIsEnabled) {
  CAppLog log;
  log.WriteA(1, "before the main window");
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
  // Lines written early do not keep the log closed for good.
  log.EnableFile();
  log.WriteA(3, "after");
  const auto lines = Lines();
  // Banner plus "after": the early line is dropped, not held back for later.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(IsStamped(lines[3], "after"));
}

TEST_F(AppLogTest, LinesFromManyThreadsComeOutWhole) {
  CAppLog log;
  log.EnableFile();
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                 std::string(static_cast<std::size_t>(40 + i % 60), 'x');
        log.WriteA(3, text.c_str());
      }
    });
  for (auto& th : threads) th.join();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u + kThreads * kLines);
  std::vector<int> next(kThreads, 0);
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    ASSERT_GT(line.size(), kStampLength) << line;
    int t = -1, n = -1, used = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + kStampLength, "thread %d line %d %n", &t, &n, &used), 2) << line;
    // Guards the index into next below.
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    const std::string rest = line.substr(kStampLength + static_cast<std::size_t>(used));
    EXPECT_EQ(rest, std::string(static_cast<std::size_t>(40 + n % 60), 'x')) << line;
    EXPECT_TRUE(IsStamped(line, line.substr(kStampLength))) << line;
    // Threads may interleave freely, but each one's numbers must run 0, 1, 2 without gap or
    // repeat.
    EXPECT_EQ(n, next[static_cast<std::size_t>(t)]++) << "each thread's lines in order";
  }
}

TEST_F(AppLogTest, ALogThatCannotBeOpenedIsSilentlySkipped) {
  // The program folder lies below a plain file: no folder, no log file.
  std::filesystem::create_directories(root.path() / "C");
  std::ofstream(root.path() / "C" / "Orvessa") << "not a folder";
  CAppLog log;
  log.EnableFile();
  log.WriteA(1, "nowhere to go");
  log.WriteW(3, L"still nowhere");
  // A path below a plain file counts as not found, so exists returns false here instead of
  // throwing.
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

}  // namespace
