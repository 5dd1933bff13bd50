// The event recorder: writes outside a logging run are dropped, a second
// opening keeps the run's file, the close banner ends the file even with a
// writer racing it, lines of many threads stay whole, and the time-zone
// offset comes from the process's zone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/EventRecorder.h"
#include "support/captured_output.h"
#include "support/host_root.h"

namespace {

using testing_support::ReadFile;

// getline drops the newline, and a final newline opens no further element: "a\nb\n" gives two
// lines and an empty file none. The line counts below rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Matches the time stamp at the front of a line: date, tab, time with milliseconds, tab. The tests
// cut it off before comparing, because its value differs from run to run.
const std::regex kPrefix(R"(^\d{4}-\d{1,2}-\d{1,2}\t\d\d:\d\d:\d\d\.\d{3}\t)");

class EventRecorder : public ::testing::Test {
 protected:
  // The folder must exist beforehand: InitHistoryEvent does not create a missing one but returns
  // -1.
  void SetUp() override { std::filesystem::create_directories(root_.path() / "C" / "Telephonylogs" / "run1"); }
  // The recorder is shared by the whole process, so a run left open here would make the next
  // test's InitHistoryEvent keep the old file.
  void TearDown() override { CloseHistoryEvent(); }
  std::filesystem::path File(const char* run) const {
    return root_.path() / "C" / "Telephonylogs" / run / "Event_Recorder.txt";
  }

  testing_support::ScopedHostRoot root_;
};

TEST_F(EventRecorder, WritesOutsideARunAreDroppedAndMakeNoFile) {
  EXPECT_EQ(WriteHistoryEvent("%s", "before\n"), -1);
  WriteHistoryLine("   before the run\n");
  EXPECT_FALSE(std::filesystem::exists(File("run1")));

  ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs\\run1"), 0);
  EXPECT_EQ(WriteHistoryEvent("value %d %ls\n", 7, L"wide"), 0);
  CloseHistoryEvent();
  EXPECT_EQ(WriteHistoryEvent("%s", "after\n"), -1);
  CloseHistoryEvent();  // a second close changes nothing

  const auto lines = Lines(ReadFile(File("run1")));
  ASSERT_EQ(lines.size(), 2u);
  // WriteHistoryEvent puts down the formatted text without a time prefix, while the banner that
  // CloseHistoryEvent adds has one.
  EXPECT_EQ(lines[0], "value 7 wide");
  EXPECT_TRUE(std::regex_search(lines[1], kPrefix));
  // Lines has removed the newline that kCloseHistoryBanner ends with, so it is put back for the
  // comparison.
  EXPECT_EQ(std::regex_replace(lines[1], kPrefix, "") + "\n", kCloseHistoryBanner);
}

TEST_F(EventRecorder, ASecondOpeningKeepsTheRunsFileAndAReopeningTruncates) {
  std::filesystem::create_directories(root_.path() / "C" / "Telephonylogs" / "run2");
  ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs\\run1"), 0);
  WriteHistoryLine("   first %d\n", 1);
  // Opening during a run returns 0 as well, so the result does not tell a caller which folder is
  // in use.
  ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs\\run2"), 0);
  WriteHistoryLine("   second %d\n", 2);
  EXPECT_FALSE(std::filesystem::exists(File("run2")));
  const auto lines = Lines(ReadFile(File("run1")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::regex_replace(lines[0], kPrefix, ""), "   first 1");
  EXPECT_EQ(std::regex_replace(lines[1], kPrefix, ""), "   second 2");

  CloseHistoryEvent();
  // Once closed, the same folder opens anew and its earlier lines and banner are gone. The
  // trailing backslash still leads to the same file.
  ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs\\run1\\"), 0);
  EXPECT_EQ(ReadFile(File("run1")), "");
}

TEST_F(EventRecorder, AnUnopenableOrOverlongPathLeavesTheRecorderClosed) {
  EXPECT_EQ(InitHistoryEvent(L"c:\\Telephonylogs\\missing"), -1);
  EXPECT_EQ(WriteHistoryEvent("x\n"), -1);

  // The folder exists, but its path plus the file name passes 259 characters.
  std::wstring longRoot = L"c:\\Telephonylogs\\";
  // The root is 17 characters and the file name with its backslash 19, so 259 - 17 - 19 + 1 = 224
  // letters give a full path of 260, one too many.
  longRoot += std::wstring(259 - longRoot.size() - std::wstring(L"\\Event_Recorder.txt").size() + 1, L'a');
  std::filesystem::create_directories(root_.path() / "C" / "Telephonylogs" /
                                      std::string(longRoot.size() - 17, 'a'));
  EXPECT_EQ(InitHistoryEvent(longRoot), -1);
  EXPECT_EQ(WriteHistoryEvent("x\n"), -1);
  // One character less fits.
  longRoot.pop_back();
  std::filesystem::create_directories(root_.path() / "C" / "Telephonylogs" /
                                      std::string(longRoot.size() - 17, 'a'));
  EXPECT_EQ(InitHistoryEvent(longRoot), 0);
  EXPECT_EQ(WriteHistoryEvent("x\n"), 0);
}

TEST_F(EventRecorder, LinesOfManyThreadsArriveWhole) {
  ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs\\run1"), 0);
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) WriteHistoryLine("   writer %d line %d\n", t, i);
    });
  for (auto& w : writers) w.join();
  CloseHistoryEvent();

  const auto lines = Lines(ReadFile(File("run1")));
  // 8 writers with 200 lines each, plus the close banner, make 1601.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines + 1));
  // One digit is enough for the writer because kThreads is below 10. Matching the whole line
  // catches text of two threads mixed into one.
  const std::regex whole(R"(^\d{4}-\d{1,2}-\d{1,2}\t\d\d:\d\d:\d\d\.\d{3}\t   writer (\d) line (\d+)$)");
  std::vector<int> next(kThreads, 0);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, whole)) << lines[i];
    const int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]++) << "lines of one writer keep their order";
  }
}

TEST_F(EventRecorder, AWriteRacingTheCloseLandsBeforeTheBannerOrIsDropped) {
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs\\run1"), 0);
    std::atomic<bool> go{false};
    std::thread writer([&] {
      // Spinning lets the first write start as close as possible to the close below.
      while (!go.load()) {
      }
      for (int i = 0; i < 200; ++i) WriteHistoryLine("   racing %d\n", i);
    });
    go = true;
    CloseHistoryEvent();
    writer.join();
    const auto lines = Lines(ReadFile(File("run1")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::regex_replace(lines.back(), kPrefix, "") + "\n", kCloseHistoryBanner) << "round " << round;
    // Once a write is dropped the later ones are too, so the file holds an unbroken start of the
    // sequence: three surviving lines must be 0, 1 and 2. Each round's opening truncates, so the
    // count begins at 0 again.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(std::regex_replace(lines[i], kPrefix, ""), "   racing " + std::to_string(i));
  }
}

TEST(EventRecorderTimeZone, TheOffsetIsTheZonesStandardOffsetInMinutes) {
  const char* saved = std::getenv("TZ");
  // Copied, because a later setenv may invalidate the text that getenv returned.
  const std::string savedTz = saved ? saved : "";
  struct Case {
    const char* tz;
    int minutes;
  };
  // The last zone keeps daylight saving all year: the offset stays standard.
  for (const Case c : {Case{"Asia/Shanghai", 480}, Case{"America/New_York", -300}, Case{"Asia/Kolkata", 330},
                       Case{"UTC", 0}, Case{"EST5EDT,0/0,J365/25", -300}}) {
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    // Offsets east of UTC are positive: Kolkata is 5 * 60 + 30 = 330. For the last zone, daylight
    // time would give -240.
    EXPECT_EQ(LocalTimeZoneMinutes(), c.minutes) << c.tz;
  }
  if (saved)
    ::setenv("TZ", savedTz.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
