// Invalidation and painting: WM_PAINT coalescing, BeginPaint's rectangle and
// erase, child windows drawing into their top-level surface, and the PNG of a
// headless window.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "support/host_root.h"
#include "win32/gdi.h"
#include "window_test_util.h"

using namespace window_test;

namespace {

class WindowPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal::Get().Take();
    CurrentHandler() = nullptr;
  }
  void TearDown() override { CurrentHandler() = nullptr; }
};

TEST_F(WindowPaint, InvalidationsCoalesceIntoOnePaintOfTheirUnion) {
  HWND w = MakeTop(0, 0, 200, 100);
  Drain();
  Journal::Get().Take();
  std::vector<RECT> painted;
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps{};
    BeginPaint(hwnd, &ps);
    painted.push_back(ps.rcPaint);
    EndPaint(hwnd, &ps);
    r = 0;
    return true;
  };
  const RECT a{10, 10, 20, 20}, b{50, 5, 60, 40}, outside{500, 500, 600, 600};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  InvalidateRect(w, &outside, FALSE);  // clipped away
  Drain();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].left, 10);
  EXPECT_EQ(painted[0].top, 5);
  EXPECT_EQ(painted[0].right, 60);
  EXPECT_EQ(painted[0].bottom, 40);
  // Nothing left to paint: no further WM_PAINT.
  Drain();
  EXPECT_EQ(painted.size(), 1u);
  RECT u{};
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  DestroyWindow(w);
}

TEST_F(WindowPaint, HiddenWindowsPaintWhenShown) {
  HWND w = MakeTop(0, 0, 50, 50, WS_POPUP);
  Drain();
  EXPECT_TRUE(Journal::Get().Of(WM_PAINT).empty());
  ShowWindow(w, SW_SHOWNA);
  Drain();
  EXPECT_EQ(Journal::Get().Of(WM_PAINT).size(), 1u);
  DestroyWindow(w);
}

// Pixel of a PNG written by WritePng, as 0xRRGGBB.
unsigned PixelAt(const std::string& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  unsigned v = 0xFFFFFFFF;
  if (x < cairo_image_surface_get_width(s) && y < cairo_image_surface_get_height(s)) {
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    v = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return v;
}

TEST_F(WindowPaint, WindowAndChildPaintIntoThePng) {
  testing_support::ScopedHostRoot root;
  // Parent red (clipping its children), child green at (40, 30), grandchild
  // blue inside the child, and a hidden child that must not show.
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    const auto id = GetWindowLongPtrW(hwnd, GWLP_ID);
    const COLORREF colour = id == 1 ? RGB(0, 200, 0) : id == 2 ? RGB(0, 0, 255) : id == 3 ? RGB(255, 255, 0)
                                                                                          : RGB(220, 0, 0);
    HBRUSH b = CreateSolidBrush(colour);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, b);  // the whole client area: the clip keeps it in place
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    r = 0;
    return true;
  };
  HWND top = MakeTop(100, 100, 160, 120, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = MakeChild(top, 40, 30, 60, 50, 1);
  MakeChild(child, 10, 10, 20, 20, 2);
  HWND hidden = MakeChild(top, 0, 0, 30, 30, 3);
  ShowWindow(hidden, SW_HIDE);
  const std::string png = (root.path() / "window.png").string();
  ASSERT_TRUE(win32::display::WritePng(top, png));
  struct Probe {
    int x, y;
    unsigned rgb;
  };
  const Probe probes[] = {{5, 5, 0xDC0000},   {159, 119, 0xDC0000}, {45, 35, 0x00C800},
                          {99, 79, 0x00C800}, {55, 45, 0x0000FF},   {69, 59, 0x0000FF},
                          {100, 80, 0xDC0000}, {20, 20, 0xDC0000}};
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(png, p.x, p.y), p.rgb) << p.x << "," << p.y;

  // Moving the child repaints it at its new place and the parent where it was.
  MoveWindow(child, 0, 0, 60, 50, TRUE);
  ASSERT_TRUE(win32::display::WritePng(top, png));
  EXPECT_EQ(PixelAt(png, 5, 5), 0x00C800u);
  EXPECT_EQ(PixelAt(png, 90, 70), 0xDC0000u);
  DestroyWindow(top);
}

// Two overlapping children: the lower one, painted again alone, stays under
// the upper one when it clips its siblings and draws over it when it does
// not, as the window styles say.
struct SiblingCase {
  const char* name;
  DWORD lowerStyle;
  unsigned overlap;  // the colour where the two meet after the lower one painted
};

class SiblingClipTest : public WindowPaint, public ::testing::WithParamInterface<SiblingCase> {};

TEST_P(SiblingClipTest, LowerChildPaintsAsItsStyleSays) {
  testing_support::ScopedHostRoot root;
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    const auto id = GetWindowLongPtrW(hwnd, GWLP_ID);
    HBRUSH b = CreateSolidBrush(id == 1 ? RGB(0, 200, 0) : id == 2 ? RGB(0, 0, 255) : RGB(220, 0, 0));
    RECT rc{};
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    r = 0;
    return true;
  };
  HWND top = MakeTop(100, 100, 160, 120, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND lower = MakeChild(top, 10, 10, 80, 60, 1, GetParam().lowerStyle);
  HWND upper = MakeChild(top, 50, 40, 80, 60, 2);
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const std::string png = (root.path() / "siblings.png").string();
  ASSERT_TRUE(win32::display::WritePng(top, png));
  EXPECT_EQ(PixelAt(png, 60, 50), 0x0000FFu);  // the upper one lies above
  InvalidateRect(lower, nullptr, TRUE);
  ASSERT_TRUE(win32::display::WritePng(top, png));
  EXPECT_EQ(PixelAt(png, 60, 50), GetParam().overlap);
  EXPECT_EQ(PixelAt(png, 20, 20), 0x00C800u);
  EXPECT_EQ(PixelAt(png, 120, 90), 0x0000FFu);
  DestroyWindow(top);
}

INSTANTIATE_TEST_SUITE_P(Styles, SiblingClipTest,
                         ::testing::Values(SiblingCase{"ClipsSiblings", WS_CLIPSIBLINGS, 0x0000FF},
                                           SiblingCase{"DrawsOverThem", 0, 0x00C800}),
                         [](const ::testing::TestParamInfo<SiblingCase>& info) { return std::string(info.param.name); });

TEST_F(WindowPaint, EraseUsesTheClassBrushBeforePainting) {
  testing_support::ScopedHostRoot root;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = CreateSolidBrush(RGB(10, 20, 30));
  wc.lpszClassName = L"ErasedWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = CreateWindowExW(0, L"erasedwindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr, nullptr, nullptr,
                           nullptr);  // class names ignore case
  ASSERT_NE(w, nullptr);
  const std::string png = (root.path() / "erased.png").string();
  ASSERT_TRUE(win32::display::WritePng(w, png));
  EXPECT_EQ(PixelAt(png, 15, 15), 0x0A141Eu);
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassW(L"ErasedWindow", nullptr));
}

}  // namespace
