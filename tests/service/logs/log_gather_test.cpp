// The log-gather package: the order of its commands, the registry lines the
// service writes itself (values with "&" and ">" never reach the
// interpreter), the copies into the package folder, and its archive.
#include "logs/LogGather.h"
#include "logs_fixture.h"
#include "win32/registry.h"

namespace logs_test {
namespace {

// Fills the registry key the package reads with values the test controls, some holding characters
// the command interpreter would act on. The log root is C:\root, so the package folder has a fixed
// name.
class LogGatherTest : public LogsTest {
 protected:
  void SetUp() override {
    LogsTest::SetUp();
    SetLogRoot(L"C:\\root");
    fs::create_directories(C("root"));
    // Without packing, the package stays a folder whose log the tests can read.
    g_settings.AutoCompress = 0;
    // Only the test's own values: none of those the host root took from this machine.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    HKEY key = nullptr;
    // The writes below need a valid key, so a failure here ends the setup.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    // The size counts the ending null: "22631" is stored as six characters.
    auto text = [&](const wchar_t* name, const std::wstring& value) {
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    // Put into an echo command, "&" would start a second command and the ">" of the next value
    // would redirect the output to a file.
    text(L"BuildBranch", L"ni_release & echo pwned");
    text(L"ProductName", L"Windows > C:\\x");
    text(L"CurrentBuild", L"22631");
    // Being unreadable, this value is left out, and the expected log has no line for it.
    text(L"BuildLabEx", std::wstring(200, L'L'));  // longer than 255 bytes: unreadable
    const DWORD ubr = 3007;
    RegSetValueExW(key, L"UBR", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ubr), sizeof ubr);
    RegCloseKey(key);
  }
  const std::string folder_ = "C:\\root\\MBBLogGatherPackage";
  const std::string log_ = folder_ + "\\MBBLogGather_Log.txt";
};

// The beginning of the command list is compared entry by entry, the middle by counts, and the last
// two commands by position.
TEST_F(LogGatherTest, TheLogHoldsTheRegistryLinesAndTheCommandsRunInOrder) {
  testing::internal::CaptureStdout();
  RunMBBLogGatherPackageScript(false);
  testing::internal::GetCapturedStdout();
  // The stand-in interpreter writes nothing: the log holds what the service wrote.
  EXPECT_EQ(Read(C("root/MBBLogGatherPackage/MBBLogGather_Log.txt")),
            "BuildBranch:   ni_release & echo pwned \r\n"
            "ProductName:   Windows > C:\\x \r\n"
            "CurrentBuild:   22631 \r\n"
            "UBR:   3007 \r\n");
  const auto commands = Commands();
  for (const auto& c : commands) {
    EXPECT_EQ(c.find("pwned"), std::string::npos) << c;
    EXPECT_EQ(c.find("Windows >"), std::string::npos) << c;
  }
  // The first command opens the log with a single ">", which empties it, and the later ones
  // append. The registry lines must therefore be written after it.
  const std::string to = " >> \"" + log_ + "\"";
  const std::vector<std::string> expectedStart = {
      "echo ############ %date% %time% MBB logs are gathering......############ > \"" + log_ + "\"",
      "echo ." + to,
      "echo #### Step1: Check windows information ####" + to,
      "echo ." + to,
      "echo #### Step2: Check BIOS information ####" + to,
      "Reg query \"HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\BIOS\"" + to,
      "echo ." + to,
      "echo #### Step3: Gather Setup and Fw-Flash logs ####" + to,
      "echo Gather setupapi.dev and Installer's logs..." + to,
      "xcopy /Y  \"C:\\Windows\\inf\\setupapi.dev.log\" \"" + folder_ + "\\\"" + to,
  };
  // Stops the test if the list is too short, since the loop and the checks from the end index into
  // it.
  ASSERT_GE(commands.size(), expectedStart.size());
  for (std::size_t i = 0; i < expectedStart.size(); ++i) EXPECT_EQ(commands[i], expectedStart[i]) << i;
  // The piped "f" answers xcopy's question whether the target is a file or a folder.
  EXPECT_EQ(CommandsWith("echo f|xcopy /Y  \"C:\\Program Files(x86)\\").size(), 4u);
  for (const char* sub : {"WMI", "WER", "WDF"})
    EXPECT_EQ(CommandsWith(std::string("\" \"") + folder_ + "\\" + sub + "\\\"" + to).size(), 1u) << sub;
  EXPECT_EQ(commands[commands.size() - 2], "netsh mbn show interfaces" + to);
  EXPECT_EQ(commands.back(), "echo ############ %date% %time% MBB logs gathered done! ############" + to);
  EXPECT_FALSE(fs::exists(Root("7z.log")));
}

// An existing archive may be given up only when a new one takes its place. With AutoCompress 0 it
// is untouched and the folder remains; with 1 the folder goes and the archive holds new content.
TEST_F(LogGatherTest, TheStopsPackageReplacesAnOldArchiveOnlyWhenPacking) {
  Write(C("root/MBBLog_GatherPackage.zip"), "old");
  testing::internal::CaptureStdout();
  RunMBBLogGatherPackageScript(true);  // AutoCompress 0: the folder stays
  EXPECT_TRUE(fs::exists(C("root/MBBLogGatherPackage/MBBLogGather_Log.txt")));
  EXPECT_EQ(Read(C("root/MBBLog_GatherPackage.zip")), "old");

  g_settings.AutoCompress = 1;
  RunMBBLogGatherPackageScript(true);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(C("root/MBBLogGatherPackage")));
  EXPECT_EQ(Read(C("root/MBBLog_GatherPackage.zip")), "partial\n");  // the new archive
}

}  // namespace
}  // namespace logs_test
