// The eSIM page's daily log: folders per day and files per hour, CR LF line
// ends, the cut of long lines, a folder name taken by a file, the buffered
// mode, and lines of several threads arriving whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "module_info/CDailyLogWriter.h"

namespace {

namespace fs = std::filesystem;

// The clock the tests set by hand. It is atomic because the writer may ask for the time from
// several threads at once, as in the last test.
std::atomic<std::time_t> g_now{0};
std::time_t FixedNow() { return g_now.load(); }

// Takes the year and month as written and shifts them to the tm fields, which count from 1900 and
// from 0. With tm_isdst at -1, mktime works out daylight saving itself, so the expected folder and
// file names hold in any time zone.
std::time_t Local(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DailyLogWriterTest : public ::testing::Test {
 protected:
  // The writer uses folder names relative to the working directory, so each test moves into a
  // folder of its own, named by process id and test name to keep parallel runs apart. The old
  // directory is kept for TearDown.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dailylog_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    old = fs::current_path();
    fs::current_path(dir);
    CDailyLogWriter::SetTimeSource(FixedNow);
  }
  void TearDown() override {
    CDailyLogWriter::SetTimeSource(nullptr);
    // The working directory is left before it is removed.
    fs::current_path(old);
    fs::remove_all(dir);
  }
  fs::path dir, old;
};

TEST_F(DailyLogWriterTest, LinesGoToTheFolderOfTheDayAndTheFileOfTheHour) {
  g_now = Local(2026, 3, 7, 23, 59, 59);
  ESIM_DAILY_LOG("[Line %d]Receive Msg: %s \n", 1, "KT590");
  g_now = Local(2026, 3, 8, 0, 0, 0);
  // Used without the macro so that path and line number are known: the header shows just the file
  // name after the last backslash. One second after 23:59:59 the line belongs to a new folder and
  // to 00.txt.
  CDailyLogWriter w;
  w.BeginLine("C:\\src\\module_info\\Esim.cpp", 42);
  w.Printf("Prepare to close channel id, [ID:%d].\n", 0);

  const std::string first = Read(dir / "Log_2026-03-07" / "23.txt");
  EXPECT_EQ(first.rfind("daily_log_writer_test.cpp[", 0), 0u) << first;
  // The macro puts in its own source line, so the check starts behind that number. The text's own
  // line feed stays and CR LF is added after it, hence "\n\r\n".
  EXPECT_NE(first.find("][23:59:59] [Line 1]Receive Msg: KT590 \n\r\n"), std::string::npos) << first;
  EXPECT_EQ(Read(dir / "Log_2026-03-08" / "00.txt"), "Esim.cpp[42][00:00:00] Prepare to close channel id, [ID:0].\n\r\n");

  // A text longer than the line's room is cut at 5,110 characters.
  ESIM_DAILY_LOG("%s", std::string(6000, 'x').c_str());
  const std::string hour = Read(dir / "Log_2026-03-08" / "00.txt");
  const std::size_t last = hour.rfind("daily_log_writer_test.cpp[");
  ASSERT_NE(last, std::string::npos);
  // The limit covers the header and the text together; the CR LF comes on top and is not lost in
  // the cut.
  EXPECT_EQ(hour.size() - last, CDailyLogWriter::kMaxLineChars + 2);
  EXPECT_EQ(hour.substr(hour.size() - 3), "x\r\n");
}

TEST_F(DailyLogWriterTest, FolderNameTakenByAFileLosesTheLine) {
  g_now = Local(2026, 3, 7, 9, 0, 0);
  { std::ofstream(dir / "Log_2026-03-07") << "not a folder"; }
  // The failed open is reported on standard output, so it is captured to be read. The file that
  // occupies the folder's name must keep its content.
  testing::internal::CaptureStdout();
  ESIM_DAILY_LOG("lost");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("open file failed[Log_2026-03-07\\09.txt]\n"), std::string::npos) << out;
  EXPECT_EQ(Read(dir / "Log_2026-03-07"), "not a folder");
}

TEST_F(DailyLogWriterTest, BufferedLinesWaitForTheMinuteOrTheFlush) {
  g_now = Local(2026, 3, 7, 10, 0, 0);
  const fs::path file = dir / "Log_2026-03-07" / "10.txt";
  // The buffer is shared by the whole process, so leftovers of an earlier test would otherwise
  // land in this file.
  CDailyLogWriter::FlushBuffer();  // nothing pending from elsewhere
  CDailyLogWriter::Buffer("a\r\n", 3, true);  // a write-out now: the minute starts here
  EXPECT_EQ(Read(file), "a\r\n");
  CDailyLogWriter::Buffer("b\r\n", 3, false);
  EXPECT_EQ(Read(file), "a\r\n");
  // One second past the limit, the next line triggers the write, and the waiting "b" goes out
  // ahead of "c". The line "d" starts a new wait and needs the flush.
  g_now = g_now + CDailyLogWriter::kBufferSeconds + 1;
  CDailyLogWriter::Buffer("c\r\n", 3, false);
  EXPECT_EQ(Read(file), "a\r\nb\r\nc\r\n");
  CDailyLogWriter::Buffer("d\r\n", 3, false);
  CDailyLogWriter::FlushBuffer();
  EXPECT_EQ(Read(file), "a\r\nb\r\nc\r\nd\r\n");
}

TEST_F(DailyLogWriterTest, LinesOfSeveralThreadsArriveWhole) {
  g_now = Local(2026, 3, 7, 11, 0, 0);
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Each thread repeats a letter of its own, 'a' for thread 0 up to 'd' for thread 3, so a
      // line mixed from two threads shows up in its tail.
      for (int i = 0; i < 50; ++i) ESIM_DAILY_LOG("thread %d line %d %s", t, i, std::string(200, 'a' + t).c_str());
    });
  for (auto& th : threads) th.join();
  testing::internal::GetCapturedStdout();
  std::istringstream in(Read(dir / "Log_2026-03-07" / "11.txt"));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    ASSERT_EQ(line.back(), '\r');
    const std::size_t at = line.find("thread ");
    ASSERT_NE(at, std::string::npos) << line;
    const char c = static_cast<char>('a' + (line[at + 7] - '0'));
    // getline removes the line feed but leaves the carriage return, so the 200 letters start 201
    // characters before the end. The digit behind "thread " tells which letter to expect.
    EXPECT_EQ(line.substr(line.size() - 201, 200), std::string(200, c));
  }
  // Four threads with 50 lines each; a smaller count means lines were lost.
  EXPECT_EQ(count, 200);
}

}  // namespace
