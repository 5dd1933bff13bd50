// The network page's record file and the folder chain it is made in: no file
// before auto refresh is switched on, the block layout, one dated file per
// switch-on, and failures to open or to write.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/AppLog.h"
#include "app/CreateMultiLevelDirectory.h"
#include "network_page_support.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

using namespace network_test;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> RecordFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

class NetworkRecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program);
    ::setenv(win32::host::kProgramDirVariable, program.c_str(), 1);
    TakeQueued();
  }
  void TearDown() override { TakeQueued(); }
  static void Report() { Feed(14, Reply({"PCC:103,0,1300,100,2,1,3,2"})); }

  testing_support::ScopedHostRoot root;
  fs::path program = root.path() / "C" / "Orvessa Tools";
  fs::path records = program / "RAT_Data_Record";
};

// First in the file: nothing in this process has switched recording on yet.
TEST_F(NetworkRecordFile, NeverSwitchedOnMakesNothing) {
  Report();
  EXPECT_EQ(moduleInfoRAT::GetInstance()->AppendRecord(), -1);
  EXPECT_FALSE(fs::exists(records));
}

TEST_F(NetworkRecordFile, BlockLayoutAndFileName) {
  Feed(0, Reply({"+CESQ: 99,99,255,255,20,51,25,67,60"}));
  Feed(15, Reply({"+GTACT: 17,6,3"}));
  Feed(5, Reply({"+CSCON: 0,1"}));
  moduleInfoRAT::GetInstance()->OpenRecordFile();
  auto files = RecordFiles(records);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(RAT_DATA_Record_\d{4}-\d{2}-\d{2} \d{2}_\d{2}_\d{2}_\d{2,3}\.txt)")))
      << files[0];
  EXPECT_EQ(fs::file_size(files[0]), 0u);

  Report();
  Report();
  const std::string text = ReadAll(files[0]);
  const std::string dashes = std::string(94, '-') + "\n";
  const std::regex block("\r\n" + dashes +
                         R"(\|                           Rat_Data_Record:  \d{4}-\d{2}-\d{2} \d{2}_\d{2}_\d{2}_\d{2,3})"
                         "                        \\|\n" +
                         dashes + "\r\n");
  const auto begin = std::sregex_iterator(text.begin(), text.end(), block);
  ASSERT_EQ(std::distance(begin, std::sregex_iterator()), 2);
  const std::string body = text.substr(static_cast<std::size_t>(begin->position() + begin->length()));
  const std::string expected =
      "Signal Strength:   ss_sinr-(7.0 dBm)   \r\nRAT:NR-RAN/LTERegister bands:\r\n------PCC------\r\n"
      "Band ---------> B3\r\nFrequency ----> 1300\r\nBandWidth ----> 20 MHz(DL)+N/A(UL)\r\n"
      "MIMO ---------> 2*2 (DL) + 1*1 (UL)\r\nModulation ---> 64QAM(DL)+16QAM(UL)\r\n\r\n------SCC: NULL\r\n"
      "\r\nRRC States:Connected mode\r\n";
  EXPECT_EQ(body.substr(0, expected.size()), expected);
  // The header line between the dashes: 46 characters, the time text, 26.
  const std::size_t line = text.find('|');
  const std::size_t end = text.find('\n', line);
  const std::size_t timeLength = text.find(' ', line + 46 + 11) - (line + 46);
  EXPECT_EQ(end + 1 - line, 46 + timeLength + 26);
  EXPECT_EQ(text.find(dashes), 2u);

  // A second switch-on within a second is a new file; the first is kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  moduleInfoRAT::GetInstance()->OpenRecordFile();
  files = RecordFiles(records);
  ASSERT_EQ(files.size(), 2u);
  Report();
  EXPECT_EQ(ReadAll(files[0]), text);
  EXPECT_FALSE(ReadAll(files[1]).empty());
}

TEST_F(NetworkRecordFile, OpenFailureGivesMinusOne) {
  // A file where the folder should be: neither the folder nor the file can be made.
  std::ofstream(records.string()) << "in the way";
  moduleInfoRAT::GetInstance()->OpenRecordFile();
  EXPECT_EQ(moduleInfoRAT::GetInstance()->AppendRecord(), -1);
  EXPECT_TRUE(fs::is_regular_file(records));
}

TEST_F(NetworkRecordFile, FailedWriteIsLoggedAndGivesMinusOne) {
  CAppLog::GetInstance()->EnableFile();
  moduleInfoRAT::GetInstance()->OpenRecordFile();
  // The record file turns into a device that takes no bytes.
  const auto files = RecordFiles(records);
  ASSERT_EQ(files.size(), 1u);
  fs::remove(files[0]);
  fs::create_symlink("/dev/full", files[0]);
  EXPECT_EQ(moduleInfoRAT::GetInstance()->AppendRecord(), -1);
  const std::string log = ReadAll(win32::host::ToNative(CAppLog::GetInstance()->Path()));
  EXPECT_NE(log.find("moduleInfoRAT::AppendRecord -- writing the record file failed"), std::string::npos) << log;
  // The display goes on: a report still reaches its slot.
  Feed(14, Reply({"PCC:104,0,1300,100,2,1,3,2"}));
  EXPECT_NE(List(14).at(0).find(L"Band ---------> B4"), std::wstring::npos);
}

TEST_F(NetworkRecordFile, AProgramFolderPastTheOldBufferIsTakenWhole) {
  // Over 260 bytes from the drive on: the folder is not cut.
  fs::path deep = root.path() / "C";
  for (int i = 0; i < 6; ++i) deep /= std::string(50, static_cast<char>('a' + i));
  fs::create_directories(deep);
  ::setenv(win32::host::kProgramDirVariable, deep.c_str(), 1);
  moduleInfoRAT::GetInstance()->OpenRecordFile();
  EXPECT_EQ(RecordFiles(deep / "RAT_Data_Record").size(), 1u);
  EXPECT_GT(moduleInfoRAT::GetInstance()->RecordPath().GetLength(), 300);
}

TEST(CreateMultiLevelDirectory, MakesTheChainOnce) {
  testing_support::ScopedHostRoot root;
  EXPECT_EQ(CreateMultiLevelDirectory("C:\\a\\b\\"), 1);
  EXPECT_TRUE(fs::is_directory(root.path() / "C" / "a" / "b"));
  EXPECT_EQ(CreateMultiLevelDirectory("C:\\a\\b"), 1);
  EXPECT_EQ(CreateMultiLevelDirectory("C:\\a\\%s%n\\c"), 1);  // plain text, not a format
  EXPECT_TRUE(fs::is_directory(root.path() / "C" / "a" / "%s%n" / "c"));
  std::ofstream((root.path() / "C" / "file").string()) << "x";
  EXPECT_EQ(CreateMultiLevelDirectory("C:\\file\\d\\e"), 0);
  EXPECT_EQ(CreateMultiLevelDirectory(""), 0);
}

}  // namespace
