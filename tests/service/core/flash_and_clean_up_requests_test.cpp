// The flash thread's requests: the store-folder clean-up, the flash
// description with its scatter file and scatter.ini, the loader of the
// outside flash library.
#include "logs/HostLogging.h"
#include "logs/StoreFolders.h"
#include "service/ConfigFile.h"
#include "service/FlashRequests.h"
#include "service/LogFolderCleanUp.h"
#include "service/logs/log_capture.h"
#include "service/logs/logs_fixture.h"

namespace logs_test {
namespace {

// Runs the requests synchronously on the test's thread. The settings and trace flags are
// process-wide, so they are set to a known state before each test and the logging flag and debug
// level again after it. The log capture is opened once for the suite, and Begin marks where each
// test's part starts.
class FlashRequestsTest : public LogsTest {
 protected:
  static void SetUpTestSuite() { LogCapture::Open(); }
  void SetUp() override {
    LogsTest::SetUp();
    g_debugLevel = 3;
    fs::create_directories(C("Palvenor/Utilities"));
    g_settings.isServiceLogging = 0;
    g_bTraceStopping = false;
    log_.Begin();
  }
  void TearDown() override {
    if (HasFailure()) std::printf("service log:\n%s\n", log_.Since().c_str());
    g_settings.isServiceLogging = 0;
    LogsTest::TearDown();
    g_debugLevel = 3;
  }
  void Folders(const std::string& base, std::initializer_list<const char*> names) {
    for (const char* n : names) fs::create_directories(C(base + "/" + n));
  }
  // symlink_status looks at the entry itself, so a link counts as present even when its target is
  // gone. The error code keeps a missing path from throwing.
  bool There(const std::string& rel) const {
    std::error_code ec;
    return fs::symlink_status(C(rel), ec).type() != fs::file_type::not_found;
  }
  // Puts a clean-up request into the settings and serves it at once, so the folders and the config
  // can be checked as soon as this returns.
  void Request(const std::wstring& storePath) {
    g_settings.SetText(&SettingsTexts::StorePath, storePath);
    g_settings.CleanFolder = 1;
    ServeFlashRequest();
  }

  LogCapture log_;
};

// While logging, the clean-up works on the folder that holds the current store folder and does not
// use StorePath, which is why the request passes a meaningless one and the config value must
// survive. Entries whose names lack the full store-folder form stay, among them one that is a
// single digit short.
TEST_F(FlashRequestsTest, CleanUpWhileLoggingKeepsTheFolderInUse) {
  Folders("Telephonylogs/trace_folder",
          {"2024-05-01_08_00_00", "2024-05-02_08_00_00", "2024-05-03_08_00_00", "logs", "20abc", "2024-05-01_08_00_0"});
  Write(C("Telephonylogs/trace_folder/2024.txt"), "x");
  ASSERT_TRUE(CreateTraceStoreFolder(L"c:\\Telephonylogs\\trace_folder\\"));
  const std::string current = win32::WideToUtf8(GetStoreFolderName());
  WriteConfigValue(L"Modembroadbandlog", L"StorePath", L"unchanged");
  g_settings.isServiceLogging = 1;
  Request(L"ignored");
  const std::string base = "Telephonylogs/trace_folder/";
  EXPECT_TRUE(There(base + current));
  for (const char* gone : {"2024-05-01_08_00_00", "2024-05-02_08_00_00", "2024-05-03_08_00_00"})
    EXPECT_FALSE(There(base + gone)) << gone;
  for (const char* stays : {"logs", "20abc", "2024-05-01_08_00_0", "2024.txt"}) EXPECT_TRUE(There(base + stays)) << stays;
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"StorePath"), "unchanged");
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"CleanFolder"), "0");
}

// With logging off, the folder to empty comes from StorePath: the part up to and including
// trace_folder is kept, the rest is cut, and the shortened path is written back to the config.
// Store folders go with their contents.
TEST_F(FlashRequestsTest, CleanUpWhileOffEmptiesTheTraceFolderOfStorePath) {
  Folders("logs/trace_folder", {"2024-05-01_08_00_00/inner", "2023-01-01_00_00_00"});
  Folders("outside", {"keep"});
  fs::create_directory_symlink(C("outside"), C("logs/trace_folder/2022-01-01_00_00_00"));
  Request(L"C:\\logs\\trace_folder\\2024-05-01_08_00_00");
  EXPECT_FALSE(There("logs/trace_folder/2024-05-01_08_00_00"));
  EXPECT_FALSE(There("logs/trace_folder/2023-01-01_00_00_00"));
  // The link goes as a link; what it pointed at stays.
  EXPECT_FALSE(There("logs/trace_folder/2022-01-01_00_00_00"));
  EXPECT_TRUE(There("outside/keep"));
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"StorePath"), "C:\\logs\\trace_folder\\");
}

// The first path would lead to a real trace folder but contains a ".." step; the second ends in a
// proper store-folder name but has no trace_folder in it. Neither may delete anything, yet
// CleanFolder still returns to 0, so the request counts as served.
TEST_F(FlashRequestsTest, CleanUpRemovesNothingForAnUnsafeOrUnmatchedStorePath) {
  Folders("logs/trace_folder", {"2024-05-01_08_00_00"});
  Folders("Telephonylogs", {"2024-05-01_08_00_00"});
  for (const wchar_t* store : {L"C:\\logs\\x\\..\\trace_folder\\2024-05-01_08_00_00",
                               L"c:\\Telephonylogs\\2024-05-01_08_00_00"}) {
    Request(store);
    EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"CleanFolder"), "0");
  }
  EXPECT_TRUE(There("logs/trace_folder/2024-05-01_08_00_00"));
  EXPECT_TRUE(There("Telephonylogs/2024-05-01_08_00_00"));
  EXPECT_TRUE(log_.Has("StorePath not cleaned"));
}

// The form is 19 characters with fixed separators. The refused names are one digit short, one
// digit long, joined by a hyphen instead of an underscore, and spelled with letters in the year.
TEST(StoreFolderName, Form) {
  EXPECT_TRUE(IsStoreFolderName(L"2024-05-01_08_00_00"));
  for (const wchar_t* name : {L"2024-05-01_08_00_0", L"2024-05-01_08_00_000", L"2024-05-01-08_00_00", L"20ab-05-01_08_00_00"})
    EXPECT_FALSE(IsStoreFolderName(name)) << name;
}

TEST(ScatterPath, LeadingStepsClimbFromTheDescriptionsFolder) {
  struct Case {
    const char* text;
    const char* path;
  };
  // The base is C:\pkg\fw. One step up gives C:\pkg and two give C:\, so a third has nowhere to go
  // and yields an empty path. A ".." after a name is refused even though it would stay inside the
  // folder. Slashes within the remaining text are kept as written.
  const Case cases[] = {{"../scatter.xml", "C:\\pkg\\scatter.xml"},
                        {"scatter.xml", "C:\\pkg\\fw\\scatter.xml"},
                        {"../../s.xml", "C:\\s.xml"},
                        {"data/s.xml", "C:\\pkg\\fw\\data/s.xml"},
                        {"a/../b.xml", ""},
                        {"../../../s.xml", ""}};
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ResolveScatterPath("C:\\pkg\\fw\\flash.xml", c.text, &why), c.path) << c.text;
  }
}

// Name and file carry over between entries, and is_download "true" writes a line with the values
// held at that moment. md1 has no file and takes a.bin from the entry before. "other" puts
// is_download first, so md1 with a.bin is written again. "True" and " true" do not match and write
// nothing, nor does the junk entry. The last two are skipped: one name contains "=", one file name
// a line break, and either would corrupt the ini lines.
constexpr const char* kScatter = R"(<?xml version="1.0"?>
<scatter_file>
  <general>x</general>
  <storage_type>
    <junk><partition_name>NOT</partition_name><is_download>true</is_download></junk>
    <partition_index><partition_name>preloader</partition_name><file_name>pl.bin</file_name><is_download>true</is_download></partition_index>
    <partition_index><partition_name>nvram</partition_name><file_name>nv.bin</file_name><is_download>True</is_download></partition_index>
    <partition_index><partition_name>a</partition_name><file_name>a.bin</file_name><is_download> true</is_download></partition_index>
    <partition_index><partition_name>md1</partition_name><is_download>true</is_download></partition_index>
    <other><is_download>true</is_download><partition_name>late</partition_name><file_name>late.bin</file_name></other>
    <partition_index><partition_name>x=y</partition_name><file_name>b.bin</file_name><is_download>true</is_download></partition_index>
    <partition_index><partition_name>lk</partition_name><file_name>a&#13;&#10;evil=1</file_name><is_download>true</is_download></partition_index>
  </storage_type>
</scatter_file>)";

TEST_F(FlashRequestsTest, DescriptionToScatterIni) {
  Write(C("pkg/fw/flash.xml"),
        "<flash><scatter>../scatter.xml</scatter><build_time>t</build_time></flash>");
  Write(C("pkg/scatter.xml"), kScatter);
  g_settings.SetText(&SettingsTexts::ModemImagePath, std::string("C:\\pkg\\fw\\flash.xml"));
  g_settings.FwImageLoaded = 1;
  g_settings.StartFlash = 1;
  ServeFlashRequest();
  // FwImageLoaded serves as both request and answer: 1 asks for parsing, 3 reports success and 4 a
  // failure.
  EXPECT_EQ(ConfigValue(L"Modemflash", L"FwImageLoaded"), "3");
  EXPECT_EQ(ConfigValue(L"Modemflash", L"StartFlash"), "0");
  // The image paths start from the folder of the scatter file, C:\pkg, not from that of the
  // description, C:\pkg\fw.
  EXPECT_EQ(Read(C("Palvenor/Utilities/scatter.ini")),
            "preloader=C:\\pkg\\pl.bin\r\nmd1=C:\\pkg\\a.bin\r\nmd1=C:\\pkg\\a.bin\r\n");
  EXPECT_EQ(log_.Count("partition skipped"), 2);
}

TEST_F(FlashRequestsTest, DescriptionsThatAreAnswered4) {
  Write(C("pkg/scatter.xml"), kScatter);
  struct Case {
    const char* description;
    const char* path;
  };
  // The first four fail through the description: a climb past the drive root, an empty scatter
  // element, none at all, and a file that does not exist. The last two keep a good description and
  // change the path only, to an empty one and to one with a double quote.
  const Case cases[] = {{"<f><scatter>../../../scatter.xml</scatter></f>", "C:\\pkg\\fw\\flash.xml"},
                        {"<f><scatter></scatter></f>", "C:\\pkg\\fw\\flash.xml"},
                        {"<f><other/></f>", "C:\\pkg\\fw\\flash.xml"},
                        {"<f><scatter>missing.xml</scatter></f>", "C:\\pkg\\fw\\flash.xml"},
                        {"<f><scatter>../scatter.xml</scatter></f>", ""},
                        {"<f><scatter>../scatter.xml</scatter></f>", "C:\\pkg\\fw\\\"flash.xml"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    Write(C("pkg/fw/flash.xml"), c.description);
    g_settings.SetText(&SettingsTexts::ModemImagePath, std::string(c.path));
    EXPECT_EQ(ParserFlashXml(), 4);
    EXPECT_EQ(ConfigValue(L"Modemflash", L"FwImageLoaded"), "4");
  }
  // A refused description leaves no partial scatter.ini behind.
  EXPECT_FALSE(fs::exists(C("Palvenor/Utilities/scatter.ini")));
  // A scatter.ini that cannot be made is a failure too.
  fs::create_directories(C("Palvenor/Utilities/scatter.ini"));
  Write(C("pkg/fw/flash.xml"), "<f><scatter>../scatter.xml</scatter></f>");
  g_settings.SetText(&SettingsTexts::ModemImagePath, std::string("C:\\pkg\\fw\\flash.xml"));
  EXPECT_EQ(ParserFlashXml(), 4);
}

TEST_F(FlashRequestsTest, NoFlashLibraryIsNotLoaded) {
  flash_dll dll;
  // The code has its top bit set, so as an int it is negative and distinct from the 0 and 1 that a
  // found library returns.
  EXPECT_EQ(dll.LoadFlashDll(), static_cast<int>(0x80070005u));
  EXPECT_FALSE(dll.loaded());
  EXPECT_EQ(dll.entryCount(), 0);
  ReportFlashResult(5);
  EXPECT_EQ(ConfigValue(L"Modemflash", L"FlashResult"), "5");
  EXPECT_EQ(ConfigValue(L"Modemflash", L"StartFlash"), "0");
}

TEST_F(FlashRequestsTest, StandInFlashLibrariesLoadAndGiveTheirVersion) {
  const fs::path dll = C("Palvenor/Utilities/flash.dll");
  const std::wstring failed = L"Failed to read flash.dll's version!";
  // The failure text has to be checked before the first successful read, because from then on the
  // version read last is returned instead.
  EXPECT_EQ(GetFlashDllVersion(), failed);
  fs::copy_file(FLASH_STUB_PARTIAL_PATH, dll);
  {
    flash_dll partial;
    // A library that lacks an entry still counts as loaded: the result is 1 instead of 0, nine of
    // ten entries are found and the missing one is null. Callers must therefore check an entry
    // before using it.
    EXPECT_EQ(partial.LoadFlashDll(), 1);
    EXPECT_TRUE(partial.loaded());
    EXPECT_EQ(partial.entryCount(), 9);
    EXPECT_EQ(partial.flashtool_get_last_error_msg, nullptr);
  }
  EXPECT_EQ(GetFlashDllVersion(), failed);  // no version block
  fs::remove(dll);
  fs::copy_file(FLASH_STUB_FULL_PATH, dll);
  // A flash.dll that a search would find first is not the one read.
  fs::create_directories(C("Windows/System32"));
  // This copy has no version block, so reading it by mistake would give the failure text and not
  // 2.3.4.5.
  fs::copy_file(FLASH_STUB_PARTIAL_PATH, C("Windows/System32/flash.dll"));
  EXPECT_EQ(GetFlashDllVersion(), L"2.3.4.5");
  fs::remove(dll);
  EXPECT_EQ(GetFlashDllVersion(), L"2.3.4.5");  // the last version read stays
  fs::copy_file(FLASH_STUB_FULL_PATH, dll);
  flash_dll full;
  EXPECT_EQ(full.LoadFlashDll(), 0);
  EXPECT_EQ(full.entryCount(), 10);
  // Unloading resets the entry count along with the loaded state.
  full.UnloadFlashDll();
  EXPECT_FALSE(full.loaded());
  EXPECT_EQ(full.entryCount(), 0);
}

}  // namespace
}  // namespace logs_test
