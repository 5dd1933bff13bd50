// The rich edit as a log view: text set, appended and replaced from code,
// the vertical scroll bar following new text to the end with autovscroll,
// and typing of several lines.
#include <gtest/gtest.h>

#include <cairo.h>

#include <set>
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

// Text set while the view is hidden is measured when it is shown: the bar
// and the end position follow the text that arrived meanwhile.
TEST_F(RichEditTest, TextSetWhileHiddenIsLaidOutWhenShown) {
  log->SetVisible(false);
  pm.UpdateLayout();
  std::wstring lines;
  for (int i = 0; i < 40; ++i) lines += L"line " + std::to_wstring(i) + L"\r\n";
  log->SetText(lines.c_str());
  log->SetVisible(true);
  pm.UpdateLayout();
  CScrollBarUI* bar = log->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_GT(log->GetScrollRange().cy, 0);
  EXPECT_EQ(log->GetScrollPos().cy, log->GetScrollRange().cy);
}

// The kept layout follows every input of the wrapping: a narrower view, a
// larger font and a longer text each give more lines.
TEST_F(RichEditTest, TheKeptLayoutFollowsWidthFontAndText) {
  std::wstring words;
  for (int i = 0; i < 30; ++i) words += L"word" + std::to_wstring(i) + L" ";
  log->SetText(words.c_str());
  const int wide = log->GetScrollRange().cy;
  ASSERT_GT(wide, 0);
  log->SetFixedWidth(120);
  pm.UpdateLayout();
  const int narrow = log->GetScrollRange().cy;
  EXPECT_GT(narrow, wide);
  pm.AddFont(9, L"DejaVu Sans", 24, false, false, false);
  log->SetFont(9);
  const int large = log->GetScrollRange().cy;
  EXPECT_GT(large, narrow);
  log->SetText((words + words).c_str());
  EXPECT_GT(log->GetScrollRange().cy, large);
}

// A view painted on targets with different font settings draws on each
// with its own: without antialiasing the text's pixels take only two
// values, the text's and the background's.
TEST_F(RichEditTest, EachTargetGetsTheTextInItsOwnFontSettings) {
  log->SetText(L"Antialiased 0123456789");
  const RECT rc = log->GetPos();
  auto colours = [&](cairo_antialias_t antialias) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 120);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    HDC dc = win32::gdi::CreateDcForCairo(cr, 200, 120);
    pm.PaintToDC(dc, RECT{0, 0, 200, 120});
    cairo_surface_flush(surface);
    std::set<uint32_t> seen;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (LONG y = rc.top + 3; y < rc.top + 20; ++y)
      for (LONG x = rc.left + 4; x < rc.right - 20; ++x)
        seen.insert(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
    win32::gdi::DeleteDcForCairo(dc);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return seen.size();
  };
  EXPECT_GT(colours(CAIRO_ANTIALIAS_GRAY), 2u);
  EXPECT_LE(colours(CAIRO_ANTIALIAS_NONE), 2u);
  EXPECT_GT(colours(CAIRO_ANTIALIAS_GRAY), 2u);
}

}  // namespace
