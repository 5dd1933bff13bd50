// The assistant's log: the level filter and its selection by name, message
// lengths, the hex dump's lines, the size limit, rotation on the 6th write
// and at open, and a failed rotation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/lpa_log.h"
#include "support/scratch_folder.h"

namespace {

// Lines come back without their newline. A file that can't be opened gives an empty vector, so
// callers check the count before they index.
std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text of a line after "time | level | ".
std::string TextOf(const std::string& line) {
  // The inner find gives the first separator and +3 steps over its three characters, so the outer
  // find gives the second. From "T | INF | shown" the result is "shown". A line with fewer than
  // two separators gives an empty text.
  const std::size_t at = line.find(" | ", line.find(" | ") + 3);
  return at == std::string::npos ? std::string() : line.substr(at + 3);
}

// Gives each test an open, empty log in a scratch folder of its own, at level INF with the size
// limit switched off. Tests that need another level or the limit set it themselves.
class LpaLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lpaLogInstall();
    // The callbacks are fetched after the install, and the settings are made before the open,
    // since a log over the limit is rotated while it opens.
    log = lpaLogOperations();
    log->setLimitation(0);
    log->setLevel(LPA_LOG_INF);
    ASSERT_TRUE(log->setMaxSize(1048576));
    path = scratch.path() / "lpa.log";
    backup = scratch.path() / "lpa.backup.log";
    log->open(path.c_str(), backup.c_str());
    ASSERT_TRUE(log->isOpen());
  }
  // The log is closed here because the scratch folder goes with the fixture, after TearDown.
  void TearDown() override { log->close(); }

  testing_support::ScratchFolder scratch;
  const LpaLogCallbacks* log = nullptr;
  std::filesystem::path path, backup;
};

TEST_F(LpaLogTest, LevelsFilterAndAreSelectedByName) {
  // SetUp left the level at INF, so the DEB message must be dropped and the INF one written.
  lpaLogMessage(LPA_LOG_DEB, "hidden");
  lpaLogMessage(LPA_LOG_INF, "shown");
  const struct {
    const char* name;
    bool accepted;
    int level;
  } cases[] = {{"debug", true, LPA_LOG_DEB}, {"info", true, LPA_LOG_INF}, {"WARNING", true, LPA_LOG_WAR},
               {"sys", false, LPA_LOG_WAR}, {"nothing", false, LPA_LOG_WAR}, {"VER", true, LPA_LOG_VER}};
  // The order of the cases matters: a refused name must leave the level as it was, so "sys" and
  // "nothing" still expect the WAR that "WARNING" set before them.
  for (const auto& c : cases) {
    EXPECT_EQ(lpaLogSelectLevel(c.name), c.accepted) << c.name;
    EXPECT_EQ(log->getLevel(), c.level) << c.name;
  }
  // The last case left the level at VER, which lets this message through.
  lpaLogMessage(LPA_LOG_VER, "verbose now");
  log->flush();
  const std::vector<std::string> lines = ReadLines(path);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_EQ(all.find("hidden"), std::string::npos);
  EXPECT_NE(all.find("| INF | shown"), std::string::npos);
  EXPECT_NE(all.find("| VER | verbose now"), std::string::npos);
  // The refusal is logged with the name in capitals, 'SYS' for the "sys" passed in, and it is
  // written although the level is WAR at that moment.
  EXPECT_NE(all.find("Unable to select 'SYS' log level"), std::string::npos);
}

TEST_F(LpaLogTest, MessagesUpTo8191CharactersAndTheEmptyOne) {
  const struct {
    std::size_t length;
    std::size_t written;
  } cases[] = {{1023, 1023}, {5000, 5000}, {10000, 8191}};
  // The 10000 characters must be cut to 8191, while 1023 and 5000 pass whole. Each message still
  // makes one line.
  for (const auto& c : cases) lpaLogMessage(LPA_LOG_INF, "%s", std::string(c.length, 'x').c_str());
  // A format whose result is empty is logged as the fixed text checked below, not as an empty
  // line.
  lpaLogMessage(LPA_LOG_INF, "%s", "");
  const std::vector<std::string> lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(TextOf(lines[i]).size(), cases[i].written) << cases[i].length;
  EXPECT_EQ(TextOf(lines[3]), "---Unable to format message --- ");
}

TEST_F(LpaLogTest, HexDumpsComeInPiecesOf256Bytes) {
  log->setLevel(LPA_LOG_DEB);
  std::vector<std::uint8_t> bytes(600);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  // 600 bytes make 256 + 256 + 88, three lines after the title. The second dump has a null title
  // and so no title line, and its 257 bytes make 256 + 1. Together that is 4 + 2 = 6 lines.
  lpaLogHexDumpDebug("six hundred", ">>", bytes.data(), 600);
  lpaLogHexDumpDebug(nullptr, "<<", bytes.data(), 257);
  const std::vector<std::string> lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(TextOf(lines[0]), "six hundred");
  EXPECT_EQ(TextOf(lines[1]).substr(0, 20), ">> [0-255] :  00 01 ");
  EXPECT_EQ(TextOf(lines[2]).substr(0, 15), ">> [256-511] : ");
  EXPECT_EQ(TextOf(lines[3]).substr(0, 15), ">> [512-599] : ");
  // Each byte takes three characters, two digits and a space, so the last 88 bytes add 264 to the
  // prefix.
  EXPECT_EQ(TextOf(lines[3]).size(), std::string(">> [512-599] : ").size() + 88 * 3);
  EXPECT_EQ(TextOf(lines[4]).substr(0, 12), "<< [0-255] :");
  // A piece of one byte shows a single index instead of a range. Byte 256 reads 00 because the
  // fill wraps at 256.
  EXPECT_EQ(TextOf(lines[5]), "<< [256] : 00 ");
}

TEST_F(LpaLogTest, RotatesOnTheSixthWriteAfterTheLimitAndAtOpen) {
  // 65536 is refused and 65537 taken, so this is the smallest limit a test can use to reach a
  // rotation quickly.
  EXPECT_FALSE(log->setMaxSize(65536));
  EXPECT_TRUE(log->setMaxSize(65537));
  EXPECT_EQ(log->getMaxSize(), 65537);
  log->setLimitation(1);
  const std::string big(20000, 'y');
  int writes = 0;
  // Four lines of 20000 characters are enough to pass 65537. The bound of 12 stops the loop if the
  // file doesn't grow.
  while (std::filesystem::file_size(path) <= 65537) {
    lpaLogMessage(LPA_LOG_INF, "%s", big.c_str());
    ++writes;
    ASSERT_LT(writes, 12);
  }
  // Over the limit now: no rotation until the size check's 6th call.
  EXPECT_FALSE(std::filesystem::exists(backup));
  while (!std::filesystem::exists(backup)) {
    lpaLogMessage(LPA_LOG_INF, "small");
    ++writes;
    ASSERT_LE(writes, 12);
  }
  // The size check runs on each 6th write, so the write that rotated must be a multiple of 6,
  // whatever number of big lines came first.
  EXPECT_EQ(writes % 6, 0);
  EXPECT_GT(std::filesystem::file_size(backup), 65537u);
  // The big lines moved to the backup, so the new log has room for a small line at most.
  EXPECT_LT(std::filesystem::file_size(path), 100u);

  // At open, a log over the limit is rotated first.
  log->close();
  // The 70000 bytes are added from outside while the log is closed, so only the open can notice
  // that the file is over the limit.
  std::ofstream(path, std::ios::app) << std::string(70000, 'z');
  log->open(path.c_str(), backup.c_str());
  EXPECT_GE(std::filesystem::file_size(backup), 70000u);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  log->setMaxSize(1048576);
}

TEST_F(LpaLogTest, AFailedRenameRestartsTheLogEmpty) {
  log->setMaxSize(65537);
  log->setLimitation(1);
  // A folder with something in it stands at the backup's path, and a file can't be renamed over
  // it.
  std::filesystem::create_directories(backup / "in the way");
  testing::internal::CaptureStderr();
  // Past the limit, the size check of some 6th write rotates: the rename fails.
  std::uintmax_t size = 0;
  // The size is taken before each write, so the loop ends once a write leaves the file smaller
  // than it was, which means the log was restarted. Twelve writes cover two rounds of the size
  // check.
  for (int i = 0; i < 12 && std::filesystem::file_size(path) >= size; ++i) {
    size = std::filesystem::file_size(path);
    lpaLogMessage(LPA_LOG_INF, "%s", std::string(20000, 'q').c_str());
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to rename log file (errno="), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(backup));
  // The log must still be open after the failed rename, and this message becomes its only line.
  lpaLogMessage(LPA_LOG_INF, "after");
  EXPECT_EQ(ReadLines(path).size(), 1u);
  log->setMaxSize(1048576);
}

}  // namespace
