// The clipboard and global memory blocks, and the tooltip control.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "win32/clipboard.h"
#include "win32/common_controls.h"
#include "win32/errors.h"
#include "window_test_util.h"

using namespace window_test;

namespace {

// Returns an unlocked movable block holding the text and its terminator. The caller owns it until
// SetClipboardData accepts it.
HGLOBAL WideBlock(const wchar_t* text) {
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(h), text, bytes);
  GlobalUnlock(h);
  return h;
}

TEST(Clipboard, TextRoundTripsAndConvertsBetweenFormats) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // On success the clipboard owns the block, so the test does not free it.
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, WideBlock(L"AT+CGMR \u00b5")), nullptr);
  ASSERT_TRUE(CloseClipboard());
  // Only wide text was stored; CF_TEXT is offered because it can be converted from it.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE w = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(w)), L"AT+CGMR \u00b5");
  GlobalUnlock(w);
  HANDLE n = GetClipboardData(CF_TEXT);
  ASSERT_NE(n, nullptr);
  // The narrow form is UTF-8: U+00B5 becomes the two bytes C2 B5.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(n)), "AT+CGMR \xC2\xB5");
  GlobalUnlock(n);
  // Another thread cannot open it meanwhile.
  BOOL otherOpened = TRUE;
  // Joined within the same statement, so otherOpened is written before it is read.
  std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
  // Closed: no access.
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, WideBlock(L"x")), nullptr);
  EXPECT_FALSE(EmptyClipboard());
}

TEST(GlobalMemory, StaleHandlesAreRefused) {
  // GHND asks for a movable block filled with zeros, which the loop below checks.
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  const auto* p = static_cast<const unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  // GlobalFree returns null on success and the handle itself on failure, so getting h back means
  // the second free was refused.
  EXPECT_EQ(GlobalFree(h), h);
  int local = 0;
  EXPECT_EQ(GlobalLock(&local), nullptr);
}

TEST(Tooltip, TrackingShowsTheToolTextAndHides) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND owner = MakeTop(0, 0, 300, 200);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                             0, 0, owner, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  wchar_t text[] = L"RSRP -95 dBm";
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  // A tracking tool appears on TTM_TRACKACTIVATE instead of on hover, and TTF_ABSOLUTE puts it
  // exactly at the tracked point, here (40, 60).
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = owner;
  ti.lpszText = text;
  ti.rect = RECT{0, 0, 50, 50};
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 200);
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(40, 60));
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_TRUE(IsWindowVisible(tip));
  RECT rc{};
  GetWindowRect(tip, &rc);
  EXPECT_EQ(rc.left, 40);
  EXPECT_EQ(rc.top, 60);
  EXPECT_GT(rc.right - rc.left, 12);
  // The 200 limits the text; the other 12 leave room for the tip's margins and border. Being wider
  // than 12 shows that the text was measured.
  EXPECT_LE(rc.right - rc.left, 212);
  wchar_t other[] = L"x";
  ti.lpszText = other;
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  wchar_t got[80] = {};
  TOOLINFOW q{};
  q.cbSize = sizeof(q);
  // The tool is looked up by owner window and id. The id is left at 0 here as it was in ti, so
  // both structures name the same tool.
  q.hwnd = owner;
  q.lpszText = got;
  EXPECT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&q)));
  EXPECT_STREQ(got, L"x");
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(GetActiveWindow(), owner);  // the tip never took the activation
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(tip));  // owned: destroyed with its owner
}

}  // namespace
