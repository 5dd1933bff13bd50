// Input on the headless display: clicks reach the child under the point in
// its client coordinates, capture, double clicks, mouse leave, focus and
// keyboard routing (keys to the focus window, WM_CHAR from TranslateMessage),
// and the key state.
#include <gtest/gtest.h>

#include "window_test_util.h"

using namespace window_test;
using win32::display::InjectKey;
using win32::display::InjectMouse;
using win32::display::InjectText;
using win32::display::MouseAction;

namespace {

// Injects mouse and keyboard events into a small window tree and checks which window procedure
// receives what. Injected events wait until Drain or a hand-written loop dispatches them, so a
// test injects, pumps, then reads the journal. Take empties the journal, while Of only looks, so
// counts from Of add up until the next Take. The handler set through CurrentHandler sees messages
// before default processing: returning false lets that go on, true ends it with the handler's own
// result.
class WindowInput : public ::testing::Test {
 protected:
  // The handler is cleared before the windows are made, so a leftover one sees no creation
  // messages. The closing Drain and Take throw the creation traffic away, because the tests count
  // messages exactly.
  void SetUp() override {
    CurrentHandler() = nullptr;
    // The client area of top_ starts right at screen (300, 200); the cursor and wheel checks count
    // on that. In top_'s coordinates inner_ starts at (200 + 50, 0 + 60) = (250, 60) and ends
    // before (350, 160).
    top_ = MakeTop(300, 200, 400, 300);
    left_ = MakeChild(top_, 0, 0, 200, 300, 1);
    right_ = MakeChild(top_, 200, 0, 200, 300, 2);
    inner_ = MakeChild(right_, 50, 60, 100, 100, 3);
    Drain();
    Journal::Get().Take();
  }
  void TearDown() override {
    // Must come before DestroyWindow, which sends messages: a handler may hold references to
    // locals of the test body, and those are gone by now.
    CurrentHandler() = nullptr;
    ReleaseCapture();
    DestroyWindow(top_);
  }

  // Take drops the other messages too, so read those first if a test needs them. WM_MOUSELEAVE and
  // WM_MOUSEHOVER lie outside this range and are not returned.
  std::vector<Received> Mouse() {
    std::vector<Received> out;
    for (const Received& r : Journal::Get().Take())
      if (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST) out.push_back(r);
    return out;
  }

  HWND top_ = nullptr, left_ = nullptr, right_ = nullptr, inner_ = nullptr;
};

TEST_F(WindowInput, ClicksGoToTheChildUnderThePointInClientCoordinates) {
  struct Case {
    int x, y;
    int window;  // 0 left, 1 right, 2 inner
    int cx, cy;
  };
  // For example (260, 70) is (260 - 250, 70 - 60) = (10, 10) in inner_. (349, 159) is its last
  // pixel, and one step further (350, 160) belongs to right_ again, at x = 350 - 200 = 150.
  const Case cases[] = {{10, 20, 0, 10, 20}, {210, 20, 1, 10, 20}, {260, 70, 2, 10, 10},
                        {349, 159, 2, 99, 99}, {350, 160, 1, 150, 160}};
  const HWND windows[] = {left_, right_, inner_};
  for (const Case& c : cases) {
    ASSERT_TRUE(InjectMouse(top_, c.x, c.y, MouseAction::LeftClick));
    Drain();
    const auto got = Mouse();
    ASSERT_EQ(got.size(), 3u) << c.x << "," << c.y;  // move, down, up
    EXPECT_EQ(got[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(got[2].msg, static_cast<UINT>(WM_LBUTTONUP));
    for (const Received& r : got) {
      EXPECT_EQ(r.hwnd, windows[c.window]) << c.x << "," << c.y;
      EXPECT_EQ(GET_X_LPARAM(r.lParam), c.cx);
      EXPECT_EQ(GET_Y_LPARAM(r.lParam), c.cy);
    }
    // The button flags describe the state after the event, so the button is set on the press and
    // already clear on the release.
    EXPECT_EQ(got[1].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(got[2].wParam & MK_LBUTTON, 0u);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 300 + c.x);
    EXPECT_EQ(p.y, 200 + c.y);
  }
  // Wheel: screen coordinates, the delta in the high word.
  ASSERT_TRUE(InjectMouse(top_, 10, 10, MouseAction::Wheel, -240));
  Drain();
  const auto wheel = Mouse();
  ASSERT_FALSE(wheel.empty());
  // Only the last message is looked at, since a move may precede the wheel. Its x stays in screen
  // coordinates: 300 + 10 = 310.
  EXPECT_EQ(wheel.back().msg, static_cast<UINT>(WM_MOUSEWHEEL));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.back().wParam), -240);
  EXPECT_EQ(GET_X_LPARAM(wheel.back().lParam), 310);
}

TEST_F(WindowInput, CaptureTakesAllMouseInputAndDisabledWindowsGetNone) {
  SetCapture(inner_);
  InjectMouse(top_, 10, 10, MouseAction::LeftDown);
  Drain();
  auto got = Mouse();
  // A move and the press. Both points lie over left_, so only the capture can bring them to
  // inner_.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].hwnd, inner_);
  EXPECT_EQ(GET_X_LPARAM(got[1].lParam), 10 - 250);  // outside: negative client coordinates
  ReleaseCapture();
  // ReleaseCapture sends this message directly, so no Drain is needed before looking.
  const auto changed = Journal::Get().Of(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].hwnd, inner_);
  // Ends the press begun above, so the next clicks start with no button held.
  InjectMouse(top_, 10, 10, MouseAction::LeftUp);
  Drain();
  Journal::Get().Take();
  // A disabled child passes the click to its parent; a disabled top-level
  // window gets nothing.
  EnableWindow(inner_, FALSE);
  InjectMouse(top_, 260, 70, MouseAction::LeftClick);
  Drain();
  got = Mouse();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].hwnd, right_);
  EnableWindow(top_, FALSE);
  InjectMouse(top_, 10, 10, MouseAction::LeftClick);
  Drain();
  EXPECT_TRUE(Mouse().empty());
  EnableWindow(top_, TRUE);
}

TEST_F(WindowInput, DoubleClickAndMouseLeave) {
  ASSERT_TRUE(InjectMouse(top_, 20, 20, MouseAction::DoubleClick));
  Drain();
  // Moves are left out; what counts is that the second press arrives as WM_LBUTTONDBLCLK in place
  // of a second WM_LBUTTONDOWN.
  std::vector<UINT> msgs;
  for (const Received& r : Mouse())
    if (r.msg != WM_MOUSEMOVE) msgs.push_back(r.msg);
  const std::vector<UINT> expected{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
  EXPECT_EQ(msgs, expected);

  // The double click left the pointer at (20, 20), inside left_, so there is something to leave.
  // The move to x = 250 crosses into right_.
  TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, left_, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  InjectMouse(top_, 250, 20, MouseAction::Move);
  Drain();
  const auto leaves = Journal::Get().Of(WM_MOUSELEAVE);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].hwnd, left_);
  // Once per request.
  InjectMouse(top_, 20, 20, MouseAction::Move);
  InjectMouse(top_, 250, 20, MouseAction::Move);
  Drain();
  // Still the one from before: the second crossing had no new TrackMouseEvent request behind it.
  EXPECT_EQ(Journal::Get().Of(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(WindowInput, HoverArrivesAfterTheMouseRests) {
  // Puts the pointer to rest over left_ and handles the move before the 30 ms hover request is
  // made.
  InjectMouse(top_, 30, 30, MouseAction::Move);
  Drain();
  TRACKMOUSEEVENT t{sizeof(t), TME_HOVER, left_, 30};
  ASSERT_TRUE(TrackMouseEvent(&t));
  EXPECT_TRUE(PumpUntil([] { return !Journal::Get().Of(WM_MOUSEHOVER).empty(); }, 1000));
  const auto hover = Journal::Get().Of(WM_MOUSEHOVER);
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(hover[0].lParam), 30);
}

TEST_F(WindowInput, KeysGoToTheFocusWindowAndTranslateIntoCharacters) {
  SetFocus(inner_);
  EXPECT_EQ(GetFocus(), inner_);
  const auto gained = Journal::Get().Of(WM_SETFOCUS);
  ASSERT_FALSE(gained.empty());
  EXPECT_EQ(gained.back().hwnd, inner_);
  Journal::Get().Take();
  struct Case {
    std::vector<UINT> keys;  // pressed in order, released in reverse
    std::wstring chars;
  };
  const Case cases[] = {{{'A'}, L"a"},
                        {{VK_SHIFT, 'A'}, L"A"},
                        {{VK_SHIFT, '1'}, L"!"},
                        {{VK_CONTROL, 'C'}, L"\x03"},
                        {{VK_RETURN}, L"\r"},
                        {{VK_LEFT}, L""},
                        {{VK_OEM_MINUS}, L"-"}};
  for (const Case& c : cases) {
    // Reverse release keeps modifiers down around the key: Shift down, A down, A up, Shift up.
    for (UINT k : c.keys) InjectKey(k, true);
    for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) InjectKey(*it, false);
    Drain();
    std::wstring typed;
    int downs = 0;
    for (const Received& r : Journal::Get().Take()) {
      if (r.msg == WM_CHAR) typed += static_cast<wchar_t>(r.wParam);
      // Modifiers count as key downs as well, so {VK_SHIFT, 'A'} gives two downs but one
      // character.
      if (r.msg == WM_KEYDOWN) {
        ++downs;
        EXPECT_EQ(r.hwnd, inner_);
      }
    }
    EXPECT_EQ(typed, c.chars);
    EXPECT_EQ(downs, static_cast<int>(c.keys.size()));
  }
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // all released

  // Key state while a key is down, as of the messages retrieved.
  SHORT stateInHandler = 0;
  CurrentHandler() = [&](HWND, UINT msg, WPARAM w, LPARAM, LRESULT&) {
    if (msg == WM_KEYDOWN && w == 'X') stateInHandler = GetKeyState(VK_CONTROL);
    return false;
  };
  // All four events are queued before Drain, so Ctrl's release is already injected when the
  // handler sees X. The negative value (high bit set, key down) shows that GetKeyState follows the
  // messages retrieved, not the injections.
  InjectKey(VK_CONTROL, true);
  InjectKey('X', true);
  InjectKey('X', false);
  InjectKey(VK_CONTROL, false);
  Drain();
  EXPECT_LT(stateInHandler, 0);

  // Text arrives as WM_CHAR at the focus window; focus moves with WM_KILLFOCUS.
  SetFocus(left_);
  const auto lost = Journal::Get().Of(WM_KILLFOCUS);
  ASSERT_FALSE(lost.empty());
  EXPECT_EQ(lost.back().hwnd, inner_);
  Journal::Get().Take();
  ASSERT_TRUE(InjectText(L"h\u00e9!"));
  Drain();
  std::wstring text;
  for (const Received& r : Journal::Get().Of(WM_CHAR)) {
    EXPECT_EQ(r.hwnd, left_);
    text += static_cast<wchar_t>(r.wParam);
  }
  EXPECT_EQ(text, L"h\u00e9!");
  // Alt+key is a system key.
  Journal::Get().Take();
  InjectKey(VK_MENU, true);
  InjectKey(VK_F4, true);
  InjectKey(VK_F4, false);
  InjectKey(VK_MENU, false);
  // Setting this after the injections is early enough, as the keys are dispatched only in Drain.
  CurrentHandler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_SYSKEYDOWN) return false;  // keep DefWindowProc from closing the window
    r = 0;
    return true;
  };
  Drain();
  const auto sys = Journal::Get().Of(WM_SYSKEYDOWN);
  // One for Alt itself and one for F4. Bit 29 of lParam, checked below, says that Alt was held.
  ASSERT_EQ(sys.size(), 2u);
  EXPECT_EQ(sys[1].wParam, static_cast<WPARAM>(VK_F4));
  EXPECT_NE(sys[1].lParam & (1 << 29), 0);
  EXPECT_TRUE(IsWindow(top_));
}

TEST_F(WindowInput, DialogKeysFollowTheFocusWindowsDialogCode) {
  // The focus window wants characters but not arrows: arrows, Enter and Esc
  // are the dialog's; characters are delivered once.
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg == WM_GETDLGCODE && hwnd == inner_) {
      r = DLGC_WANTCHARS;
      return true;
    }
    return false;
  };
  SetFocus(inner_);
  Journal::Get().Take();
  for (UINT k : {static_cast<UINT>('Q'), VK_DOWN, VK_RETURN, VK_ESCAPE}) {
    InjectKey(k, true);
    InjectKey(k, false);
  }
  MSG m{};
  // Replaces Drain, because IsDialogMessageW must see each message first and one it has handled
  // must not be translated or dispatched again. The limit of 1000 keeps a message that returns
  // forever from hanging the test.
  for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (!IsDialogMessageW(top_, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  std::vector<UINT> downs;
  std::wstring chars;
  std::vector<WPARAM> commands;
  for (const Received& r : Journal::Get().Take()) {
    if (r.msg == WM_KEYDOWN) downs.push_back(static_cast<UINT>(r.wParam));
    if (r.msg == WM_CHAR) chars += static_cast<wchar_t>(r.wParam);
    if (r.msg == WM_COMMAND) commands.push_back(LOWORD(r.wParam));
  }
  EXPECT_EQ(downs, std::vector<UINT>{'Q'});
  EXPECT_EQ(chars, L"q");
  // Enter becomes IDOK and Esc becomes IDCANCEL, so neither shows up as a key down; the arrow
  // leaves no command.
  EXPECT_EQ(commands, (std::vector<WPARAM>{IDOK, IDCANCEL}));
}

}  // namespace
