// The rich edit as a log view: text set, appended and replaced from code,
// the vertical scroll bar following new text to the end with autovscroll,
// and typing of several lines.
#include <gtest/gtest.h>

#include <string>

#include "skin_dir.h"

using namespace DuiLib;

namespace {

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin.Write("rich.xml",
               "<Window size=\"200,120\"><VerticalLayout>"
               "<RichEdit name=\"log\" height=\"80\" readonly=\"true\" multiline=\"true\" vscrollbar=\"true\" "
               "autovscroll=\"true\" textpadding=\"4,3,4,3\"/>"
               "<RichEdit name=\"input\" height=\"40\"/>"
               "</VerticalLayout></Window>");
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"rich.xml", nullptr, nullptr, &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    pm.SetInitSize(200, 120);
    pm.UpdateLayout();
    log = static_cast<CRichEditUI*>(pm.FindControl(L"log"));
    input = static_cast<CRichEditUI*>(pm.FindControl(L"input"));
  }
  duilib_test::SkinDir skin;
  CPaintManagerUI pm;
  CRichEditUI* log = nullptr;
  CRichEditUI* input = nullptr;
};

TEST_F(RichEditTest, AppendAndReplaceEditTheTextFromCode) {
  log->SetText(L"OK\r\n");
  log->AppendText(L"+CSQ: 20,99\r\n");
  EXPECT_EQ(log->GetText(), L"OK\r\n+CSQ: 20,99\r\n");
  log->SetSel(0, 2);
  log->ReplaceSel(L"ERROR");
  EXPECT_EQ(log->GetText(), L"ERROR\r\n+CSQ: 20,99\r\n");
  EXPECT_EQ(log->GetTextLength(), static_cast<long>(log->GetText().GetLength()));
  // Read-only refuses typing but not code.
  pm.SetFocus(log);
  TEventUI ch{};
  ch.Type = UIEVENT_CHAR;
  ch.chKey = L'z';
  log->Event(ch);
  EXPECT_EQ(log->GetText(), L"ERROR\r\n+CSQ: 20,99\r\n");
}

TEST_F(RichEditTest, AutoVScrollFollowsNewTextToTheEnd) {
  std::wstring lines;
  for (int i = 0; i < 40; ++i) lines += L"line " + std::to_wstring(i) + L"\r\n";
  log->SetText(lines.c_str());
  CScrollBarUI* bar = log->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsVisible());
  EXPECT_GT(bar->GetScrollRange(), 0);
  EXPECT_EQ(log->GetScrollPos().cy, log->GetScrollRange().cy);
  log->HomeUp();
  EXPECT_EQ(log->GetScrollPos().cy, 0);
  log->AppendText(L"more\r\nmore\r\n");
  EXPECT_EQ(log->GetScrollPos().cy, log->GetScrollRange().cy);
  // Short text hides the bar again.
  log->SetText(L"short");
  EXPECT_FALSE(bar->IsVisible());
}

TEST_F(RichEditTest, TypingKeepsLinesAndRaisesTextChanged) {
  struct Rec : INotifyUI {
    int changes = 0;
    void Notify(TNotifyUI& m) override { changes += m.sType == DUI_MSGTYPE_TEXTCHANGED; }
  } rec;
  pm.AddNotifier(&rec);
  pm.SetFocus(input);
  for (wchar_t c : std::wstring(L"ab\rc")) {
    TEventUI ev{};
    ev.Type = UIEVENT_CHAR;
    ev.chKey = c;
    input->Event(ev);
  }
  EXPECT_EQ(input->GetText(), L"ab\r\nc");
  EXPECT_EQ(rec.changes, 4);
  pm.RemoveNotifier(&rec);
}

}  // namespace
