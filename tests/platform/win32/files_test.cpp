/*
 * Drives the Win32 file calls against a host folder that stands for the drives, and checks their
 * results from both sides. Files are laid out with native calls below the root's C folder, reached
 * through Windows paths such as C:\logs\b.txt, and then read back natively or through a second
 * Win32 call. The error code counts as much as the return value, so GetLastError is read straight
 * after the call under test, before another call can change it. The last test leaves the file
 * system and sends requests through a registered device object instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/host_root.h"
#include "win32/detail/file_object.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace fs = std::filesystem;

namespace {

// The parent folders are made first because ofstream does not create them. Binary mode keeps the
// bytes as given, and the temporary stream is closed at the end of its statement, so the content
// is on disk before the next Win32 call looks at it.
void WriteNative(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// shows that the file exists.
std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// googletest builds a new fixture object for each test, so each has a host_ of its own and no
// files left from another test. C() gives the native path behind a Windows one: C("d/file.txt") is
// the file the calls name as C:\d\file.txt.
class FilesTest : public ::testing::Test {
 protected:
  fs::path C(const std::string& rel) const { return host_.path() / "C" / rel; }
  testing_support::ScopedHostRoot host_;
};

// ---------------------------------------------------------------- searching

class FindFilesTest : public FilesTest {
 protected:
  // The names mix upper and lower case and are not created in sorted order, so the search has to
  // fold case and sort by itself. The sizes differ too: b.txt has 3 bytes, A.log 10 and c.TXT
  // none.
  void SetUp() override {
    WriteNative(C("logs/b.txt"), "abc");
    WriteNative(C("logs/A.log"), "0123456789");
    WriteNative(C("logs/c.TXT"), "");
    WriteNative(C("logs/noext"), "x");
    WriteNative(C("logs/a1.txt"), "xy");
    fs::create_directories(C("logs/sub"));
  }

  // Collects the names in the order the search delivers them. An empty result means that
  // FindFirstFileW failed.
  static std::vector<std::wstring> Names(const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first entry, so it is stored before FindNextFileW
    // is asked for another; a plain while loop would lose it.
    do names.push_back(data.cFileName);
    while (FindNextFileW(h, &data));
    // Running out of entries is told from a real failure only by this code, and it is read before
    // FindClose, which may set its own.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

// Order ignores case: A.log comes before a1.txt because '.' sorts before '1' once both names start
// with the same letter.
TEST_F(FindFilesTest, WildcardsMatchWithoutCaseInNameOrder) {
  using V = std::vector<std::wstring>;
  // Some rows hold DOS rules that ordinary globbing lacks: *.* also matches names without a dot,
  // and noext.* matches noext itself. ?.txt takes exactly one character before the dot, which
  // leaves out a1.txt. Results carry the stored case, so B.TXT finds b.txt.
  const struct {
    const wchar_t* pattern;
    V expected;
  } cases[] = {
      {L"C:\\logs\\*", {L".", L"..", L"A.log", L"a1.txt", L"b.txt", L"c.TXT", L"noext", L"sub"}},
      {L"C:\\logs\\*.*", {L".", L"..", L"A.log", L"a1.txt", L"b.txt", L"c.TXT", L"noext", L"sub"}},
      {L"C:\\logs\\*.txt", {L"a1.txt", L"b.txt", L"c.TXT"}},
      {L"C:\\logs\\?.txt", {L"b.txt", L"c.TXT"}},
      {L"C:\\logs\\a*", {L"A.log", L"a1.txt"}},
      {L"C:\\logs\\noext.*", {L"noext"}},
      {L"C:\\logs\\B.TXT", {L"b.txt"}},
      {L"c:/LOGS/*.log", {L"A.log"}},
      // A drive root has no "." and ".."; every test host holds C:\Windows with the tools.
      {L"C:\\*", {L"logs", L"Windows"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.pattern), c.expected) << c.pattern;
}

TEST_F(FindFilesTest, ReportsAttributesSizesAndTimes) {
  // A known write time, set through a handle.
  HANDLE f = CreateFileW(L"C:\\logs\\A.log", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // A FILETIME counts 100 ns ticks, split into a low and a high half. Both halves are compared
  // below, so the time must come back without being rounded to a coarser unit.
  const FILETIME when{0x12345600u, 0x01D9A000u};
  ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &when));
  CloseHandle(f);
  ASSERT_TRUE(SetFileAttributesW(L"C:\\logs\\b.txt", FILE_ATTRIBUTE_READONLY));

  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(L"C:\\logs\\A.log", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.nFileSizeLow, 10u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, when.dwHighDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, when.dwLowDateTime);
  FindClose(h);

  // A pattern without wildcards finds the folder's own entry, not what is inside it. Only the
  // directory bit is compared, so further attributes would not fail the test.
  h = FindFirstFileW(L"C:\\logs\\sub", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);

  WIN32_FIND_DATAA narrow;
  h = FindFirstFileA("C:\\logs\\b.*", &narrow);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(narrow.cFileName, "b.txt");
  // The archive bit is reported beside the read-only bit although SetFileAttributesW was given
  // READONLY alone.
  EXPECT_EQ(narrow.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(narrow.nFileSizeLow, 3u);
  FindClose(h);

  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExW(L"C:\\logs\\A.log", GetFileExInfoStandard, &info));
  EXPECT_EQ(info.nFileSizeLow, 10u);
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, when.dwLowDateTime);
  // Setting NORMAL clears the read-only bit, yet the file then reads back as ARCHIVE and not as
  // NORMAL.
  ASSERT_TRUE(SetFileAttributesW(L"C:\\logs\\b.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(L"C:\\logs\\b.txt"), FILE_ATTRIBUTE_ARCHIVE);
}

// Two codes are kept apart: ERROR_PATH_NOT_FOUND when the folder on the way is missing,
// ERROR_FILE_NOT_FOUND when the folder is there but nothing in it fits the name or pattern.
TEST_F(FindFilesTest, FailuresSayWhatIsMissing) {
  WIN32_FIND_DATAW data;
  EXPECT_EQ(FindFirstFileW(L"C:\\missing\\*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(L"C:\\logs\\*.zip", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // No search returned this handle value, so the call has to reject it by its own lookup rather
  // than use it as a pointer.
  EXPECT_FALSE(FindNextFileW(reinterpret_cast<HANDLE>(0x7777), &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_EQ(GetFileAttributesW(L"C:\\logs\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(L"C:\\nowhere\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(PathFileExistsA("C:\\LOGS\\A.LOG"));
  EXPECT_FALSE(PathFileExistsW(L"C:\\logs\\nothing"));
}

// ------------------------------------------------ copy, move, delete, folders

TEST_F(FilesTest, OperationsFailWithTheCodesWindowsGives) {
  // One small tree serves all the rows below: two plain files, a folder with content, an empty
  // folder and a read-only file.
  WriteNative(C("d/file.txt"), "old");
  WriteNative(C("d/other.txt"), "other");
  WriteNative(C("d/full/inner.txt"), "x");
  WriteNative(C("d/locked.txt"), "locked");
  fs::create_directories(C("d/empty"));
  ASSERT_TRUE(SetFileAttributesW(L"C:\\d\\locked.txt", FILE_ATTRIBUTE_READONLY));

  // Since each operation must fail, none of them changes the tree and the rows do not depend on
  // their order. A row that wrongly succeeded could disturb the ones after it, so look at the
  // first failure first.
  const struct {
    const char* what;
    std::function<BOOL()> op;
    DWORD error;
  } cases[] = {
      {"copy missing source", [] { return CopyFileW(L"C:\\d\\none", L"C:\\d\\x", FALSE); }, ERROR_FILE_NOT_FOUND},
      {"copy into missing folder", [] { return CopyFileW(L"C:\\d\\file.txt", L"C:\\no\\x", FALSE); },
       ERROR_PATH_NOT_FOUND},
      {"copy onto existing, fail if exists", [] { return CopyFileW(L"C:\\d\\file.txt", L"C:\\d\\other.txt", TRUE); },
       ERROR_FILE_EXISTS},
      {"copy a folder", [] { return CopyFileW(L"C:\\d\\empty", L"C:\\d\\x", FALSE); }, ERROR_ACCESS_DENIED},
      {"copy over read-only", [] { return CopyFileW(L"C:\\d\\file.txt", L"C:\\d\\locked.txt", FALSE); },
       ERROR_ACCESS_DENIED},
      {"move onto existing", [] { return MoveFileW(L"C:\\d\\file.txt", L"C:\\d\\other.txt"); }, ERROR_ALREADY_EXISTS},
      {"move missing", [] { return MoveFileExW(L"C:\\d\\none", L"C:\\d\\x", MOVEFILE_REPLACE_EXISTING); },
       ERROR_FILE_NOT_FOUND},
      {"move over a folder", [] { return MoveFileExW(L"C:\\d\\file.txt", L"C:\\d\\empty", MOVEFILE_REPLACE_EXISTING); },
       ERROR_ACCESS_DENIED},
      {"delete missing", [] { return DeleteFileW(L"C:\\d\\none"); }, ERROR_FILE_NOT_FOUND},
      {"delete in missing folder", [] { return DeleteFileW(L"C:\\no\\none"); }, ERROR_PATH_NOT_FOUND},
      {"delete a folder", [] { return DeleteFileW(L"C:\\d\\empty"); }, ERROR_ACCESS_DENIED},
      {"delete read-only", [] { return DeleteFileA("C:\\d\\locked.txt"); }, ERROR_ACCESS_DENIED},
      {"create existing folder", [] { return CreateDirectoryW(L"C:\\D\\EMPTY", nullptr); }, ERROR_ALREADY_EXISTS},
      {"create below missing folder", [] { return CreateDirectoryA("C:\\no\\new", nullptr); }, ERROR_PATH_NOT_FOUND},
      {"remove non-empty folder", [] { return RemoveDirectoryW(L"C:\\d\\full"); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file", [] { return RemoveDirectoryW(L"C:\\d\\file.txt"); }, ERROR_DIRECTORY},
      {"remove missing folder", [] { return RemoveDirectoryW(L"C:\\d\\none"); }, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Clears the code left by the row before, which could otherwise satisfy the check when two
    // neighbouring rows expect the same error.
    SetLastError(0);
    EXPECT_FALSE(c.op()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Nothing was changed or left behind by the failures.
  EXPECT_EQ(ReadNative(C("d/file.txt")), "old");
  EXPECT_EQ(ReadNative(C("d/other.txt")), "other");
  EXPECT_EQ(ReadNative(C("d/locked.txt")), "locked");
  // The five entries are file.txt, other.txt, locked.txt, full and empty. The iterator does not go
  // into subfolders, so inner.txt is not counted, while a leftover C:\d\x from a failed copy would
  // make six.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(C("d"))) ++entries;
  EXPECT_EQ(entries, 5);
}

// The steps build on one another: the copy made here is later moved, renamed and deleted, hence
// ASSERT on the calls and EXPECT on most of the checks between them.
TEST_F(FilesTest, CopyMoveDeleteAndFoldersDoTheirWork) {
  WriteNative(C("d/file.txt"), "content");
  WriteNative(C("d/other.txt"), "other");
  ::chmod(C("d/file.txt").c_str(), 0640);

  ASSERT_TRUE(CopyFileW(L"C:\\d\\file.txt", L"C:\\d\\other.txt", FALSE));
  EXPECT_EQ(ReadNative(C("d/other.txt")), "content");
  // TRUE refuses only an existing target, and copy.txt is not there yet, so this copy must go
  // through.
  ASSERT_TRUE(CopyFileA("C:\\d\\file.txt", "C:\\d\\copy.txt", TRUE));
  struct stat a {}, b {};
  ::stat(C("d/file.txt").c_str(), &a);
  ::stat(C("d/copy.txt").c_str(), &b);
  // The mask drops the file type bits and leaves the permissions, which the copy must take from
  // its source: 0640. Write times are compared in whole seconds.
  EXPECT_EQ(b.st_mode & 0777, 0640u);
  EXPECT_EQ(b.st_mtim.tv_sec, a.st_mtim.tv_sec);

  ASSERT_TRUE(MoveFileExW(L"C:\\d\\copy.txt", L"C:\\d\\other.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(fs::exists(C("d/copy.txt")));
  ASSERT_TRUE(MoveFileW(L"C:\\d\\other.txt", L"C:\\d\\Renamed.TXT"));
  // A rename that changes only the letter case.
  ASSERT_TRUE(MoveFileW(L"C:\\d\\renamed.txt", L"C:\\d\\renamed.txt"));
  // The source name renamed.txt finds Renamed.TXT without regard to case, and the target must not
  // be refused as an existing file, since it is the same one. Both spellings are checked because a
  // host file system that minds case could hold the two side by side.
  EXPECT_TRUE(fs::exists(C("d/renamed.txt")));
  EXPECT_FALSE(fs::exists(C("d/Renamed.TXT")));

  // MoveFileW also renames folders. RemoveDirectoryW then succeeds because the moved folder is
  // empty.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\d\\new", nullptr));
  ASSERT_TRUE(MoveFileW(L"C:\\d\\new", L"C:\\d\\moved"));
  ASSERT_TRUE(RemoveDirectoryW(L"C:\\d\\moved"));
  ASSERT_TRUE(DeleteFileW(L"C:\\d\\renamed.txt"));
  EXPECT_FALSE(PathFileExistsW(L"C:\\d\\renamed.txt"));
}

// A rename cannot cross devices, so such a move is a copy followed by a delete, and the caller has
// to permit it with MOVEFILE_COPY_ALLOWED.
TEST_F(FilesTest, MoveToAnotherVolumeNeedsCopyAllowed) {
  const fs::path other = "/dev/shm";
  struct stat here {}, there {};
  // Equal device numbers would make the move a plain rename that never reports
  // ERROR_NOT_SAME_DEVICE. The test is therefore skipped when they match or when either folder
  // cannot be examined.
  if (::stat(host_.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second volume";
  WriteNative(C("v/file.txt"), "travel");
  // The process id keeps test processes running at the same time from using one name. The target
  // lies outside the host root, so the test removes it itself at the end.
  const fs::path target = other / ("kt590-move-" + std::to_string(::getpid()));
  const std::wstring to = target.wstring();

  // The refused move runs first. The second move can succeed only if the first one left the source
  // in place.
  EXPECT_FALSE(MoveFileExW(L"C:\\v\\file.txt", to.c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  ASSERT_TRUE(MoveFileExW(L"C:\\v\\file.txt", to.c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(ReadNative(target), "travel");
  EXPECT_FALSE(fs::exists(C("v/file.txt")));
  fs::remove(target);
}

// Space available to the caller can be smaller than the free space, because of quotas or reserved
// blocks, and so the order is available, free, total.
TEST_F(FilesTest, VolumesHaveFreeSpaceAndDrives) {
  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_GT(free.QuadPart, 0u);
  EXPECT_LE(available.QuadPart, free.QuadPart);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  // A null folder means the volume of the current folder, and null is accepted for the totals that
  // are not wanted.
  EXPECT_TRUE(GetDiskFreeSpaceExA(nullptr, &available, nullptr, nullptr));

  EXPECT_FALSE(GetDiskFreeSpaceExW(L"C:\\missing", &available, &total, &free));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // A folder named D beside C is enough to make drive D: appear in the list.
  fs::create_directories(host_.path() / "D");
  wchar_t drives[16];
  // Two results with different counts: a buffer too small returns the size needed with the final
  // null, 4 + 4 + 1 = 9, while success returns 8, without it.
  EXPECT_EQ(GetLogicalDriveStringsW(2, drives), 9u);
  ASSERT_EQ(GetLogicalDriveStringsW(16, drives), 8u);
  // The length is given because the list has nulls inside; a string built from the literal alone
  // would stop after the first drive.
  EXPECT_EQ(std::wstring(drives, 9), std::wstring(L"C:\\\0D:\\\0\0", 9));
}

TEST_F(FilesTest, TempAndCurrentFolders) {
  wchar_t buffer[MAX_PATH];
  ASSERT_EQ(GetTempPathW(MAX_PATH, buffer), 16u);
  EXPECT_STREQ(buffer, L"C:\\Windows\\Temp\\");
  EXPECT_TRUE(fs::is_directory(C("Windows/Temp")));
  EXPECT_EQ(GetTempPathW(5, buffer), 17u);

  wchar_t first[MAX_PATH], second[MAX_PATH];
  // A number of 0 asks the call to pick one and create the file, so the second call cannot be
  // given the first name again. Only three characters of the prefix are used: orvx and orv both
  // give names that begin with orv.
  const UINT a = GetTempFileNameW(L"C:\\Windows\\Temp", L"orvx", 0, first);
  const UINT b = GetTempFileNameW(L"C:\\Windows\\Temp\\", L"orv", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(std::wstring(first), std::wstring(second));
  EXPECT_EQ(std::wstring(first).rfind(L"C:\\Windows\\Temp\\orv", 0), 0u) << first;
  EXPECT_TRUE(PathFileExistsW(first));
  // A number given by the caller is written in hexadecimal, returned unchanged and not checked
  // against the disk.
  EXPECT_EQ(GetTempFileNameW(L"C:\\Windows\\Temp", L"ab", 0x1F, first), 0x1Fu);
  EXPECT_STREQ(first, L"C:\\Windows\\Temp\\ab1F.TMP");
  EXPECT_FALSE(PathFileExistsW(first));  // a given number only names the file
  EXPECT_EQ(GetTempFileNameW(L"C:\\missing", L"ab", 0, first), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

  // The current folder belongs to the whole process, so it is saved here and put back at the end.
  // Otherwise later tests would resolve relative names inside this test's host root.
  const fs::path previous = fs::current_path();
  fs::create_directories(C("work"));
  WriteNative(C("work/f"), "");
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\WORK"));
  // The folder was set as C:\WORK but reads back with the case it has on disk: C:\work, 7
  // characters, or 8 with the null when the buffer holds only 3.
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 7u);
  EXPECT_STREQ(buffer, L"C:\\work");
  EXPECT_EQ(GetCurrentDirectoryW(3, buffer), 8u);
  EXPECT_TRUE(PathFileExistsW(L"f"));  // relative names follow the current folder
  EXPECT_FALSE(SetCurrentDirectoryW(L"C:\\work\\f"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentDirectoryW(L"C:\\nothing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  fs::current_path(previous);
}

// ---------------------------------------------------------------- file I/O

TEST_F(FilesTest, CreateFileDispositions) {
  WriteNative(C("io/existing.txt"), "12345");
  // The rows run in order and share files, so moving one can break others. existing.txt keeps its
  // 5 bytes until CREATE_ALWAYS cuts it to 0, and none.txt must stay missing for both rows that
  // name it.
  const struct {
    const wchar_t* name;
    DWORD disposition;
    bool opens;
    DWORD error;  // the last error after the call
    // Compared only when the call returns a handle; in the rows that fail it is not looked at.
    long long sizeAfter;
  } cases[] = {
      {L"C:\\io\\existing.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, 5},
      {L"C:\\io\\new1.txt", CREATE_NEW, true, ERROR_SUCCESS, 0},
      {L"C:\\io\\existing.txt", OPEN_EXISTING, true, ERROR_SUCCESS, 5},
      {L"C:\\io\\none.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, -1},
      {L"C:\\nowhere\\none.txt", OPEN_ALWAYS, false, ERROR_PATH_NOT_FOUND, -1},
      {L"C:\\io\\existing.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 5},
      {L"C:\\io\\new2.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, 0},
      {L"C:\\io\\none.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, -1},
      {L"C:\\io\\existing.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0},
      {L"C:\\io\\new3.txt", CREATE_ALWAYS, true, ERROR_SUCCESS, 0},
      {L"COM7", OPEN_ALWAYS, false, ERROR_FILE_NOT_FOUND, -1},  // a device name nobody serves
      {L"\\\\.\\COM7", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, -1},
      {L"C:\\io", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, -1},  // a folder
  };
  for (const auto& c : cases) {
    // A value that no row expects shows that CreateFileW sets the code on success too:
    // ERROR_SUCCESS for a new file, ERROR_ALREADY_EXISTS when OPEN_ALWAYS or CREATE_ALWAYS met an
    // existing one.
    SetLastError(0x1234);
    HANDLE h = CreateFileW(c.name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name << " " << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.disposition;
    if (h != INVALID_HANDLE_VALUE) {
      LARGE_INTEGER size{};
      EXPECT_TRUE(GetFileSizeEx(h, &size));
      EXPECT_EQ(size.QuadPart, c.sizeAfter) << c.name << " " << c.disposition;
      CloseHandle(h);
    }
  }
  // OPEN_ALWAYS would create a file if COM7 were taken for a relative path, so both the current
  // folder and the root of C: are checked for one.
  EXPECT_FALSE(fs::exists("COM7"));
  EXPECT_FALSE(fs::exists(C("COM7")));
}

TEST_F(FilesTest, ReadWriteSeekAndTruncate) {
  // The overlapped flag does not stop calls without an OVERLAPPED from working: they use and
  // advance the file pointer, as the seeks below rely on.
  HANDLE h = CreateFileA("C:\\io.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[32] = {};
  // The read asks for 32 bytes, but 11 - 6 = 5 are left, so it succeeds with n = 5. The string is
  // built from n, not from a terminator.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // end of file: success, nothing read
  EXPECT_EQ(n, 0u);

  // The pointer stands at 11, and 11 - 20 is before the start of the file, so the seek is refused.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  LARGE_INTEGER move{}, position{};
  // Six back from the end of 11 bytes is position 5. SetEndOfFile cuts the file there and leaves
  // "hello".
  move.QuadPart = -6;
  ASSERT_TRUE(SetFilePointerEx(h, move, &position, FILE_END));
  EXPECT_EQ(position.QuadPart, 5);
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts at a non-zero value so that the check below proves the call writes the high half.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);

  // An OVERLAPPED names the offset; the transfer completes at once and sets
  // the event.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED ov{};
  // Offset 1 puts EL over the second and third letters, turning hello into hELlo whatever the file
  // pointer says. The count comes from GetOverlappedResult, which is why WriteFile gets null for
  // it.
  ov.Offset = 1;
  ov.hEvent = done;
  ASSERT_TRUE(WriteFile(h, "EL", 2, nullptr, &ov));
  // A timeout of 0 does not wait, so this passes only if the event was set before WriteFile
  // returned.
  EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
  EXPECT_EQ(n, 2u);
  ASSERT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  CloseHandle(done);
  EXPECT_EQ(ReadNative(C("io.bin")), "hELlo");

  // Read-only files open for reading only.
  ASSERT_TRUE(SetFileAttributesW(L"C:\\io.bin", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CreateFileW(L"C:\\io.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  h = CreateFileW(L"C:\\io.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // This refusal comes from the access the handle was opened with, GENERIC_READ alone.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// A device layer's object: DeviceIoControl reaches it, and its name is served
// before any file path is considered.
class EchoDevice final : public win32::detail::FileObject {
 public:
  bool Read(void*, DWORD, DWORD* read) override {
    *read = 0;
    return true;
  }
  bool Write(const void*, DWORD size, DWORD* written) override {
    *written = size;
    return true;
  }
  // Echoes the input for one code, provided the output can hold all of it; the copy relies on that
  // check. A refusal leaves *returned untouched and puts its reason in the last error, where the
  // caller of DeviceIoControl finds it.
  bool IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
    if (code != 0x220000 || outSize < inSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    std::memcpy(out, in, inSize);
    *returned = inSize;
    return true;
  }
};

TEST_F(FilesTest, RegisteredDevicesOpenFirstAndTakeDeviceControl) {
  // The first callback decides whether a name belongs to the device, the second makes the object
  // that the new handle refers to.
  win32::detail::RegisterDeviceOpener([](std::wstring_view name) { return name == L"\\\\.\\ECHO9"; },
                                      [](std::wstring_view, DWORD, DWORD) { return std::make_shared<EchoDevice>(); });
  HANDLE h = CreateFileW(L"\\\\.\\ECHO9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED ov{};
  ov.hEvent = done;
  char in[4] = {'p', 'i', 'n', 'g'}, out[8] = {};
  // No count pointer is passed, so the 4 bytes returned are learned from the OVERLAPPED through
  // GetOverlappedResult.
  EXPECT_TRUE(DeviceIoControl(h, 0x220000, in, 4, out, sizeof out, nullptr, &ov));
  EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(out, 4), "ping");
  // The request finished inside DeviceIoControl, so nothing is pending that could be cancelled.
  EXPECT_FALSE(CancelIoEx(h, &ov));
  EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);

  // The event is a manual-reset one and still set from the first request. Without the reset, the
  // WAIT_TIMEOUT check below could not show that a failed request leaves it unset.
  ResetEvent(done);
  EXPECT_FALSE(DeviceIoControl(h, 0x1, in, 4, out, sizeof out, nullptr, &ov));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The failure is kept in the OVERLAPPED as well, so asking for the result later gives the same
  // error code.
  EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT);
  CloseHandle(done);
  CloseHandle(h);
}

}  // namespace
