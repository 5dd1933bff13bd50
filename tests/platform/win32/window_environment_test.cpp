// The settings the display, the message boxes and the dialogs read from the
// environment once, at first use: the virtual screen's size, the scripted
// answers and the journal's place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/host_root.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"
#include "window_test_util.h"

namespace {

TEST(WindowEnvironment, ScreenAnswersAndJournalComeFromTheEnvironment) {
  testing_support::ScopedHostRoot root;
  const std::string journal = (root.path() / "boxes.txt").string();
  setenv("KT590_SCREEN", "1024x700", 1);
  setenv("KT590_MSGBOX_ANSWERS", "IDNO, bogus ,idcancel", 1);
  setenv("KT590_DIALOG_ANSWERS", "C:\\out, with comma|CANCEL||D:\\x", 1);
  setenv("KT590_MSGBOX_JOURNAL", journal.c_str(), 1);

  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 700);

  EXPECT_EQ(win32::msgbox::RemainingAnswers(), (std::vector<int>{IDNO, IDCANCEL}));  // the unknown one is dropped
  EXPECT_EQ(MessageBoxW(nullptr, L"a", L"b", MB_YESNO), IDNO);
  EXPECT_EQ(win32::msgbox::JournalPath(), journal);
  std::ifstream in(journal);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "b\ta\tYESNO\tIDNO");

  EXPECT_EQ(win32::dialogs::RemainingAnswers(),
            (std::vector<std::wstring>{L"C:\\out, with comma", L"CANCEL", L"", L"D:\\x"}));
}

}  // namespace
