// Headless message boxes: scripted answers, the default button, and the
// journal line each box leaves.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/host_root.h"
#include "win32/message_box.h"
#include "window_test_util.h"

using namespace window_test;

namespace {

// Opens message boxes that return at once and checks the answer and the journal line of each. A
// box takes the next scripted answer; if it has no such button, that answer is used up and the
// default button is returned, as it is when the script is empty. The journal is read back from its
// file as caption, text, buttons and answer, separated by tabs, and the exact line counts need it
// to start empty in each test.
std::vector<std::string> JournalLines() {
  std::ifstream in(win32::msgbox::JournalPath());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class MessageBoxes : public ::testing::Test {
 protected:
  // The script outlives a test, so leftovers would answer the next one's boxes.
  void SetUp() override { win32::msgbox::SetScriptedAnswers({}); }
  testing_support::ScopedHostRoot root_;
};

TEST_F(MessageBoxes, WithoutAScriptTheDefaultButtonAnswers) {
  struct Case {
    UINT type;
    int answer;
    const char* buttons;
  };
  const Case cases[] = {{MB_OK, IDOK, "OK"},
                        {MB_OKCANCEL, IDOK, "OKCANCEL"},
                        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, "OKCANCEL"},
                        {MB_YESNO | MB_ICONQUESTION, IDYES, "YESNO"},
                        {MB_YESNO | MB_DEFBUTTON2, IDNO, "YESNO"},
                        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, "YESNOCANCEL"},
                        {MB_OK | MB_DEFBUTTON2, IDOK, "OK"}};  // no second button: the first
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, L"t", L"c", c.type), c.answer) << c.buttons;
  const auto lines = JournalLines();
  // Checked first, because the loop uses the line number as an index into cases.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], std::string("c\tt\t") + cases[i].buttons + "\t" + win32::msgbox::AnswerName(cases[i].answer));
}

TEST_F(MessageBoxes, ScriptedAnswersAreUsedInOrderAndMustFitTheBox) {
  win32::msgbox::SetScriptedAnswers({IDNO, IDCANCEL, IDYES, IDOK});
  EXPECT_EQ(MessageBoxW(nullptr, L"Delete?", L"Q", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, L"Go on?", L"Q", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, L"Saved", L"Info", MB_OK), IDOK);  // IDYES does not fit: the default
  EXPECT_EQ(win32::msgbox::RemainingAnswers(), std::vector<int>{IDOK});
  // Takes the last scripted answer, IDOK, and falls back to the second button, IDNO.
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", MB_YESNO | MB_DEFBUTTON2), IDNO);  // IDOK does not fit
  EXPECT_TRUE(win32::msgbox::RemainingAnswers().empty());
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", MB_OKCANCEL), IDOK);  // script used up
}

TEST_F(MessageBoxes, JournalEscapesTextAndTakesNarrowBoxesFromAnyThread) {
  EXPECT_EQ(MessageBoxW(nullptr, L"line 1\nline\t2 \\ end", nullptr, MB_OK), IDOK);
  std::thread worker([] { MessageBoxA(nullptr, "Fail to get the route info \xC2\xB0", "warning", MB_OK); });
  // Joining before the journal is read makes the worker's line the second one.
  worker.join();
  const auto lines = JournalLines();
  ASSERT_EQ(lines.size(), 2u);
  // A null caption becomes "Error". Line breaks, tabs and backslashes are escaped, so one box
  // stays one line with four fields.
  EXPECT_EQ(lines[0], "Error\tline 1\\nline\\t2 \\\\ end\tOK\tIDOK");
  EXPECT_EQ(lines[1], "warning\tFail to get the route info \xC2\xB0\tOK\tIDOK");
}

TEST_F(MessageBoxes, AnswerNames) {
  EXPECT_EQ(win32::msgbox::AnswerFromName("IDYES"), IDYES);
  EXPECT_EQ(win32::msgbox::AnswerFromName("idcancel"), IDCANCEL);
  // The ID prefix is required; an unknown name gives 0.
  EXPECT_EQ(win32::msgbox::AnswerFromName("YES"), 0);
  EXPECT_STREQ(win32::msgbox::AnswerName(IDNO), "IDNO");
}

}  // namespace
