// Packing with the install folder's 7-Zip: the stems and deletion of each
// type, the rename that must work for a true result, the retries of exit
// code 1, the time-out that ends the tool and removes its partial archive,
// the message of each exit code, and the real 7-Zip through the wrapper.
#include <signal.h>

#include <thread>

#include "logs/LogFiles.h"
#include "logs_fixture.h"
#include "win32/host.h"
#include "win32/systime.h"

namespace logs_test {
namespace {

// Packs folders below C:\logs with LogFiles::CompressFolderFiles and judges the result by the
// return value, the files left, the recorded command lines and the printed text. Pack captures
// standard output around the call and keeps it in log_, which the next call overwrites. Files and
// rules set up before a call steer the tool and the interpreter: a delay, a list of exit codes, a
// refused command. The tests follow the order of a pack: run the tool, retry or give up, rename
// the temporary archive, then delete the source if the type asks for it.
class CompressTest : public LogsTest {
 protected:
  bool Pack(const std::wstring& target, const std::wstring& source, int type, DWORD timeout = 5000) {
    testing::internal::CaptureStdout();
    const bool ok = LogFiles::CompressFolderFiles(target, source, timeout, type);
    log_ = testing::internal::GetCapturedStdout();
    return ok;
  }
  std::string log_;
};

TEST_F(CompressTest, EachTypeNamesItsArchiveAndDeletesOnlyWhereAsked) {
  // The temporary name is the target without a trailing "*", plus ".tmp.zip": "net_wwan_trace*"
  // gives "net_wwan_trace.tmp.zip", while "pack\*" gives "pack\.tmp.zip", so that archive ends up
  // inside the folder. Types 1 and 5 delete the source; 0 and 2 keep it.
  const struct {
    int type;
    const wchar_t* target;
    const char* temporary;  // as 7-Zip is told
    const char* archive;    // below C/logs
    bool deleted;
  } cases[] = {
      {0, L"C:\\logs\\pack", "C:\\logs\\pack.tmp.zip", "final.zip", false},
      {1, L"C:\\logs\\pack", "C:\\logs\\pack.tmp.zip", "final.zip", true},
      {5, L"C:\\logs\\pack", "C:\\logs\\pack.tmp.zip", "final.zip", true},
      {2, L"C:\\logs\\pack", "C:\\logs\\pack.tmp.zip", "final.zip", false},
      {2, L"C:\\logs\\net_wwan_trace*", "C:\\logs\\net_wwan_trace.tmp.zip", "final.zip", false},
      {2, L"C:\\logs\\pack\\*", "C:\\logs\\pack\\.tmp.zip", "pack/final.zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SCOPED_TRACE(win32::WideToUtf8(c.target));
    // An archive left by the previous case would make the rename fail, and an old log line would
    // break the exact comparison below.
    fs::remove_all(C("logs"));
    fs::remove(Root("7z.log"));
    Write(C("logs/pack/inner/a.txt"), "a");
    EXPECT_TRUE(Pack(c.target, L"final", c.type)) << log_;
    // The tool receives the target as given, wildcard included; only the archive name is derived
    // from it.
    EXPECT_EQ(Read(Root("7z.log")), "\"C:\\Palvenor\\\\7z.exe\" -tZip a \"" + std::string(c.temporary) + "\" \"" +
                                         win32::WideToUtf8(c.target) + "\" -mx1\n");
    EXPECT_TRUE(fs::exists(C("logs/" + std::string(c.archive))));
    EXPECT_EQ(fs::exists(C("logs/pack")), !c.deleted);
    EXPECT_NE(log_.find("Compress <final> OK"), std::string::npos);
    EXPECT_NE(log_.find("consume : "), std::string::npos);
  }
}

TEST_F(CompressTest, ARenameOntoAnExistingArchiveIsAFailureAndKeepsTheFolder) {
  Write(C("logs/pack/a.txt"), "a");
  Write(C("logs/final.zip"), "old");
  // The tool itself succeeds here and the rename fails. Type 1 would delete the folder, so the
  // deletion has to wait until the rename has worked.
  EXPECT_FALSE(Pack(L"C:\\logs\\pack", L"final", 1));
  EXPECT_TRUE(fs::exists(C("logs/pack/a.txt")));
  EXPECT_EQ(Read(C("logs/final.zip")), "old");
  EXPECT_TRUE(fs::exists(C("logs/pack.tmp.zip")));  // for a person to find
  EXPECT_TRUE(CommandsWith("rmdir").empty());
  EXPECT_NE(log_.find("rename of"), std::string::npos) << log_;
}

TEST_F(CompressTest, ARenameTheInterpreterRefusesIsAFailure) {
  Write(C("logs/pack/a.txt"), "a");
  // No file is in the way this time, so the failure must be noticed from the interpreter's
  // refusal.
  CmdRule("rename", 1);
  EXPECT_FALSE(Pack(L"C:\\logs\\pack", L"final", 1));
  EXPECT_TRUE(fs::exists(C("logs/pack/a.txt")));
}

TEST_F(CompressTest, ExitCodeOneIsRunFiveTimesInAll) {
  Write(C("logs/pack/a.txt"), "a");
  // The single code listed serves all five runs.
  SevenZipCodes("1\n");
  EXPECT_FALSE(Pack(L"C:\\logs\\pack", L"final", 1));
  EXPECT_EQ(Lines(Root("7z.log")).size(), 5u);
  std::size_t retries = 0;
  // Moving on by one character after a match finds the next message. Five runs are one first
  // attempt and four retries, hence 4 below.
  for (std::size_t at = 0; (at = log_.find("Retry compress file: C:\\logs\\pack", at)) != std::string::npos; ++at)
    ++retries;
  EXPECT_EQ(retries, 4u);
  EXPECT_TRUE(fs::exists(C("logs/pack/a.txt")));
  EXPECT_TRUE(Commands().empty());  // no rename, no deletion
}

TEST_F(CompressTest, ExitCodeOneThenZeroSucceeds) {
  Write(C("logs/pack/a.txt"), "a");
  // Two failures and then a success make three runs: the retries stop at the first zero, and the
  // rename follows as usual.
  SevenZipCodes("1\n1\n0\n");
  EXPECT_TRUE(Pack(L"C:\\logs\\pack", L"final", 1));
  EXPECT_EQ(Lines(Root("7z.log")).size(), 3u);
  EXPECT_TRUE(fs::exists(C("logs/final.zip")));
}

TEST_F(CompressTest, ATimeOutEndsTheToolAndRemovesItsPartialArchive) {
  Write(C("logs/pack/a.txt"), "a");
  // The tool would sleep for 30 seconds against a limit of 300 ms, so the time-out is certain to
  // come first.
  Write(Root("7z_sleep"), "30");
  EXPECT_FALSE(Pack(L"C:\\logs\\pack", L"final", 1, 300));
  EXPECT_NE(log_.find("Compress TIMEOUT file: C:\\logs\\pack"), std::string::npos);
  EXPECT_EQ(log_.find("consume"), std::string::npos);
  EXPECT_FALSE(fs::exists(C("logs/pack.tmp.zip")));
  EXPECT_TRUE(fs::exists(C("logs/pack/a.txt")));
  // Signal 0 sends nothing and only tests whether the process exists. An ended child that nobody
  // has waited for still counts as existing, so the tool must be reaped as well as killed.
  const int pid = std::stoi(Read(Root("7z_pid")));
  EXPECT_NE(::kill(pid, 0), 0);  // the tool is gone
}

TEST_F(CompressTest, EachExitCodeHasItsMessage) {
  // Unlike code 1, these codes end the pack after a single run. Code 3 stands for those without a
  // message of their own.
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"2", "<final> EXIT CODE 2: Fatal error"},
      {"7", "<final> EXIT CODE 7: Command line error"},
      {"8", "<final> EXIT CODE 8: Not enough memory for operation"},
      {"255", "<final> EXIT CODE 255: User stopped the process"},
      {"3", "<final> UNKNOWN: default error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Write(C("logs/pack/a.txt"), "a");
    fs::remove(Root("7z_runs"));
    // The log gains a line per run, so the count of one below needs a fresh file.
    fs::remove(Root("7z.log"));
    SevenZipCodes(c.code);
    EXPECT_FALSE(Pack(L"C:\\logs\\pack", L"final", 1));
    EXPECT_NE(log_.find(c.message), std::string::npos) << log_;
    EXPECT_NE(log_.find(std::string("Compress <final> dwExitCode: ") + c.code), std::string::npos);
    EXPECT_EQ(Lines(Root("7z.log")).size(), 1u);
    EXPECT_TRUE(fs::exists(C("logs/pack")));
  }
}

TEST_F(CompressTest, ConcurrentPacksOfOneStemTakeTurns) {
  Write(C("logs/pack/a.txt"), "a");
  Write(Root("7z_sleep"), "0.3");
  ULONGLONG begin = GetTickCount64();
  // Both packs share the temporary name pack.tmp.zip and would disturb each other if they
  // overlapped; side by side they could finish in about 300 ms. Type 0 keeps the folder for the
  // second pack. The calls bypass Pack because GoogleTest allows one capture of standard output at
  // a time.
  std::thread other([&] { LogFiles::CompressFolderFiles(L"C:\\logs\\pack", L"one", 5000, 0); });
  LogFiles::CompressFolderFiles(L"C:\\logs\\pack", L"two", 5000, 0);
  other.join();
  // Two runs of at least 0.3 s one after the other.
  EXPECT_GE(GetTickCount64() - begin, 600u);
}

#ifdef SEVEN_ZIP_WRAPPER
TEST_F(CompressTest, TheRealToolPacksAFolderWithItsTree) {
  if (::access("/usr/bin/7zz", X_OK) != 0) GTEST_SKIP() << "7zz is not installed";
  // copy_file fails by default if the destination exists, so the fixture's tool is removed first.
  fs::remove(C("Palvenor/7z.exe"));
  fs::copy_file(SEVEN_ZIP_WRAPPER, C("Palvenor/7z.exe"));
  Write(C("logs/pack/inner/a.txt"), "alpha");
  Write(C("logs/pack/b.txt"), "beta");
  EXPECT_TRUE(Pack(L"C:\\logs\\pack", L"final", 1, 30000)) << log_;
  EXPECT_FALSE(fs::exists(C("logs/pack")));
  ASSERT_TRUE(fs::exists(C("logs/final.zip")));
  const std::string listing = ListArchive(C("logs/final.zip"));
  // Entries keep the "pack/" prefix: the folder itself is stored, not just its contents.
  EXPECT_NE(listing.find("pack/inner/a.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("pack/b.txt"), std::string::npos) << listing;
}
#endif

}  // namespace
}  // namespace logs_test
