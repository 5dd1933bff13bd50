// The typing rules shared by the edits: limit, number-only, read-only,
// single and multiple lines, selection replacement and the clipboard.
#include <gtest/gtest.h>

#include <string>

#include "duilib/text_edit_model.h"

using DuiLib::CTextEditModel;

namespace {

// One parameterised test covers the insertion rules: each row sets the rules, a start text and a
// selection, pastes, and checks the text, the caret and that no selection is left. The plain tests
// cover read-only refusals and caret movement. The clipboard is static state shared by all models,
// so a test fills it before relying on its content.
struct TypingCase {
  const char* name;
  // Counts the whole text, not the insert; 0 sets no limit, as the rows using it show.
  unsigned limit;
  bool numberOnly;
  bool multiLine;
  const wchar_t* start;
  int selStart, selEnd;
  const wchar_t* typed;  // inserted as one paste
  const wchar_t* expected;
  int caret;
};

class TypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingTest, InsertsWhatTheRulesAllow) {
  const TypingCase& c = GetParam();
  CTextEditModel m;
  m.SetLimit(c.limit);
  m.SetNumberOnly(c.numberOnly);
  m.SetMultiLine(c.multiLine);
  m.SetText(c.start);
  m.SetSel(c.selStart, c.selEnd);
  CTextEditModel::SetClipboardText(c.typed);
  m.Paste();
  EXPECT_EQ(m.Text(), c.expected);
  EXPECT_EQ(m.Caret(), c.caret);
  EXPECT_FALSE(m.HasSelection());
}

// Replacing 2 of 5 characters under a limit of 5 leaves room for 2, so XYZ goes in as XY with the
// caret at 2. The row names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingTest,
    ::testing::Values(TypingCase{"AppendsAtTheEnd", 0, false, false, L"AT", 2, 2, L"+CSQ", L"AT+CSQ", 6},
                      TypingCase{"ReplacesTheSelection", 0, false, false, L"AT+CSQ", 3, 6, L"COPS?", L"AT+COPS?", 8},
                      TypingCase{"LimitCutsTheInsert", 5, false, false, L"abc", 3, 3, L"defgh", L"abcde", 5},
                      TypingCase{"LimitCountsTheReplacedPart", 5, false, false, L"abcde", 0, 2, L"XYZ", L"XYcde", 2},
                      TypingCase{"NumberOnlyDropsOtherCharacters", 0, true, false, L"", 0, 0, L"1a-2.3", L"123", 3},
                      TypingCase{"SingleLineDropsLineBreaks", 0, false, false, L"", 0, 0, L"a\r\nb", L"ab", 2},
                      TypingCase{"MultiLineKeepsCrLf", 0, false, true, L"", 0, 0, L"a\nb", L"a\r\nb", 4}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST(TextEditModel, ReadOnlyRefusesEditsButSelectsAndCopies) {
  CTextEditModel m;
  m.SetText(L"fixed");
  m.SetReadOnly(true);
  m.SelectAll();
  EXPECT_FALSE(m.Type(L'x'));
  EXPECT_FALSE(m.Backspace());
  EXPECT_FALSE(m.Cut());
  EXPECT_FALSE(m.Paste());
  m.Copy();
  EXPECT_EQ(CTextEditModel::ClipboardText(), L"fixed");
  EXPECT_EQ(m.Text(), L"fixed");
  m.ReplaceSel(L"set by code");  // programmatic replacement still works
  EXPECT_EQ(m.Text(), L"set by code");
}

TEST(TextEditModel, CaretMovesOverCrLfAsOneStepAndSelectsWithExtend) {
  CTextEditModel m;
  m.SetMultiLine(true);
  m.SetText(L"ab\r\ncd");
  m.SetSel(2, 2);
  // In this text \r is at 2, \n at 3 and c at 4, so a step right from 2 must land on 4, never
  // between the two.
  m.MoveRight(false);
  EXPECT_EQ(m.Caret(), 4);
  m.MoveLeft(false);
  EXPECT_EQ(m.Caret(), 2);
  // Position 5 is column 1 of the second line; moving up keeps the column and gives 1.
  m.SetSel(5, 5);
  m.MoveUp(false);
  EXPECT_EQ(m.Caret(), 1);
  m.MoveDown(true);
  EXPECT_EQ(m.SelStart(), 1);
  EXPECT_EQ(m.SelEnd(), 5);
  m.SetSel(4, 4);
  // The caret stands just after the line break, and one Backspace removes both of its characters.
  EXPECT_TRUE(m.Backspace());
  EXPECT_EQ(m.Text(), L"abcd");
  // A start of -1 means no selection, while an end of -1 reaches to the end of the text.
  m.SetSel(-1, 0);
  EXPECT_FALSE(m.HasSelection());
  m.SetSel(1, -1);
  EXPECT_EQ(m.SelectedText(), L"bcd");
}

}  // namespace
