// The workbench's window without a module: the host dialog's own buttons
// never show, take the focus or end the program; every way of closing runs
// the close sequence; the maximise button fills the work area's rectangle; a
// size change from outside lays the window out again; the two layouts and
// the drawers have their sizes, the main container fills the window in each
// layout and maximised, and the window carries the main window's title.
#include <signal.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/shot_path.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

RECT WindowRect(HWND hwnd) {
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  return rc;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// A PNG file's pixels as 0xRRGGBB.
class Picture {
 public:
  explicit Picture(const std::string& path) : s_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Picture() { cairo_surface_destroy(s_); }
  unsigned At(int x, int y) const {
    if (cairo_surface_status(s_) != CAIRO_STATUS_SUCCESS || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s_) ||
        y >= cairo_image_surface_get_height(s_))
      return 0xFFFFFFFF;
    const unsigned char* row = cairo_image_surface_get_data(s_) + y * cairo_image_surface_get_stride(s_);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }

 private:
  cairo_surface_t* s_;
};

void PressKey(UINT key) {
  win32::display::InjectKey(key, true);
  win32::display::InjectKey(key, false);
}

// The close sequence has begun: it disables the host dialog first, and the
// dialog shrinks while the workers stop. A dialog that ended at once never
// gets here, and the script reports it.
void ExpectCloseSequence(Workbench& wb) {
  wb.Then("the close sequence runs", [&] { return !::IsWindowEnabled(wb.dialog().m_hWnd); });
}

void ExpectClosedCleanly() {
  ASSERT_NO_FATAL_FAILURE(ExpectEveryWorkerEnded());
  const auto log = LogLines();
  EXPECT_EQ(CountLinesWith(log, "EndALL()"), 1);
  EXPECT_EQ(CountLinesWith(log, "ALL Thread close!"), 1);
  EXPECT_EQ(CountLinesWith(log, "Not ALL Thread close"), 0);
}

TEST(WorkbenchWindow, HostDialogButtonsAreNeverSeenFocusedOrPressed) {
  testing_support::ScopedHostRoot root;
  MakeProgramFolder(root.path());
  Workbench wb;
  RECT ok{}, cancel{};
  HWND okButton = nullptr, cancelButton = nullptr;
  const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "workbench_host_buttons");
  const std::string bare = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "workbench_host_buttons_hidden");

  auto focusIsOnAButton = [&] {
    const HWND f = ::GetFocus();
    return f && (f == okButton || f == cancelButton);
  };
  wb.Do("find the buttons", [&] {
    okButton = ::GetDlgItem(wb.dialog().m_hWnd, IDOK);
    cancelButton = ::GetDlgItem(wb.dialog().m_hWnd, IDCANCEL);
    ASSERT_NE(okButton, nullptr);
    ASSERT_NE(cancelButton, nullptr);
    const RECT host = WindowRect(wb.dialog().m_hWnd);
    ok = WindowRect(okButton);
    cancel = WindowRect(cancelButton);
    for (RECT* r : {&ok, &cancel}) *r = RECT{r->left - host.left, r->top - host.top, r->right - host.left,
                                            r->bottom - host.top};
    // A click on the page where the OK button lies.
    win32::display::InjectMouse(wb.dialog().m_hWnd, (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2,
                                win32::display::MouseAction::LeftClick);
  });
  wb.Then("the click", [&] {
    EXPECT_FALSE(focusIsOnAButton());
    PressKey(VK_TAB);
    return true;
  });
  wb.Then("Tab", [&] {
    EXPECT_FALSE(focusIsOnAButton());
    PressKey(VK_TAB);
    return true;
  });
  wb.Then("Tab again", [&] {
    EXPECT_FALSE(focusIsOnAButton());
    PressKey(VK_SPACE);
    PressKey(VK_RETURN);
    return true;
  });
  wb.Then("Space and Enter", [&] {
    EXPECT_FALSE(focusIsOnAButton());
    // Asking the dialog to paint its buttons again shows nothing of them:
    // the main window above clips them away.
    ::InvalidateRect(okButton, nullptr, TRUE);
    ::InvalidateRect(cancelButton, nullptr, TRUE);
    return win32::display::WritePng(wb.dialog().m_hWnd, shot);
  });
  wb.Then("the same picture without the buttons", [&] {
    ::ShowWindow(okButton, SW_HIDE);
    ::ShowWindow(cancelButton, SW_HIDE);
    ::InvalidateRect(wb.dialog().m_hWnd, nullptr, TRUE);
    return win32::display::WritePng(wb.dialog().m_hWnd, bare);
  });
  wb.Do("compare", [&] {
    const Picture seen(shot), without(bare);
    int differing = 0;
    for (const RECT& r : {ok, cancel})
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) differing += seen.At(x, y) != without.At(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the buttons seen in " << shot;
    wb.Click(L"closebtn");
  });
  ExpectCloseSequence(wb);
  wb.Run(20s);
  ExpectClosedCleanly();
}

struct CloseWay {
  const char* name;
  std::function<void(Workbench&)> close;
};

class WorkbenchClose : public ::testing::TestWithParam<CloseWay> {};

TEST_P(WorkbenchClose, RunsTheCloseSequence) {
  testing_support::ScopedHostRoot root;
  MakeProgramFolder(root.path());
  Workbench wb;
  wb.Do(GetParam().name, [&] { GetParam().close(wb); });
  ExpectCloseSequence(wb);
  wb.Run(20s);
  ExpectClosedCleanly();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WorkbenchClose,
    ::testing::Values(CloseWay{"CloseButton", [](Workbench& wb) { wb.Click(L"closebtn"); }},
                      CloseWay{"AltF4", [](Workbench& wb) { wb.Keys({VK_MENU}, VK_F4); }},
                      CloseWay{"WindowManager",
                               [](Workbench& wb) { EXPECT_TRUE(win32::display::InjectClose(wb.dialog().m_hWnd)); }},
                      CloseWay{"SigInt", [](Workbench&) { ::raise(SIGINT); }},
                      CloseWay{"SigTerm", [](Workbench&) { ::raise(SIGTERM); }}),
    [](const ::testing::TestParamInfo<CloseWay>& info) { return std::string(info.param.name); });

TEST(WorkbenchWindow, MaximiseFillsTheWorkAreaRectangleAndRestoreGoesBack) {
  testing_support::ScopedHostRoot root;
  MakeProgramFolder(root.path());
  // A panel along the left and one along the top of the screen.
  ::setenv(win32::display::kWorkAreaVariable, "64,32,1920,1080", 1);
  Workbench wb;
  RECT before{};
  wb.Do("maximise", [&] {
    before = WindowRect(wb.dialog().m_hWnd);
    EXPECT_TRUE(wb.Click(L"maxbtn"));
  });
  wb.Then("the work area", [&] { return SameRect(WindowRect(wb.dialog().m_hWnd), RECT{64, 32, 1920, 1080}); });
  wb.Do("restore", [&] {
    EXPECT_FALSE(wb.Find(L"maxbtn")->IsVisible());
    EXPECT_TRUE(wb.Click(L"restorebtn"));
  });
  wb.Then("the old place", [&] { return SameRect(WindowRect(wb.dialog().m_hWnd), before); });
  wb.Do("close", [&] {
    EXPECT_TRUE(wb.Find(L"maxbtn")->IsVisible());
    EXPECT_FALSE(wb.Find(L"restorebtn")->IsVisible());
    wb.Click(L"closebtn");
  });
  ExpectCloseSequence(wb);
  wb.Run(20s);
  ::unsetenv(win32::display::kWorkAreaVariable);
}

TEST(WorkbenchWindow, ASizeFromOutsideLaysTheWindowOutAgainWithinTheSkinsMinimum) {
  testing_support::ScopedHostRoot root;
  MakeProgramFolder(root.path());
  Workbench wb;
  const RECT wanted{40, 30, 40 + 1500, 30 + 800};
  wb.Do("the skin's limits", [&] {
    MINMAXINFO info{};
    ::SendMessageW(wb.dialog().m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 1300);
    EXPECT_EQ(info.ptMinTrackSize.y, 700);
    EXPECT_TRUE(win32::display::InjectGeometry(wb.dialog().m_hWnd, wanted));
  });
  wb.Then("the window follows", [&] {
    wb.pm().UpdateLayout();
    const RECT frame = WindowRect(wb.frame().GetHWND());
    const DuiLib::CControlUI* rootControl = wb.pm().GetRoot();
    return SameRect(WindowRect(wb.dialog().m_hWnd), wanted) && SameRect(frame, wanted) &&
           SameRect(rootControl->GetPos(), RECT{0, 0, 1500, 800});
  });
  wb.Do("the caption buttons are inside", [&] {
    const RECT close = wb.Find(L"closebtn")->GetPos();
    EXPECT_LE(close.right, 1500) << Show(close);
    EXPECT_GE(close.right, 1500 - 8) << Show(close);
    EXPECT_GT(close.left, 1300) << Show(close);
    wb.Click(L"closebtn");
  });
  ExpectCloseSequence(wb);
  wb.Run(20s);
}

struct LayoutCase {
  const char* name;
  const char* screen;
  SIZE start;        // the host dialog after the first sizing
  SIZE startMain;    // the main container's fixed size then
  SIZE toggled;      // after a click on "adj"
  SIZE toggledMain;
};

class WorkbenchLayout : public ::testing::TestWithParam<LayoutCase> {};

// The window is centred on the screen in both layouts.
RECT Centred(const char* screen, SIZE size) {
  int w = 0, h = 0;
  std::sscanf(screen, "%dx%d", &w, &h);
  const int x = std::max(0, static_cast<int>(w - size.cx) / 2), y = std::max(0, static_cast<int>(h - size.cy) / 2);
  return RECT{x, y, x + size.cx, y + size.cy};
}

TEST_P(WorkbenchLayout, StartsInItsLayoutAndAdjSwitchesToTheOther) {
  const LayoutCase& c = GetParam();
  testing_support::ScopedHostRoot root;
  MakeProgramFolder(root.path());
  ::setenv(win32::display::kScreenVariable, c.screen, 1);
  Workbench wb;
  auto mainSize = [&] {
    DuiLib::CControlUI* main = wb.Find(L"0_1_Main_CO");
    return main ? SIZE{main->GetFixedWidth(), main->GetFixedHeight()} : SIZE{-1, -1};
  };
  // The main container fills the window below the caption, in both layouts.
  auto expectFilled = [&](const char* what) {
    wb.pm().UpdateLayout();
    const RECT rc = WindowRect(wb.dialog().m_hWnd);
    const RECT main = wb.Find(L"0_1_Main_CO")->GetPos();
    EXPECT_EQ(main.right, rc.right - rc.left) << what << ": " << Show(main);
    EXPECT_EQ(main.bottom, rc.bottom - rc.top) << what << ": " << Show(main);
  };
  auto expectLayout = [&](SIZE host, SIZE main) {
    EXPECT_EQ(Show(WindowRect(wb.dialog().m_hWnd)), Show(Centred(c.screen, host)));
    EXPECT_EQ(Show(WindowRect(wb.frame().GetHWND())), Show(Centred(c.screen, host)));
    EXPECT_EQ(mainSize().cx, main.cx);
    EXPECT_EQ(mainSize().cy, main.cy);
    expectFilled("layout");
  };
  // The layout nudge that follows a click on "adj" changes the main
  // container's height between its two ticks: the layout is looked at once
  // both have passed.
  // The nudge never gives the container a height of its own (a pixel high
  // for a tick would show the window empty below the caption).
  struct NudgeWatch : DuiLib::INotifyUI {
    std::atomic<int> ticks{0};
    DuiLib::CControlUI* main = nullptr;
    int mostFixedHeight = 0;
    void Notify(DuiLib::TNotifyUI& msg) override {
      if (msg.sType != DUI_MSGTYPE_TIMER || msg.wParam != CDuiFrameWnd::kLayoutNudgeTimer) return;
      ++ticks;
      if (main) mostFixedHeight = std::max(mostFixedHeight, main->GetFixedHeight());
    }
  } nudges;
  int ticksAtClick = 0;
  auto clickAdj = [&] {
    ticksAtClick = nudges.ticks.load();
    EXPECT_TRUE(wb.Click(L"adj"));
  };
  auto reached = [&](SIZE host, SIZE main) {
    const RECT rc = WindowRect(wb.dialog().m_hWnd);
    return nudges.ticks.load() >= ticksAtClick + 2 && rc.right - rc.left == host.cx && mainSize().cx == main.cx &&
           mainSize().cy == main.cy;
  };
  wb.Do("first sizing", [&] {
    nudges.main = wb.Find(L"0_1_Main_CO");
    wb.pm().AddNotifier(&nudges);
    expectLayout(c.start, c.startMain);
    clickAdj();
  });
  wb.Then("adj", [&] { return reached(c.toggled, c.toggledMain); });
  wb.Do("the other layout", [&] {
    expectLayout(c.toggled, c.toggledMain);
    clickAdj();
  });
  wb.Then("adj again", [&] { return reached(c.start, c.startMain); });
  wb.Do("back", [&] {
    expectLayout(c.start, c.startMain);
    wb.pm().RemoveNotifier(&nudges);
    EXPECT_EQ(nudges.mostFixedHeight, 0);
    EXPECT_TRUE(wb.Click(L"maxbtn"));
  });
  wb.Then("maximised", [&] { return !wb.Find(L"maxbtn")->IsVisible(); });
  wb.Do("filled when maximised", [&] {
    expectFilled("maximised");
    // The desktop lists the window by the main window's title.
    wchar_t title[128] = {};
    ::GetWindowTextW(wb.dialog().m_hWnd, title, 128);
    EXPECT_EQ(std::wstring(title), wb.Text(L"Instance_Name_LB"));
    EXPECT_EQ(std::wstring(title).rfind(L"Orvessa-KT590-5G", 0), 0u);
    wb.Click(L"closebtn");
  });
  ExpectCloseSequence(wb);
  wb.Run(20s);
  ::unsetenv(win32::display::kScreenVariable);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WorkbenchLayout,
    ::testing::Values(LayoutCase{"Wide", "1920x1080", {1920, 1080}, {0, 0}, {1300, 700}, {0, 0}},
                      LayoutCase{"Narrow", "1600x900", {1300, 700}, {0, 0}, {1600, 900}, {0, 0}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

struct DrawerCase {
  const char* drawer;
  const wchar_t* drawerName;
  const wchar_t* panel;
  int outHeight;
};

class WorkbenchDrawer : public ::testing::TestWithParam<DrawerCase> {};

TEST_P(WorkbenchDrawer, SlidesOutToItsHeightAndBackToHiddenEveryTime) {
  const DrawerCase& c = GetParam();
  testing_support::ScopedHostRoot root;
  MakeProgramFolder(root.path());
  Workbench wb;
  auto panel = [&] { return wb.Find(c.panel); };
  for (int round = 0; round < 2; ++round) {
    wb.Do("out", [&] {
      ASSERT_NE(panel(), nullptr);
      wb.pm().SendNotify(wb.Find(c.drawerName), L"DrawerOut", 0, 0, false);
    });
    wb.Then("out at its height", [&] { return panel()->IsVisible() && panel()->GetFixedHeight() >= c.outHeight; });
    wb.Then("settled out", [&] {
      EXPECT_EQ(panel()->GetFixedHeight(), c.outHeight);
      return true;
    });
    wb.Do("back", [&] { wb.pm().SendNotify(wb.Find(c.drawerName), L"DrawerBack", 0, 0, false); });
    wb.Then("hidden", [&] { return !panel()->IsVisible(); });
    wb.Do("settled back", [&] { EXPECT_EQ(panel()->GetFixedHeight(), 1); });
  }
  wb.Do("close", [&] { wb.Click(L"closebtn"); });
  ExpectCloseSequence(wb);
  wb.Run(30s);
}

INSTANTIATE_TEST_SUITE_P(
    Drawers, WorkbenchDrawer,
    ::testing::Values(DrawerCase{"ConnectionPanel", L"0_1_Connect_Panel_drawer", L"0_1_Connect_Panel_CO", 80},
                      DrawerCase{"CommonInformation", L"Common_Info_Co_drawer", L"Common_Info_Co", 130}),
    [](const ::testing::TestParamInfo<DrawerCase>& info) { return std::string(info.param.drawer); });

}  // namespace
