// The service's command lines against the built command interpreter and the
// install folder's 7-Zip wrapper over the real 7zz: packs of a folder and of
// a wildcard, a rename onto an existing archive, the copy of the trace files
// and the log-gather log's headings.
#include "logs/LogFiles.h"
#include "logs/LogGather.h"
#include "logs/StoreFolders.h"
#include "logs_fixture.h"

namespace logs_test {
namespace {

#ifdef SEVEN_ZIP_WRAPPER

// Runs each test with the wrapper copied in as 7z.exe under the fixture's Palvenor folder, so that
// the packs are made by the real 7zz and can be listed afterwards.
class RealInterpreterTest : public LogsTest {
 protected:
  bool ScriptedInterpreter() const override { return false; }
  void SetUp() override {
    LogsTest::SetUp();
    if (!fs::exists(C("Windows/System32/cmd")) || ::access("/usr/bin/7zz", X_OK) != 0)
      GTEST_SKIP() << "the built interpreter or 7zz is missing";
    // copy_file without an overwrite option fails on an existing target, so an earlier 7z.exe has
    // to go first. Removing a file that is not there is no error.
    fs::remove(C("Palvenor/7z.exe"));
    fs::copy_file(SEVEN_ZIP_WRAPPER, C("Palvenor/7z.exe"));
    ::chmod(C("Palvenor/7z.exe").c_str(), 0755);
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    log_ = testing::internal::GetCapturedStdout();
    LogsTest::TearDown();
  }
  std::string log_;
};

TEST_F(RealInterpreterTest, AFolderIsPackedRenamedAndDeleted) {
  Write(C("root/pkg/inner/a.txt"), "alpha");
  Write(C("root/pkg/b.txt"), "beta");
  // The pack is written as pkg.tmp.zip beside the folder and then renamed to the given name. With
  // 1 as the last argument the folder is deleted once the rename has worked.
  EXPECT_TRUE(LogFiles::CompressFolderFiles(L"C:\\root\\pkg", L"DETECTED_X", 60000, 1));
  EXPECT_FALSE(fs::exists(C("root/pkg")));
  EXPECT_FALSE(fs::exists(C("root/pkg.tmp.zip")));
  const std::string listing = ListArchive(C("root/DETECTED_X.zip"));
  EXPECT_NE(listing.find("pkg/inner/a.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("pkg/b.txt"), std::string::npos) << listing;
}

TEST_F(RealInterpreterTest, AnArchiveNameWithBlanksIsRenamedWhole) {
  Write(C("root/pkg/a.txt"), "alpha");
  // The name has to reach the rename as one argument. Split at its blanks it would not give this
  // file, and pkg.tmp.zip would stay behind.
  EXPECT_TRUE(LogFiles::CompressFolderFiles(L"C:\\root\\pkg", L"Arven WWAN all", 60000, 0));
  EXPECT_TRUE(fs::exists(C("root/Arven WWAN all.zip")));
  EXPECT_FALSE(fs::exists(C("root/pkg.tmp.zip")));
}

TEST_F(RealInterpreterTest, AWildcardPacksItsFilesInAnyCaseAndKeepsThem) {
  // The two names differ in letter case while the pattern below is lower case, so both are found
  // only if the wildcard match ignores case.
  Write(C("root/net_wwan_trace_1.etl"), "one");
  Write(C("root/NET_WWAN_TRACE_2.etl"), "two");
  Write(C("root/other.etl"), "other");
  // The second run proves that the first left the source files in place. The archive is removed
  // before each run because a rename does not replace an existing one.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    fs::remove(C("root/net-wwan-trace-all.zip"));
    EXPECT_TRUE(LogFiles::CompressFolderFiles(L"C:\\root\\net_wwan_trace*", L"net-wwan-trace-all", 60000, 2));
    const std::string listing = ListArchive(C("root/net-wwan-trace-all.zip"));
    EXPECT_NE(listing.find("net_wwan_trace_1.etl"), std::string::npos) << listing;
    EXPECT_NE(listing.find("NET_WWAN_TRACE_2.etl"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("other.etl"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(".tmp.zip"), std::string::npos) << listing;
    EXPECT_TRUE(fs::exists(C("root/net_wwan_trace_1.etl")));
  }
}

TEST_F(RealInterpreterTest, ARenameOntoAnExistingArchiveKeepsTheFolder) {
  Write(C("root/pkg/a.txt"), "alpha");
  Write(C("root/final.zip"), "old");
  // The last argument asks for the folder's deletion, but the rename fails first. The folder, the
  // old archive and the finished temporary pack must all survive, so no data is lost.
  EXPECT_FALSE(LogFiles::CompressFolderFiles(L"C:\\root\\pkg", L"final", 60000, 1));
  EXPECT_TRUE(fs::exists(C("root/pkg/a.txt")));
  EXPECT_EQ(Read(C("root/final.zip")), "old");
  EXPECT_TRUE(fs::exists(C("root/pkg.tmp.zip")));
}

TEST_F(RealInterpreterTest, TheTraceFilesAreCopiedByTheirStems) {
  SetLogRoot(L"C:\\root");
  Write(C("root/ACPI.etl"), "acpi");
  Write(C("root/ihvril_1.etl"), "ril");
  Write(C("root/notes.txt"), "not a trace");
  fs::create_directories(C("root/pkg"));
  CopyLogFiles(L"C:\\root\\pkg");
  EXPECT_EQ(Read(C("root/pkg/ACPI.etl")), "acpi");
  EXPECT_EQ(Read(C("root/pkg/ihvril_1.etl")), "ril");
  EXPECT_FALSE(fs::exists(C("root/pkg/notes.txt")));
}

TEST_F(RealInterpreterTest, TheLogGatherLogHasItsHeadingsAndCopies) {
  SetLogRoot(L"C:\\root");
  fs::create_directories(C("root"));
  Write(C("Windows/inf/setupapi.dev.log"), "[Device Install]\r\n");
  Write(C("Windows/System32/LogFiles/WMI/Wifi.etl"), "wmi");
  // With automatic compression off, the package stays a plain folder whose files can be read
  // directly below.
  g_settings.AutoCompress = 0;
  RunMBBLogGatherPackageScript(true);
  const auto lines = Lines(C("root/MBBLogGatherPackage/MBBLogGather_Log.txt"));
  // The checks below index the first three lines and take the last, so a shorter log has to end
  // the test here.
  ASSERT_GE(lines.size(), 4u);
  // rfind with position 0 matches at the start of the line only, which makes this a prefix test.
  // The expected texts further down include the blank and the carriage return that end the lines.
  EXPECT_EQ(lines[0].rfind("############ ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" MBB logs are gathering......############ \r"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], ". \r");
  EXPECT_EQ(lines[2], "#### Step1: Check windows information #### \r");
  EXPECT_NE(lines.back().find("MBB logs gathered done! ############ "), std::string::npos);
  EXPECT_EQ(Read(C("root/MBBLogGatherPackage/setupapi.dev.log")), "[Device Install]\r\n");
  EXPECT_EQ(Read(C("root/MBBLogGatherPackage/WMI/Wifi.etl")), "wmi");
}

#endif

}  // namespace
}  // namespace logs_test
