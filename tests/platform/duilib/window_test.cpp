// The kit in a real window on the headless display: a skin window built by
// WindowImplBase and painted to PNG, clicks and text injected as input,
// per-control timers, asynchronous notifications from a worker thread, and
// the combo's drop-down list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "backend_skin.h"
#include "skin_dir.h"
#include "support/shot_path.h"
#include "win32/common_controls.h"
#include "win32/display.h"
#include "win32/messages.h"
#include "win32/window.h"

using namespace DuiLib;

namespace {

// The tests create real windows on the headless display, inject mouse and key input, and run the
// message loop through Pump until an expected state appears or time runs out. SkinWindow records
// the notifications it gets, focus changes excepted, and the tests read those records after
// pumping. WindowTest makes a new window from this skin for each test; the backend test brings its
// own window and skin. The headless display has to be chosen before a window is created, and
// positions may be read only after the first layout.
const char* kSkin =
    "<Window size=\"320,240\">\n"
    "  <Font id=\"5\" name=\"DejaVu Sans\" size=\"12\" default=\"true\"/>\n"
    "  <VerticalLayout name=\"root\" bkcolor=\"#FF202020\" inset=\"10,10,10,10\" childpadding=\"6\">\n"
    "    <Button name=\"ok\" height=\"30\" text=\"OK\" bkcolor=\"#FF00A2E8\"/>\n"
    "    <Edit name=\"edit\" height=\"26\" bkcolor=\"#FF333333\"/>\n"
    "    <Combo name=\"combo\" height=\"26\" bkcolor=\"#FF333333\" dropboxsize=\"0,200\">\n"
    "      <ListLabelElement text=\"first\" height=\"24\"/>\n"
    "      <ListLabelElement text=\"second\" height=\"24\"/>\n"
    "    </Combo>\n"
    "    <HorizontalLayout height=\"20\">\n"
    "      <Label name=\"cut\" width=\"60\" endellipsis=\"true\" text=\"a text far too long\"/>\n"
    "      <Label name=\"whole\" width=\"60\" endellipsis=\"true\" text=\"short\"/>\n"
    "      <Label name=\"tipped\" width=\"60\" text=\"x\" tooltip=\"its own tip\"/>\n"
    "    </HorizontalLayout>\n"
    "    <Control name=\"rest\" bkcolor=\"#FF339900\"/>\n"
    "  </VerticalLayout>\n"
    "</Window>\n";

class SkinWindow : public WindowImplBase {
 public:
  // Holds "type:sender" strings for counting and ordering; msgs holds the full messages at the
  // same indexes, for their parameters.
  std::vector<std::wstring> seen;
  std::vector<TNotifyUI> msgs;
  bool initSawButton = false;
  // The thread of the latest recorded notification only; each one overwrites it.
  std::thread::id notifyThread;

  LPCTSTR GetWindowClassName() const override { return L"KitTestWindow"; }
  CDuiString GetSkinFolder() override { return L""; }
  CDuiString GetSkinFile() override { return L"window.xml"; }
  // Looks for a control of the skin, so the flag is true only if the tree was already built and
  // attached at this point.
  void InitWindow() override { initSawButton = m_pm.FindControl(L"ok") != nullptr; }
  void Notify(TNotifyUI& msg) override {
    // Focus changes come along with clicks and would clutter the record; they are not passed to
    // the base class either.
    if (msg.sType == L"setfocus" || msg.sType == L"killfocus") return;
    // A message without a sender is recorded with nothing after the colon.
    seen.push_back(msg.sType.str() + L":" + (msg.pSender ? msg.pSender->GetName().str() : L""));
    msgs.push_back(msg);
    notifyThread = std::this_thread::get_id();
    WindowImplBase::Notify(msg);
  }
  int Count(const std::wstring& s) const { return static_cast<int>(std::count(seen.begin(), seen.end(), s)); }
  CPaintManagerUI& pm() { return m_pm; }
};

// Empties the queue, then tests the condition, and only then the deadline, so the condition is
// tested at least once. With a condition that is always false it serves as a fixed wait that keeps
// dispatching messages.
bool Pump(const std::function<bool()>& done, int timeoutMs = 3000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Sleeps until input arrives but for 5 ms at most, so that the condition and the deadline are
    // also looked at when no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

POINT Centre(CControlUI* c) {
  RECT r = c->GetPos();
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class WindowTest : public ::testing::Test {
 protected:
  // Runs once, before the first window of the suite is created.
  static void SetUpTestSuite() { win32::display::UseHeadless(); }
  void SetUp() override {
    skin.Write("window.xml", kSkin);
    // A popup without a frame has a client area equal to its size, so the skin gets its full 320
    // by 240.
    HWND hwnd = window.Create(nullptr, L"kit test", WS_POPUP | WS_VISIBLE, 0, 0, 0, 320, 240);
    ASSERT_NE(hwnd, nullptr);
    // Until the root has its width the controls have no final positions, and a click at a
    // control's centre would go astray.
    ASSERT_TRUE(Pump([&] { return window.pm().GetRoot() && window.pm().GetRoot()->GetWidth() == 320; }));
  }
  void TearDown() override {
    if (window.GetHWND()) DestroyWindow(window.GetHWND());
    // Keeps dispatching for 20 ms while the window object and the skin folder still exist, so that
    // late messages do not run into the next test.
    Pump([] { return false; }, 20);
  }
  // A fatal failure here leaves only this helper; the calling test goes on and fails at its next
  // wait.
  void ClickAt(POINT pt) {
    ASSERT_TRUE(win32::display::InjectMouse(window.GetHWND(), pt.x, pt.y, win32::display::MouseAction::LeftClick));
  }
  // Declared before the window and so destroyed after it, which keeps the resource folder and log
  // hook in place for the window's whole life.
  duilib_test::SkinDir skin;
  SkinWindow window;
};

TEST_F(WindowTest, SkinIsBuiltBeforeInitWindowAndPaintsToPng) {
  EXPECT_TRUE(window.initSawButton);
  EXPECT_EQ(window.Count(L"windowinit:root"), 1);
  std::string png = (skin.path() / "shot.png").string();
  ASSERT_TRUE(win32::display::WritePng(window.GetHWND(), png));
  if (const char* keep = std::getenv("DUILIB_SCREENSHOT_DIR"))
    std::filesystem::copy_file(png, testing_support::ShotPath(keep, "headless_window"),
                               std::filesystem::copy_options::overwrite_existing);
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  auto pixel = [&](POINT p) {
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    return *reinterpret_cast<const uint32_t*>(d + p.y * cairo_image_surface_get_stride(s) + p.x * 4) & 0xFFFFFF;
  };
  // The root's inset of 10 keeps its children away from the edge, so this is bare root background.
  EXPECT_EQ(pixel(POINT{3, 3}), 0x202020u);
  // The button starts at (10, 10); 4 pixels in from its corner the point is clear of the caption.
  EXPECT_EQ(pixel(POINT{14, 14}), 0x00A2E8u);
  // The fixed rows take 30 + 26 + 26 + 20 = 102 pixels and the four gaps 24. Of the 220 inside the
  // inset, 94 are left for this control, from y = 136 to 230.
  EXPECT_EQ(pixel(Centre(window.pm().FindControl(L"rest"))), 0x339900u);
  cairo_surface_destroy(s);
}

// The skin the X11 test draws under Xvfb, drawn here headless: the two
// pictures show the same controls in the same places.
TEST(HeadlessBackend, DrawsTheSkinTheX11TestDraws) {
  // This test does not use the WindowTest fixture, so it has to choose the display itself.
  win32::display::UseHeadless();
  duilib_test::SkinDir skin;
  skin.Write("backend.xml", duilib_test::kBackendSkin);
  struct BackendWindow : WindowImplBase {
    LPCTSTR GetWindowClassName() const override { return L"KitBackendWindow"; }
    CDuiString GetSkinFolder() override { return L""; }
    CDuiString GetSkinFile() override { return L"backend.xml"; }
    CPaintManagerUI& pm() { return m_pm; }
  } window;
  ASSERT_NE(window.Create(nullptr, L"kit backend test", WS_POPUP | WS_VISIBLE, 0, 40, 40, 300, 200), nullptr);
  ASSERT_TRUE(Pump([&] { return window.pm().GetRoot() && window.pm().GetRoot()->GetWidth() == 300; }));
  std::string png = (skin.path() / "backend.png").string();
  ASSERT_TRUE(win32::display::WritePng(window.GetHWND(), png));
  if (const char* keep = std::getenv("DUILIB_SCREENSHOT_DIR"))
    std::filesystem::copy_file(png, testing_support::ShotPath(keep, "headless_backend_skin"),
                               std::filesystem::copy_options::overwrite_existing);
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  auto pixel = [&](POINT p) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    return *reinterpret_cast<const uint32_t*>(d + p.y * cairo_image_surface_get_stride(s) + p.x * 4) & 0xFFFFFF;
  };
  const POINT ok = Centre(window.pm().FindControl(L"ok"));
  EXPECT_EQ(pixel(POINT{3, 3}), 0x202020u);
  // Ten pixels above the centre, to miss the caption.
  EXPECT_EQ(pixel(POINT{ok.x, ok.y - 10}), 0x00A2E8u);
  EXPECT_EQ(pixel(Centre(window.pm().FindControl(L"rest"))), 0x339900u);
  cairo_surface_destroy(s);
  // Without the fixture's TearDown the window is closed here, while the local window object and
  // skin still exist.
  DestroyWindow(window.GetHWND());
  Pump([] { return false; }, 20);
}

TEST_F(WindowTest, InjectedClickAndTextReachTheControls) {
  ClickAt(Centre(window.pm().FindControl(L"ok")));
  ASSERT_TRUE(Pump([&] { return window.Count(L"click:ok") == 1; }));
  EXPECT_EQ(window.notifyThread, std::this_thread::get_id());
  ClickAt(Centre(window.pm().FindControl(L"edit")));
  // InjectText names no window or control, so the edit must hold the focus before the text is
  // sent.
  ASSERT_TRUE(Pump([&] { return window.pm().GetFocus() == window.pm().FindControl(L"edit"); }));
  ASSERT_TRUE(win32::display::InjectText(L"AT+CGMR"));
  ASSERT_TRUE(Pump([&] { return window.pm().FindControl(L"edit")->GetText() == L"AT+CGMR"; }));
}

TEST_F(WindowTest, ControlTimersArriveAsTimerNotificationsUntilKilled) {
  CControlUI* root = window.pm().GetRoot();
  ASSERT_TRUE(window.pm().SetTimer(root, 999, 5));
  // At least three, not exactly: how many ticks arrive before the condition is tested depends on
  // scheduling.
  ASSERT_TRUE(Pump([&] { return window.Count(L"timer:root") >= 3; }));
  for (const TNotifyUI& m : window.msgs) {
    if (m.sType == L"timer") {
      EXPECT_EQ(m.wParam, 999u);
    }
  }
  ASSERT_TRUE(window.pm().KillTimer(root, 999));
  // Nothing is dispatched between the kill and this count, so a tick still waiting in the queue
  // would raise the count below and fail the test. The 60 ms wait spans 12 periods of 5 ms.
  int count = window.Count(L"timer:root");
  Pump([] { return false; }, 60);
  EXPECT_EQ(window.Count(L"timer:root"), count);
}

TEST_F(WindowTest, AsyncNotificationsFromAWorkerArriveOnTheWindowThreadInOrder) {
  CControlUI* root = window.pm().GetRoot();
  constexpr int kCount = 300;
  std::thread worker([&] {
    // The last argument asks for asynchronous delivery, and the loop index travels as lParam so
    // that the order can be checked.
    for (int i = 0; i < kCount; ++i) window.pm().SendNotify(root, L"pageshow", 102, i, true);
  });
  bool done = Pump([&] { return window.Count(L"pageshow:root") == kCount; }, 5000);
  // Joined before the assertion: a fatal failure returns from the test, and destroying a thread
  // that is still joinable ends the process.
  worker.join();
  ASSERT_TRUE(done);
  LPARAM expect = 0;
  for (const TNotifyUI& m : window.msgs) {
    if (m.sType == L"pageshow") {
      // Expects 0 to 299 without a gap, so a lost, repeated or swapped message fails here.
      EXPECT_EQ(m.lParam, expect++);
    }
  }
  EXPECT_EQ(window.notifyThread, std::this_thread::get_id());
}

TEST_F(WindowTest, ComboListOpensAfterPreDropDownAndSelectsOnlyOnChange) {
  auto* combo = static_cast<CComboUI*>(window.pm().FindControl(L"combo"));
  ClickAt(Centre(combo));
  ASSERT_TRUE(Pump([&] { return combo->IsDropped(); }));
  ASSERT_GE(window.seen.size(), 2u);
  auto pre = std::find(window.seen.begin(), window.seen.end(), L"predropdown:combo");
  auto drop = std::find(window.seen.begin(), window.seen.end(), L"dropdown:combo");
  ASSERT_NE(pre, window.seen.end());
  EXPECT_LT(pre, drop);
  // The list window lies under the combo: its second item is 24 + 12 pixels down.
  HWND list = FindWindowW(L"ComboDropWnd", nullptr);
  ASSERT_NE(list, window.GetHWND());
  // Coordinates are relative to the list window. Counting one pixel above the first item, the
  // second spans 25 to 49 and 37 is its middle.
  ASSERT_TRUE(win32::display::InjectMouse(list, 20, 1 + 24 + 12, win32::display::MouseAction::LeftClick));
  ASSERT_TRUE(Pump([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText(), L"second");
  EXPECT_EQ(window.Count(L"itemselect:combo"), 1);
  // The same item again: the list closes, nothing is raised.
  ClickAt(Centre(combo));
  ASSERT_TRUE(Pump([&] { return combo->IsDropped(); }));
  // Looked up again, because the handle from the first opening may belong to a window that is
  // gone.
  list = FindWindowW(L"ComboDropWnd", nullptr);
  ASSERT_TRUE(win32::display::InjectMouse(list, 20, 1 + 24 + 12, win32::display::MouseAction::LeftClick));
  ASSERT_TRUE(Pump([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(window.Count(L"itemselect:combo"), 1);
  // Once the list is closed, its items must report the main window's manager.
  EXPECT_EQ(combo->GetItemAt(0)->GetManager(), &window.pm());
}

// A list longer than its drop box: the wheel over the open list scrolls the
// list, and a key that moves the selection brings the chosen item into view.
TEST_F(WindowTest, TheOpenListScrollsByTheWheelAndFollowsTheKeys) {
  auto* combo = static_cast<CComboUI*>(window.pm().FindControl(L"combo"));
  // With the two items of the skin this makes 12 of 24 pixels each, 288 in all against a box
  // height of 100, so the list has to scroll.
  for (int i = 0; i < 10; ++i) {
    auto* item = new CListLabelElementUI();
    item->SetText((L"more " + std::to_wstring(i)).c_str());
    item->SetFixedHeight(24);
    combo->Add(item);
  }
  combo->SetDropBoxSize(SIZE{0, 100});
  ClickAt(Centre(combo));
  ASSERT_TRUE(Pump([&] { return combo->IsDropped(); }));
  HWND list = FindWindowW(L"ComboDropWnd", nullptr);
  ASSERT_NE(list, nullptr);
  // Taken before the wheel turns, as the value the scrolled position is compared with.
  const LONG firstTop = combo->GetItemAt(0)->GetPos().top;
  RECT frame{};
  GetWindowRect(list, &frame);
  // -120 is one wheel notch towards the user: the content moves up, and the first item's top
  // becomes smaller.
  ASSERT_TRUE(win32::display::InjectMouse(list, 20, 30, win32::display::MouseAction::Wheel, -120));
  EXPECT_TRUE(Pump([&] { return combo->GetItemAt(0)->GetPos().top < firstTop; }));
  ASSERT_TRUE(win32::display::InjectKey(VK_END, true));
  ASSERT_TRUE(win32::display::InjectKey(VK_END, false));
  ASSERT_TRUE(Pump([&] { return combo->GetCurSel() == combo->GetCount() - 1; }));
  const LONG height = frame.bottom - frame.top;
  EXPECT_TRUE(Pump([&] {
    // Item positions are relative to the list window, so the item is wholly in view when it lies
    // between 0 and the window's height.
    const RECT last = combo->GetItemAt(combo->GetCount() - 1)->GetPos();
    return last.top >= 0 && last.bottom <= height;
  })) << combo->GetItemAt(combo->GetCount() - 1)->GetPos().bottom << " in " << height;
  // Closes the list, so that TearDown does not start with it open.
  ASSERT_TRUE(win32::display::InjectKey(VK_ESCAPE, true));
  ASSERT_TRUE(win32::display::InjectKey(VK_ESCAPE, false));
  ASSERT_TRUE(Pump([&] { return !combo->IsDropped(); }));
}

// The mouse at rest on a control shows its tooltip; a label without one
// whose text is cut short shows its whole text; a label whose text fits
// shows none. Moving on to another control puts the tooltip away.
TEST_F(WindowTest, ResponseToAMouseAtRestIsTheTooltipOrTheWholeCutText) {
  struct Case {
    const wchar_t* control;
    const wchar_t* tip;  // null: none
  };
  const Case cases[] = {{L"cut", L"a text far too long"}, {L"whole", nullptr}, {L"tipped", L"its own tip"}};
  // The marker stands for both no tooltip window and a hidden one, and keeps them apart from a
  // visible tip with empty text.
  auto shownTip = [&]() -> std::wstring {
    const HWND tip = window.pm().GetTooltipWindow();
    if (!tip || !IsWindowVisible(tip)) return L"<none>";
    // The tooltip copies its text into this buffer, so it must hold the longest tip expected; the
    // longest here has 19 characters.
    wchar_t text[80] = {};
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    // The owner window and the id together pick the tool whose text is returned.
    ti.hwnd = window.GetHWND();
    ti.uId = 1;
    ti.lpszText = text;
    SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti));
    return text;
  };
  for (const Case& c : cases) {
    // Elsewhere first, so that the control is entered anew.
    const POINT away = Centre(window.pm().FindControl(L"ok"));
    win32::display::InjectMouse(window.GetHWND(), away.x, away.y, win32::display::MouseAction::Move);
    // Gives the tip of the previous case up to a second to go; the result is not checked here.
    Pump([&] { return shownTip() == L"<none>"; }, 1000);
    const POINT at = Centre(window.pm().FindControl(c.control));
    win32::display::InjectMouse(window.GetHWND(), at.x, at.y, win32::display::MouseAction::Move);
    if (c.tip) {
      EXPECT_TRUE(Pump([&] { return shownTip() == c.tip; }, 2000)) << "shown: " << win32::WideToUtf8(shownTip());
    } else {
      Pump([] { return false; }, 800);  // past the hover time
      EXPECT_EQ(shownTip(), L"<none>");
    }
  }
  const POINT away = Centre(window.pm().FindControl(L"rest"));
  win32::display::InjectMouse(window.GetHWND(), away.x, away.y, win32::display::MouseAction::Move);
  EXPECT_TRUE(Pump([&] { return shownTip() == L"<none>"; }, 1000));
  // A control that goes away below the resting pointer (as "maximise" does
  // when clicked) shows no tooltip.
  // The pointer's arrival and rest are sent at once, so that no slowness
  // lets the rest come before the control goes.
  const POINT at = Centre(window.pm().FindControl(L"tipped"));
  // SendMessageW runs the window procedure before it returns, so the control is hidden exactly
  // between the pointer's arrival and its rest.
  SendMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  window.pm().FindControl(L"tipped")->SetVisible(false);
  SendMessageW(window.GetHWND(), WM_MOUSEHOVER, 0, MAKELPARAM(at.x, at.y));
  Pump([] { return false; }, 100);
  EXPECT_EQ(shownTip(), L"<none>");
}

}  // namespace
