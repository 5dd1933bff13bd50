// The recording file: its names and time stamps, re-entry on the same day, a
// budget rollover, open and write failures, and the start-up clean-up by
// calendar days (also across a daylight-saving change).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AppLog.h"
#include "module_info/CErrorLogFile.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One program folder for the whole run, as the program log is the process's
// one log; each test starts with it empty but for the log.
fs::path ProgramFolder() {
  static const fs::path folder = [] {
    char pattern[] = "/tmp/record-file-test-XXXXXX";
    const fs::path made = ::mkdtemp(pattern);
    ::setenv(win32::host::kProgramDirVariable, made.c_str(), 1);
    CAppLog::GetInstance()->EnableFile();
    return made;
  }();
  static const struct Removal {
    ~Removal() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } removal;
  return folder;
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = ProgramFolder();
    for (const auto& e : fs::directory_iterator(program))
      if (e.path().filename() != "Orvessa.log") fs::remove_all(e.path());
    fs::create_directories(program / "Thermal");
    file.SetFileName(L"log.csv");
    file.SetHeader("H\n");
    file.RefillBudget();
  }
  fs::path Today(const std::string& suffix = "") {
    return program / "Thermal" / (CErrorLogFile::FormatTimestamp(1) + "_log" + suffix + ".csv");
  }
  std::string ProgramLog() { return ReadAll(program / "Orvessa.log"); }

  testing_support::ScopedHostRoot root;
  fs::path program;
  CErrorLogFile file;
};

TEST_F(RecordFileTest, TimeStamps) {
  const SYSTEMTIME t{2024, 1, 2, 2, 9, 5, 3, 7};
  EXPECT_EQ(CErrorLogFile::FormatTimestamp(0, t), "2024-01-02 09:05:03:007");
  EXPECT_EQ(CErrorLogFile::FormatTimestamp(1, t), "2024_01_02");
  EXPECT_EQ(CErrorLogFile::FormatTimestamp(2, t), "");
  EXPECT_EQ(CsvSearchPattern(L"C:\\Orvessa"), L"C:\\Orvessa\\*.csv");
}

TEST_F(RecordFileTest, ReEntryAppendsAndARolloverStartsANewFileInTheSameFolder) {
  ASSERT_TRUE(file.Open(L"Thermal"));
  EXPECT_TRUE(file.IsNew());
  file.WriteA("H\n");
  file.WriteA("row1\n");
  file.Close();
  ASSERT_TRUE(file.Open(L"Thermal"));
  EXPECT_FALSE(file.IsNew());  // the page writes no second header
  file.WriteA("row2\n");
  file.Flush();
  EXPECT_EQ(ReadAll(Today()), "H\nrow1\nrow2\n");

  fs::create_directories(Today("_1").parent_path());
  std::ofstream(Today("_1")) << "kept\n";  // a name in use is never replaced
  file.SetWriteBudget(4);
  file.RefillBudget();
  file.WriteA("abcd");  // uses the budget up
  file.WriteA("next\n");
  file.Stream() << 1.5;
  file.Flush();
  EXPECT_EQ(ReadAll(Today("_1")), "kept\n");
  EXPECT_EQ(ReadAll(Today("_2")), "H\nnext\n1.5");
  EXPECT_EQ(fs::path(win32::host::ToNative(std::wstring_view(file.CurrentPath().str()))), Today("_2"));
  EXPECT_EQ(ReadAll(Today()), "H\nrow1\nrow2\nabcd");
}

TEST_F(RecordFileTest, AnOpenFailureStopsTheRecordingNotTheProgram) {
  fs::remove_all(program / "Thermal");
  EXPECT_FALSE(file.Open(L"Thermal"));
  file.WriteA("dropped\n");
  file.Flush();
  EXPECT_FALSE(fs::exists(Today()));
  EXPECT_NE(ProgramLog().find("CErrorLogFile -- cannot open"), std::string::npos) << ProgramLog();
  fs::create_directories(program / "Thermal");
  EXPECT_TRUE(file.Open(L"Thermal"));  // the next entry tries again
}

TEST_F(RecordFileTest, AFailedWriteIsLoggedOnce) {
  // A child with a file-size limit that the program log stays under while
  // the recording passes it: the kernel refuses the rest.
  const rlim_t bound = static_cast<rlim_t>(ProgramLog().size() + 4096);
  const std::string row(1000, 'r');
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bound, bound};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    CErrorLogFile f;
    f.SetFileName(L"log.csv");
    f.RefillBudget();
    if (!f.Open(L"Thermal")) ::_exit(2);
    for (int i = 0; i < 10; ++i) {
      f.WriteA(row);
      f.Flush();
    }
    f.Close();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string log = ProgramLog();
  const std::size_t first = log.find("CErrorLogFile -- write failed");  // the child's lines are in the same log
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("CErrorLogFile -- write failed", first + 1), std::string::npos) << log;
}

void Touch(const fs::path& p, std::time_t when) {
  std::ofstream(p) << "x";
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

std::time_t LocalNoon(int y, int m, int d) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST_F(RecordFileTest, TheCleanUpCountsCalendarDays) {
  // Europe/Berlin moves to summer time on 31 March 2024, between the two
  // midnights: 1 April is seven calendar days after 25 March, one hour less.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const std::time_t now = LocalNoon(2024, 4, 1);
  Touch(program / "seven.csv", LocalNoon(2024, 3, 25) - 11 * 3600);  // 01:00, seven days before
  Touch(program / "six.csv", LocalNoon(2024, 3, 26));
  Touch(program / "Thermal" / "old.csv", LocalNoon(2024, 1, 1));
  Touch(program / "other.txt", LocalNoon(2024, 1, 1));
  fs::create_directories(program / "x.csv");
  const timespec longAgo[2] = {{LocalNoon(2024, 1, 1), 0}, {LocalNoon(2024, 1, 1), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (program / "x.csv").c_str(), longAgo, 0), 0);
  file.CleanOldFiles(now);
  EXPECT_FALSE(fs::exists(program / "seven.csv"));
  EXPECT_TRUE(fs::exists(program / "six.csv"));
  EXPECT_TRUE(fs::exists(program / "Thermal" / "old.csv"));
  EXPECT_TRUE(fs::exists(program / "other.txt"));
  EXPECT_TRUE(fs::is_directory(program / "x.csv"));
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  tzset();
}

}  // namespace
