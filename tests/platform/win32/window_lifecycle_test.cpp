// Creating and destroying windows: the creation messages and parameters,
// refusal in WM_CREATE, the destroy order, WM_CLOSE, owned windows, and the
// tree and geometry of parents and children.
#include <gtest/gtest.h>

#include "win32/errors.h"
#include "window_test_util.h"

using namespace window_test;

namespace {

// Creates, arranges and destroys windows of the recording class, then compares message order,
// return values and geometry with fixed expectations. Messages sent during a call are in the
// journal when the call returns; only posted ones, such as the WM_CLOSE here, need Drain. The
// journal and the current handler are shared by the tests, so both are reset beforehand, and the
// handler is cleared afterwards because its lambda may refer to locals of a finished test.
class WindowLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal::Get().Take();
    CurrentHandler() = nullptr;
  }
  void TearDown() override { CurrentHandler() = nullptr; }
};

TEST_F(WindowLifecycle, CreationMessagesCarryTheCreateParameters) {
  int marker = 0;
  LPVOID seenParams = nullptr;
  std::vector<UINT> order;
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM l, LRESULT&) {
    if (msg == WM_NCCREATE || msg == WM_CREATE) {
      // For both creation messages lParam points to a CREATESTRUCTW, which is valid only while the
      // message is handled; the caller's pointer is therefore kept in the window's user data.
      seenParams = reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(seenParams));
    }
    if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_SIZE || msg == WM_MOVE || msg == WM_SHOWWINDOW)
      order.push_back(msg);
    return false;
  };
  // The handler runs inside this call, before w has a value, so it has to use its own hwnd
  // argument.
  HWND w = CreateWindowExW(0, RecordingClass(), L"made", WS_POPUP | WS_VISIBLE, 5, 6, 70, 80, nullptr, nullptr,
                           nullptr, &marker);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(seenParams, &marker);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
  // Size and position are reported only after WM_CREATE has accepted the window, and WM_SHOWWINDOW
  // comes last because of WS_VISIBLE.
  const std::vector<UINT> expected{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  EXPECT_EQ(order, expected);
  wchar_t title[16] = {};
  GetWindowTextW(w, title, 16);
  EXPECT_STREQ(title, L"made");
  RECT rc{};
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 5);
  // Top 6 plus height 80.
  EXPECT_EQ(rc.bottom, 86);
  EXPECT_TRUE(IsWindowVisible(w));
  DestroyWindow(w);
}

TEST_F(WindowLifecycle, RefusalsAndBadArguments) {
  // A result of -1 from WM_CREATE refuses the window, so creation returns null.
  CurrentHandler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_CREATE) return false;
    r = -1;
    return true;
  };
  EXPECT_EQ(MakeTop(0, 0, 10, 10), nullptr);
  EXPECT_EQ(Journal::Get().Of(WM_NCDESTROY).size(), 1u);  // cleaned up
  CurrentHandler() = nullptr;
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), 1407u);
  // A WS_CHILD window cannot exist without a parent, and this gets a different error from the
  // unknown class above.
  EXPECT_EQ(CreateWindowExW(0, RecordingClass(), L"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), 1406u);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"RECORDINGWINDOW";
  EXPECT_EQ(RegisterClassExW(&wc), 0);  // already there, whatever the case
  // A value that was never a window handle has to be turned down with FALSE.
  EXPECT_FALSE(DestroyWindow(reinterpret_cast<HWND>(0x1234)));
  EXPECT_FALSE(IsWindow(nullptr));
}

TEST_F(WindowLifecycle, DestroyOrderKeepsChildrenAliveThroughWmDestroy) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND a = MakeChild(top, 0, 0, 50, 50, 1);
  HWND a1 = MakeChild(a, 0, 0, 10, 10, 11);
  HWND b = MakeChild(top, 50, 0, 50, 50, 2);
  std::vector<bool> childrenAliveAtTopDestroy;
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    // Noted inside the handler, since nothing is left alive to ask once DestroyWindow returns.
    if (msg == WM_DESTROY && hwnd == top) childrenAliveAtTopDestroy = {!!IsWindow(a), !!IsWindow(a1), !!IsWindow(b)};
    return false;
  };
  Journal::Get().Take();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seq;
  for (const Received& r : Journal::Get().Take())
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) seq.emplace_back(r.hwnd, r.msg);
  // WM_DESTROY goes down the tree, parent first and each branch to its end (a, then a1, then b).
  // WM_NCDESTROY then runs through the same list backwards, so a parent outlives its children.
  const std::vector<std::pair<HWND, UINT>> expected{
      {top, WM_DESTROY},  {a, WM_DESTROY},     {a1, WM_DESTROY},    {b, WM_DESTROY},
      {b, WM_NCDESTROY}, {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seq, expected);
  EXPECT_EQ(childrenAliveAtTopDestroy, (std::vector<bool>{true, true, true}));
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowLifecycle, CloseDestroysByDefaultAndOwnedWindowsGoFirst) {
  HWND owner = MakeTop(0, 0, 100, 100);
  HWND popup = CreateWindowExW(0, RecordingClass(), L"owned", WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, owner, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(GetParent(popup), owner);  // a top-level window's "parent" is its owner
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  Journal::Get().Take();
  // Only queued here. With no handler set, the default treatment of WM_CLOSE destroys the window
  // during Drain.
  PostMessageW(owner, WM_CLOSE, 0, 0);
  Drain();
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_FALSE(IsWindow(popup));
  const auto destroys = Journal::Get().Of(WM_DESTROY);
  ASSERT_EQ(destroys.size(), 2u);
  // The owned popup is destroyed before its owner.
  EXPECT_EQ(destroys[0].hwnd, popup);
}

TEST_F(WindowLifecycle, TreeAndCoordinates) {
  HWND top = MakeTop(100, 200, 300, 300);
  HWND a = MakeChild(top, 10, 20, 100, 100, 7);
  HWND b = MakeChild(a, 5, 5, 50, 50, 8);
  EXPECT_EQ(GetParent(b), a);
  EXPECT_EQ(GetAncestor(b, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, b));
  EXPECT_FALSE(IsChild(b, top));
  EXPECT_EQ(GetDlgItem(top, 7), a);
  EXPECT_EQ(GetDlgCtrlID(b), 8);
  RECT rc{};
  GetWindowRect(b, &rc);
  // Offsets add up along the parents: 100 + 10 + 5 = 115 across and 200 + 20 + 5 = 225 down.
  EXPECT_EQ(rc.left, 115);
  EXPECT_EQ(rc.top, 225);
  GetClientRect(b, &rc);
  EXPECT_EQ(rc.right, 50);
  POINT p{1, 2};
  ClientToScreen(b, &p);
  EXPECT_EQ(p.x, 116);
  EXPECT_EQ(p.y, 227);
  // The origin of a is at screen (110, 220), so x = 116 - 110 = 6.
  ScreenToClient(a, &p);
  EXPECT_EQ(p.x, 6);
  POINT q{0, 0};
  // From child to ancestor only the offsets between them count: 10 + 5 = 15 and 20 + 5 = 25,
  // wherever top stands on the screen.
  MapWindowPoints(b, top, &q, 1);
  EXPECT_EQ(q.x, 15);
  EXPECT_EQ(q.y, 25);
  // The first point lies in b, which starts at (115, 225); the second lies in a but before b
  // begins.
  EXPECT_EQ(WindowFromPoint(POINT{120, 230}), b);
  EXPECT_EQ(WindowFromPoint(POINT{112, 222}), a);
  // Z order: new children go below; HWND_TOP raises.
  HWND c = MakeChild(top, 0, 0, 5, 5, 9);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the order changes.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  // Sizes and WM_SIZE / WM_MOVE after SetWindowPos.
  Journal::Get().Take();
  // Both place and size differ from the (10, 20) and 100 x 100 given at creation, so one WM_MOVE
  // and one WM_SIZE are due.
  SetWindowPos(a, nullptr, 1, 2, 30, 40, SWP_NOZORDER);
  const auto sizes = Journal::Get().Of(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].lParam), 30);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 40);
  EXPECT_EQ(Journal::Get().Of(WM_MOVE).size(), 1u);
  Journal::Get().Take();
  SetWindowPos(a, nullptr, 1, 2, 30, 40, SWP_NOZORDER);  // no change: no WM_SIZE
  EXPECT_TRUE(Journal::Get().Of(WM_SIZE).empty());
  // Sizes are clamped, not refused: -5 becomes 0 and 99999 becomes 32767, the largest signed
  // 16-bit value.
  SetWindowPos(a, nullptr, 0, 0, -5, 99999, SWP_NOZORDER | SWP_NOMOVE);
  GetClientRect(a, &rc);
  EXPECT_EQ(rc.right, 0);
  EXPECT_EQ(rc.bottom, 32767);
  EnableWindow(a, FALSE);
  EXPECT_FALSE(IsWindowEnabled(a));
  DestroyWindow(top);
}

TEST_F(WindowLifecycle, ScreenAndWorkAreaOfTheHeadlessDisplay) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // The work area is the whole screen, with nothing reserved at the edges. The check for more than
  // 0 keeps two empty sizes from passing as equal.
  EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_GT(work.right, 0);
  // The size field has to be filled in before GetMonitorInfoW is called.
  MONITORINFO mi{sizeof(mi), {}, {}, 0};
  HWND w = MakeTop(0, 0, 10, 10);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcWork.right, work.right);
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  RECT rc{};
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.right - rc.left, work.right - work.left);
  // Restoring brings back the width of 10 from before the maximize.
  ShowWindow(w, SW_RESTORE);
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.right - rc.left, 10);
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  DestroyWindow(w);
}

}  // namespace
