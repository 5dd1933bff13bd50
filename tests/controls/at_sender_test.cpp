// The AT console panel on its own: the history from ".\AT_List.ini", what a
// typed command and a history click send and do to the history, the reply's
// line ends, and the drag that keeps the panel inside its parent.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "controls/QV_AT_Sender.h"
#include "controls_fixture.h"
#include "mfc/cstring.h"

using namespace DuiLib;

namespace {

// Runs the panel against a scratch folder made the current directory, because its history file is
// opened by a relative name. A test therefore calls WriteHistory before Open, then drives the
// panel with TypeAndReturn or a click and collects the raised commands with Sent. Sent empties the
// recorder as it reads, so a second call reports what came after the first.
class AtSenderTest : public controls_test::ControlsTest {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(skin.path());
  }
  // The current directory belongs to the whole process, so later tests would otherwise start in
  // this test's folder.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Binary mode keeps the bytes as given, so line ends are not translated and an embedded NUL
  // reaches the file.
  void WriteHistory(const std::string& bytes) { std::ofstream("AT_List.ini", std::ios::binary) << bytes; }

  QV_AT_Sender* Open() {
    Build("<Window><VerticalLayout name=\"root\"><QV_AT_Sender name=\"AT_Sender\" /></VerticalLayout></Window>",
          1000, 700);
    // Notifications queued while the window was built are delivered here, before the test acts.
    pm.DrainAsyncNotify();
    return Find<QV_AT_Sender>(L"AT_Sender");
  }
  // The commands the panel raised, in order (the heap texts are freed).
  std::vector<std::wstring> Sent() {
    // Commands still in the queue must reach the recorder before it is read.
    pm.DrainAsyncNotify();
    std::vector<std::wstring> sent;
    for (const auto& s : recorder.seen) {
      if (s.type != L"CST_DUIMES_SEND_AT") continue;
      // The message carries a heap string that its receiver must free. The text is copied into the
      // result before this pointer goes out of scope.
      std::unique_ptr<CStringW> text(reinterpret_cast<CStringW*>(s.wParam));
      sent.push_back(text->GetString());
    }
    // The strings behind these entries are gone now, so reading the entries again would free them
    // twice.
    recorder.seen.clear();
    return sent;
  }
  void TypeAndReturn(QV_AT_Sender* panel, const wchar_t* command) {
    panel->CommandEdit()->SetText(command);
    // Return is acted on only while the command edit has the focus; without this line nothing
    // would be sent.
    pm.SetFocus(panel->CommandEdit());
    Send(panel->CommandEdit(), UIEVENT_KEYDOWN, {0, 0}, VK_RETURN, VK_RETURN);
  }

  std::filesystem::path previous_;
};

TEST_F(AtSenderTest, HistoryFileEntriesAreTheTextsInBracesNewestFirst) {
  // The NUL is appended as a std::string because one inside the literal would cut the text short
  // there. Entries behind it do not reach the history, and neither does the note outside the
  // braces.
  WriteHistory("{AT}\r\nsome note\r\n{ati}\r\n{AT+CGMR?}" + std::string(1, '\0') + "{AT+HIDDEN}");
  QV_AT_Sender* panel = Open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->History(), (std::vector<std::wstring>{L"AT", L"ati", L"AT+CGMR?"}));
  EXPECT_EQ(panel->HistoryButton(0)->GetToolTip().str(), L"AT");
  // Three entries fill buttons 0 to 2, so button 3 is the first without a command and stays
  // hidden.
  EXPECT_FALSE(panel->HistoryButton(3)->IsVisible());
}

TEST_F(AtSenderTest, MissingHistoryFileLeavesTheHistoryEmpty) {
  QV_AT_Sender* panel = Open();
  EXPECT_TRUE(panel->History().empty());
  TypeAndReturn(panel, L"");
  EXPECT_TRUE(Sent().empty()) << "an empty command sends nothing";
}

TEST_F(AtSenderTest, ReturnSendsTheTypedTextAndAHistoryHitKeepsTheOrder) {
  WriteHistory("{AT}{ATI9}");
  QV_AT_Sender* panel = Open();
  panel->ResponseView()->SetText(L"old reply");
  TypeAndReturn(panel, L"at");
  EXPECT_EQ(Sent(), std::vector<std::wstring>{L"at"}) << "sent as typed";
  // "at" matches the stored "AT", so it is neither added nor moved to the front, and the stored
  // spelling stays.
  EXPECT_EQ(panel->History(), (std::vector<std::wstring>{L"AT", L"ATI9"})) << "already there in another case";
  // Sending clears the old reply, while the edit keeps the command.
  EXPECT_EQ(panel->ResponseView()->GetText().str(), L"");
  EXPECT_EQ(panel->CommandEdit()->GetText().str(), L"at");

  TypeAndReturn(panel, L"AT+CGMM?");
  EXPECT_EQ(Sent(), std::vector<std::wstring>{L"AT+CGMM?"});
  EXPECT_EQ(panel->History(), (std::vector<std::wstring>{L"AT+CGMM?", L"AT", L"ATI9"}));
}

TEST_F(AtSenderTest, ReturnOutsideTheCommandEditSendsNothing) {
  QV_AT_Sender* panel = Open();
  panel->CommandEdit()->SetText(L"AT");
  // The key event still goes straight to the edit, so the missing focus is the one thing that can
  // stop the command.
  pm.SetFocus(nullptr);
  Send(panel->CommandEdit(), UIEVENT_KEYDOWN, {0, 0}, VK_RETURN, VK_RETURN);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(AtSenderTest, AThirteenthCommandPushesTheOldestOut) {
  QV_AT_Sender* panel = Open();
  // The history holds 12 commands. The 13th, AT+C13, goes to the front and pushes out AT+C1, which
  // leaves AT+C2 last. Sent is not called inside the loop, so it later returns the full 13.
  for (int i = 1; i <= 13; ++i) TypeAndReturn(panel, (L"AT+C" + std::to_wstring(i)).c_str());
  const auto history = panel->History();
  ASSERT_EQ(history.size(), 12u);
  EXPECT_EQ(history.front(), L"AT+C13");
  EXPECT_EQ(history.back(), L"AT+C2");
  EXPECT_EQ(Sent().size(), 13u);
}

TEST_F(AtSenderTest, ClickingAHistoryButtonSendsItsCommandWithoutReordering) {
  WriteHistory("{AT}{ATI9}{AT+CGMR?}");
  QV_AT_Sender* panel = Open();
  Layout();
  // Button 2 holds the third entry. A click copies it into the edit and sends it, but it stays
  // third in the history.
  Click(panel->HistoryButton(2));
  EXPECT_EQ(Sent(), std::vector<std::wstring>{L"AT+CGMR?"});
  EXPECT_EQ(panel->CommandEdit()->GetText().str(), L"AT+CGMR?");
  EXPECT_EQ(panel->History(), (std::vector<std::wstring>{L"AT", L"ATI9", L"AT+CGMR?"}));
}

TEST_F(AtSenderTest, RepliesGetALineFeedAfterEveryBareCarriageReturn) {
  QV_AT_Sender* panel = Open();
  const struct {
    const wchar_t* reply;
    // The first two carriage returns gain a line feed, but the one that ends the reply stays as it
    // is. In the next case the pairs are already complete and nothing is doubled.
    const wchar_t* shown;
  } cases[] = {
      {L"\r+CGMM: KT590\rOK\r", L"\r\n+CGMM: KT590\r\nOK\r"},
      {L"\r\n+CGMM: KT590\r\n\r\nOK\r\n", L"\r\n+CGMM: KT590\r\n\r\nOK\r\n"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    panel->ShowResponse(c.reply);
    EXPECT_EQ(panel->ResponseView()->GetText().str(), c.shown);
  }
  // A null reply is accepted and shown as empty text.
  panel->ShowResponse(nullptr);
  EXPECT_EQ(panel->ResponseView()->GetText().str(), L"");
}

TEST_F(AtSenderTest, PanelFloatsAt560By360AndADragStopsInsideTheParent) {
  QV_AT_Sender* panel = Open();
  Layout();
  EXPECT_EQ(panel->GetWidth(), 560);
  EXPECT_EQ(panel->GetHeight(), 360);
  EXPECT_EQ(panel->GetDragMargin(), 160);
  // Dragged by its title far past the right edge of the 1000-pixel parent.
  Mouse(WM_MOUSEMOVE, 100, 20);
  Mouse(WM_LBUTTONDOWN, 100, 20, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 700, 20, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 1500, 120, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 1500, 120);
  Layout();
  // The pointer moves 1400 to the right, but the left edge stops at 840 so that 160 pixels, the
  // drag margin, stay inside the parent. Downwards there is room, so the top follows the full 120
  // - 20 = 100.
  EXPECT_EQ(panel->GetPos().left, 1000 - 160);
  EXPECT_EQ(panel->GetPos().top, 100);
  EXPECT_EQ(panel->GetWidth(), 560) << "a move is not a resize";
}

}  // namespace
