/*
 * Checks the Win32 change notification calls on a folder: what signals a watch, what re-arming
 * does, and how a watch ends. The fixture builds a small Config folder under a scoped host root,
 * and most changes are made there with std::filesystem and streams while the watch names the same
 * folder as C:\Config. A test opens a watch, makes a change, then waits on the handle: a long wait
 * where a signal is expected, a short one where silence is. The handle stays signaled until it is
 * re-armed, so Settle must drain old reports before a later check means anything.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/host_root.h"
#include "win32/change_notify.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kSignalWithin = 3000;  // a change is reported well within this
constexpr DWORD kQuietFor = 150;       // long enough for a wrongly reported change to arrive

class ChangeNotifyTest : public ::testing::Test {
 public:
  // Also called by hand for each case of the filter table, so it has to work on a folder that
  // already exists: create_directories accepts that, and Write puts config.ini back if a case
  // changed or deleted it.
  void SetUp() override {
    fs::create_directories(C("Config/sub"));
    Write("Config/config.ini", "[ServiceParameter]\r\nPleaseRead=0\r\n");
  }
  void TearDown() override {
    // Tests that close the watch themselves set watch_ back to INVALID_HANDLE_VALUE, which keeps
    // this from closing the same handle twice.
    if (watch_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(watch_);
  }

  // Gives the host path behind a C: path: C("Config/sub") is <root>/C/Config/sub, which the Win32
  // calls name C:\Config\sub.
  fs::path C(const std::string& rel) const { return host_.path() / "C" / rel; }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the text
  // has been handed to the host before this returns.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(C(rel), std::ios::binary) << text; }

  // Overwrites watch_ without closing it, so an earlier watch must be closed first. The result is
  // void because ASSERT macros return from the function they stand in.
  void Watch(BOOL subtree, DWORD filter) {
    watch_ = FindFirstChangeNotificationW(L"C:\\Config", subtree, filter);
    ASSERT_NE(watch_, INVALID_HANDLE_VALUE) << GetLastError();
  }

  // Re-arms until no change is left over from earlier work (one write may be
  // reported in more than one batch), so that the next check starts clean.
  void Settle() {
    // A signal seen within 150 ms is re-armed and waited for again; the first quiet 150 ms ends
    // the loop. Ten rounds bound it if reports keep coming.
    for (int i = 0; i < 10 && WaitForSingleObject(watch_, kQuietFor) == WAIT_OBJECT_0; ++i)
      ASSERT_TRUE(FindNextChangeNotification(watch_));
    ASSERT_EQ(WaitForSingleObject(watch_, 0), WAIT_TIMEOUT);
  }

  testing_support::ScopedHostRoot host_;
  HANDLE watch_ = INVALID_HANDLE_VALUE;
};

TEST_F(ChangeNotifyTest, AWriteSignalsUntilReArmedAndReArmingWatchesAgain) {
  Watch(FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  EXPECT_EQ(WaitForSingleObject(watch_, kQuietFor), WAIT_TIMEOUT);  // nothing before the write

  // This write goes through the Win32 file calls, the later one through a host stream, so both
  // ways of changing the file are seen to signal.
  HANDLE f = CreateFileW(L"C:\\Config\\config.ini", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  // 34 is the exact length of the text: 18 for the section line, 12 for the setting and 2 for each
  // of the two line ends.
  ASSERT_TRUE(WriteFile(f, "[ServiceParameter]\r\nPleaseRead=1\r\n", 34, &n, nullptr));
  CloseHandle(f);

  ASSERT_EQ(WaitForSingleObject(watch_, kSignalWithin), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(watch_, 0), WAIT_OBJECT_0);  // waiting does not reset it
  ASSERT_TRUE(FindNextChangeNotification(watch_));
  Settle();

  Write("Config/config.ini", "[ServiceParameter]\r\nPleaseRead=0\r\n");
  EXPECT_EQ(WaitForSingleObject(watch_, kSignalWithin), WAIT_OBJECT_0);
}

TEST_F(ChangeNotifyTest, AChangeWhileSignaledIsNotLost) {
  Watch(FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  Write("Config/config.ini", "first");
  ASSERT_EQ(WaitForSingleObject(watch_, kSignalWithin), WAIT_OBJECT_0);
  Settle();

  // Signaled by one write; a second one comes before the watcher re-arms.
  Write("Config/config.ini", "second");
  ASSERT_EQ(WaitForSingleObject(watch_, kSignalWithin), WAIT_OBJECT_0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Write("Config/a.ini", "third");
  // Gives the third write time to be noticed while the handle is still signaled from the second.
  std::this_thread::sleep_for(std::chrono::milliseconds(kQuietFor));
  ASSERT_TRUE(FindNextChangeNotification(watch_));
  // The zero timeout matters: no further change is made after re-arming, so the signal has to come
  // from the one that was kept pending.
  EXPECT_EQ(WaitForSingleObject(watch_, 0), WAIT_OBJECT_0);
}

TEST_F(ChangeNotifyTest, TheFilterSaysWhichChangesCount) {
  // Each row pairs a filter and subtree flag with one change, and says whether that change has to
  // signal.
  const struct {
    const char* what;
    DWORD filter;
    BOOL subtree;
    std::function<void(ChangeNotifyTest&)> change;
    bool signals;
  } cases[] = {
      {"new file, file names", FILE_NOTIFY_CHANGE_FILE_NAME, FALSE, [](auto& t) { t.Write("Config/new.txt", "x"); },
       true},
      {"rewrite, file names", FILE_NOTIFY_CHANGE_FILE_NAME, FALSE,
       [](auto& t) { t.Write("Config/config.ini", "changed"); }, false},
      {"new folder, file names", FILE_NOTIFY_CHANGE_FILE_NAME, FALSE,
       [](auto& t) { fs::create_directory(t.C("Config/d")); }, false},
      {"new folder, folder names", FILE_NOTIFY_CHANGE_DIR_NAME, FALSE,
       [](auto& t) { fs::create_directory(t.C("Config/d")); }, true},
      {"delete, file names", FILE_NOTIFY_CHANGE_FILE_NAME, FALSE,
       [](auto& t) { fs::remove(t.C("Config/config.ini")); }, true},
      {"replaced by rename, last write", FILE_NOTIFY_CHANGE_LAST_WRITE, FALSE,
       [](auto& t) {
         // Written elsewhere, then renamed over the watched file.
         std::ofstream(t.C("outside.tmp")) << "new";
         // outside.tmp lies beside Config, so creating it is no change in the watched folder; the
         // rename is what has to signal, even under the last-write filter.
         fs::rename(t.C("outside.tmp"), t.C("Config/config.ini"));
       },
       true},
      {"below, not watched", FILE_NOTIFY_CHANGE_LAST_WRITE, FALSE, [](auto& t) { t.Write("Config/sub/x", "1"); },
       false},
      {"below, subtree", FILE_NOTIFY_CHANGE_LAST_WRITE, TRUE, [](auto& t) { t.Write("Config/sub/x", "1"); }, true},
      {"in a folder made after the watch, subtree", FILE_NOTIFY_CHANGE_LAST_WRITE, TRUE,
       [](auto& t) {
         fs::create_directory(t.C("Config/later"));
         std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the watcher picks the folder up
         // Creating the folder may itself be reported. Draining that here leaves the write of x as
         // the change that has to signal.
         t.Settle();
         t.Write("Config/later/x", "1");
       },
       true},
      {"outside the folder", FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME, TRUE,
       [](auto& t) { t.Write("elsewhere.txt", "1"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the starting files before the watch opens, so that this work is not what the case
    // measures.
    SetUp();
    // Two rows create this folder and expect it to be new, so what the previous row left must go.
    fs::remove_all(C("Config/d"));
    fs::remove_all(C("Config/later"));
    Watch(c.subtree, c.filter);
    c.change(*this);
    // The long wait returns as soon as the signal comes, so it costs its full 3 seconds only on
    // failure; a silent case takes its full 150 ms.
    EXPECT_EQ(WaitForSingleObject(watch_, c.signals ? kSignalWithin : kQuietFor),
              c.signals ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    EXPECT_TRUE(FindCloseChangeNotification(watch_));
    watch_ = INVALID_HANDLE_VALUE;
  }
}

TEST_F(ChangeNotifyTest, AWatchedFolderThatGoesAwaySignalsAndCannotBeReArmed) {
  Watch(FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  fs::remove_all(C("Config"));
  ASSERT_EQ(WaitForSingleObject(watch_, kSignalWithin), WAIT_OBJECT_0);
  // The removal may arrive in more than one batch; the watch ends with it.
  bool rearmed = true;
  for (int i = 0; i < 10 && rearmed; ++i) {
    rearmed = FindNextChangeNotification(watch_) != FALSE;
    // No wait follows a failed re-arm, so the error code checked below is still the one that
    // re-arming set.
    if (rearmed) WaitForSingleObject(watch_, kSignalWithin);
  }
  EXPECT_FALSE(rearmed);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // The way back: a new watch once the folder is there again.
  EXPECT_TRUE(FindCloseChangeNotification(watch_));
  watch_ = INVALID_HANDLE_VALUE;
  fs::create_directories(C("Config"));
  Watch(FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  Write("Config/config.ini", "back");
  EXPECT_EQ(WaitForSingleObject(watch_, kSignalWithin), WAIT_OBJECT_0);
}

TEST_F(ChangeNotifyTest, BadArgumentsFail) {
  Write("Config/file", "x");
  // A missing last component and a missing parent give different errors, and a path to a file
  // gives a third. The last two rows name a good folder, so the filter alone is refused.
  const struct {
    const wchar_t* path;
    DWORD filter;
    DWORD error;
  } cases[] = {
      {L"C:\\nothing", FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_FILE_NOT_FOUND},
      {L"C:\\nothing\\deeper", FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_PATH_NOT_FOUND},
      {L"C:\\Config\\file", FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_DIRECTORY},
      {L"C:\\Config", 0, ERROR_INVALID_PARAMETER},
      {L"C:\\Config", 0x8000, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindFirstChangeNotificationW(c.path, FALSE, c.filter), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_FALSE(FindNextChangeNotification(reinterpret_cast<HANDLE>(0x7777)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ChangeNotifyTest, SeveralWatchesOnOneFolderAreIndependent) {
  // The two watches differ in the narrow and wide call and in the letter case of the path, yet
  // both mean the same folder.
  HANDLE a = FindFirstChangeNotificationA("C:\\Config", FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  HANDLE b = FindFirstChangeNotificationW(L"C:\\config", FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  // Closing one leaves the other watching.
  CloseHandle(a);
  Write("Config/config.ini", "changed");
  EXPECT_EQ(WaitForSingleObject(b, kSignalWithin), WAIT_OBJECT_0);
  FindCloseChangeNotification(b);
}

}  // namespace
