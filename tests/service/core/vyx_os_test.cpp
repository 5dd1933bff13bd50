// The thin OS layer: path decomposition as a table of paths, the file
// system's status, size and listing queries with their exceptions and texts,
// ToNarrow sized by the conversion itself, and the serial wrappers' -1 with
// the cause left in the last error.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "service/VyxOS.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/errors.h"

namespace {

namespace fs = Vyx::OS::FileSystem;

TEST(VyxOSPath, Decomposition) {
  // A trailing separator gives the name "." and a parent without that separator, while C:\logs
  // keeps the backslash of its root as parent. Only the last dot starts an extension, so
  // archive.tar.gz gives .gz, and ".." has none.
  const struct {
    const wchar_t* path;
    const wchar_t* fileName;
    const wchar_t* extension;
    const wchar_t* parent;
  } cases[] = {
      {L"C:\\", L"\\", L"", L"C:"},
      {L"C:\\logs\\", L".", L"", L"C:\\logs"},
      {L"C:\\logs\\a.txt", L"a.txt", L".txt", L"C:\\logs"},
      {L"C:\\logs", L"logs", L"", L"C:\\"},
      {L"C:/logs/archive.tar.gz", L"archive.tar.gz", L".gz", L"C:/logs"},
      {L"..", L"..", L"", L""},
      {L"a.txt", L"a.txt", L".txt", L""},
      {L"\\", L"\\", L"", L""},
      {L"\\logs", L"logs", L"", L"\\"},
      {L"\\\\server\\share", L"share", L"", L"\\\\server\\"},
      {L"\\\\server", L"\\\\server", L"", L""},
      {L"C:a.txt", L"a.txt", L".txt", L"C:"},
      {L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    // Names the row's path in a failure message, since the three expectations are shared by the
    // whole table.
    SCOPED_TRACE(std::filesystem::path(c.path).string());
    EXPECT_EQ(fs::FileName(c.path), c.fileName);
    EXPECT_EQ(fs::Extension(c.path), c.extension);
    EXPECT_EQ(fs::ParentPath(c.path), c.parent);
  }
  // Append adds its own backslash even when the folder already ends in one, so the result here has
  // two.
  EXPECT_EQ(fs::Append(L"C:\\logs\\", L"x"), L"C:\\logs\\\\x");
  std::wstring p = L"C:\\a\\b.txt";
  // The dot is added when the new extension lacks it and not doubled when it is there; an empty
  // extension takes the dot away too.
  EXPECT_EQ(fs::ReplaceExtension(p, L"log"), L"C:\\a\\b.log");
  EXPECT_EQ(fs::ReplaceExtension(p, L".zip"), L"C:\\a\\b.zip");
  EXPECT_EQ(fs::ReplaceExtension(p, L""), L"C:\\a\\b");
  EXPECT_EQ(fs::Compare(L"abc", L"abd"), -1);
  EXPECT_EQ(fs::Compare(L"ab", L"abc"), -1) << "a proper prefix first";
  EXPECT_EQ(fs::Compare(L"abc", L"abc"), 0);
  EXPECT_EQ(fs::Compare(L"b", L"abc"), 1);
}

// Builds a small C:\logs below a host root of its own for each test: two files and a folder, one
// of the files read-only. The tests then name them by their Windows paths.
class VyxOSFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() / "C" / "logs" / "sub");
    // The temporary stream closes at the end of the statement, so the five bytes are written
    // before the file is made read-only below and before its size is asked for.
    std::ofstream(root_.path() / "C" / "logs" / "notes.txt") << "12345";
    std::ofstream(root_.path() / "C" / "logs" / "tool.CMD") << "x";
    std::filesystem::permissions(root_.path() / "C" / "logs" / "notes.txt", std::filesystem::perms::owner_read |
                                                                                 std::filesystem::perms::group_read |
                                                                                 std::filesystem::perms::others_read);
  }
  testing_support::ScopedHostRoot root_;
};

TEST_F(VyxOSFiles, StatusSizeAndListing) {
  // A missing path is an ordinary answer from Status, with type NotFound and permissions 0,
  // whereas GetFileSize throws for one.
  EXPECT_EQ(fs::Status(L"C:\\logs\\missing").type, fs::NotFound);
  EXPECT_EQ(fs::Status(L"C:\\logs\\missing").permissions, 0);
  EXPECT_EQ(fs::Status(L"C:\\logs\\tool.CMD").permissions, 0777);
  EXPECT_EQ(fs::Status(L"C:\\logs\\notes.txt").type, fs::Regular);
  EXPECT_EQ(fs::Status(L"C:\\logs\\notes.txt").permissions, 0444) << "read-only";
  EXPECT_TRUE(fs::IsDirectory(L"C:\\logs"));
  EXPECT_EQ(fs::GetFileSize(L"C:\\logs\\notes.txt"), 5u);

  // The earlier entry serves both calls: the failing listing must leave it alone, and the
  // successful one must replace it, since "kept" is not in the list expected afterwards.
  std::vector<std::wstring> files{L"kept"};
  EXPECT_FALSE(fs::ListFiles(L"C:\\logs\\notes.txt", files));
  EXPECT_EQ(files, std::vector<std::wstring>{L"kept"}) << "left as it was";
  ASSERT_TRUE(fs::ListFiles(L"C:\\logs", files));
  // Sorted so that the test doesn't depend on the order in which the host lists the folder.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::wstring>{L"C:\\logs\\notes.txt", L"C:\\logs\\tool.CMD"}));
  std::vector<std::wstring> dirs;
  ASSERT_TRUE(fs::ListDirectories(L"C:\\logs", dirs));
  EXPECT_EQ(dirs, std::vector<std::wstring>{L"C:\\logs\\sub"});
}

TEST_F(VyxOSFiles, FailingQueriesThrowWithTheirWhereCodeAndText) {
  try {
    fs::GetFileSize(L"C:\\logs");
    FAIL() << "a folder has no size";
  } catch (fs::FileSystemException& e) {
    EXPECT_EQ(e.code, 50);
  }
  try {
    fs::GetFileSize(L"C:\\logs\\missing.txt");
    FAIL() << "no exception";
  } catch (fs::FileSystemException& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.path, L"C:\\logs\\missing.txt");
    // The whole text is compared: the place, the quoted path, the code, and last the system's own
    // text with its line ending, the same one GetErrorText(2) gives below.
    EXPECT_EQ(e.Message(),
              "Vyx::OS::FileSystem::GetFileSize: \"C:\\logs\\missing.txt \"\nError Code:(2Error Code:). "
              "The system cannot find the file specified.\r\n");
  }
  // Without a path the message is the place alone; the code 5 and its text are left out.
  fs::FileSystemException bare("Vyx::OS::FileSystem::GetCurrentDirectory", L"", 5);
  EXPECT_EQ(bare.Message(), "Vyx::OS::FileSystem::GetCurrentDirectory");
  // A code of zero is no error, so the call returns false and doesn't throw.
  EXPECT_FALSE(fs::ThrowOnError(0, "x"));
  EXPECT_EQ(Vyx::OS::GetErrorText(0), "");
  EXPECT_EQ(Vyx::OS::GetErrorText(2), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(Vyx::OS::GetErrorText(0x7654321), "");
}

TEST(VyxOS, ToNarrowTakesTheWholeConversion) {
  // The conversion follows the C locale, which is set for the whole process. Going back to "C"
  // further down both sets up the failing case and leaves the default for later tests.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // Three bytes a character: twice the character count would not hold it.
  const std::wstring wide(100, L'\u20AC');
  EXPECT_EQ(Vyx::OS::ToNarrow(wide).size(), 300u);
  EXPECT_EQ(Vyx::OS::ToNarrow(L"abc"), "abc");
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(Vyx::OS::ToNarrow(wide), "") << "not convertible: empty";
}

// The wrappers on the simulated module's AT port, by its COM number.
TEST(VyxOS, SerialWrappersOnTheModulesPort) {
  // Declared before the module, the root is in place when the simulated process is built and goes
  // away after it.
  testing_support::ScopedHostRoot root;
  sim::SimProcess module;
  int port = 7;
  const HANDLE h = Vyx::OS::Serial::Open(port);
  // An assertion, not an expectation, because the rest of the test works on this handle.
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << Vyx::OS::GetLastErrorCode();
  EXPECT_EQ(Vyx::OS::Serial::SetBaudRate(h, 115200), 0);
  DCB dcb{};
  ASSERT_EQ(Vyx::OS::Serial::GetState(h, dcb), 0);
  EXPECT_EQ(dcb.BaudRate, 115200u);
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = 100;
  // Bounds the reads below, so a module that doesn't answer makes the test fail and not hang.
  t.ReadTotalTimeoutConstant = 2000;
  EXPECT_EQ(Vyx::OS::Serial::SetTimeouts(h, t), 0);
  EXPECT_EQ(Vyx::OS::Serial::Purge(h, PURGE_RXCLEAR | PURGE_TXCLEAR), 0);
  DWORD n = 0;
  ASSERT_EQ(Vyx::OS::Serial::Write(h, "AT\r", 3, n, nullptr), 0);
  EXPECT_EQ(n, 3u);
  std::string reply;
  char buffer[64];
  // The answer may arrive in pieces, so reads are joined until OK is seen, a read fails or one
  // brings no bytes. Only n bytes are appended, as the buffer has no terminator.
  while (reply.find("OK") == std::string::npos && Vyx::OS::Serial::Read(h, buffer, sizeof buffer, n, nullptr) == 0 &&
         n > 0)
    reply.append(buffer, n);
  EXPECT_NE(reply.find("OK"), std::string::npos) << reply;
  EXPECT_EQ(Vyx::OS::Serial::Close(h), 0);
  EXPECT_EQ(Vyx::OS::Serial::GetState(h, dcb), -1) << "a closed handle";
  // Read straight after the failing call, before another call can replace the last error.
  EXPECT_EQ(Vyx::OS::GetLastErrorCode(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(VyxOS, SerialWrappersFailWithTheirCauseLeft) {
  testing_support::ScopedHostRoot root;
  int port = 250;
  const HANDLE h = Vyx::OS::Serial::Open(port);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(Vyx::OS::GetLastErrorCode(), 0u);
  DCB dcb{};
  // The invalid handle from the failed Open is passed on deliberately: the wrappers answer -1 and
  // don't throw.
  EXPECT_EQ(Vyx::OS::Serial::GetState(h, dcb), -1);
  EXPECT_EQ(Vyx::OS::Serial::SetBaudRate(h, 115200), -1);
  EXPECT_EQ(Vyx::OS::GetLastErrorCode(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
