// Device contexts over cairo: objects selected and deleted (a selected
// object outlives its deletion until it is deselected), saved states and
// clipping, DrawText measuring, alignment and ellipses, and the GDI+
// subset's pies.
#include <gtest/gtest.h>

#include "gdiplus/gdiplus.h"
#include "sanitizer_suppressions.h"
#include "skin_dir.h"

namespace {

TEST(Gdi, DeletingASelectedObjectWaitsUntilItIsDeselected) {
  duilib_test::Canvas canvas(20, 20);
  HDC dc = canvas.dc();
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, red);
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(DeleteObject(red));  // still selected: kept
  Rectangle(dc, 0, 0, 10, 10);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  SelectObject(dc, old);  // now it goes
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_EQ(SelectObject(dc, red), nullptr);  // a freed handle is refused
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
}

TEST(Gdi, SavedStatesRestoreColoursObjectsAndClip) {
  duilib_test::Canvas canvas(40, 40);
  HDC dc = canvas.dc();
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 40, 40};
  int level = SaveDC(dc);
  SetTextColor(dc, RGB(1, 2, 3));
  IntersectClipRect(dc, 0, 0, 10, 10);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  FillRect(dc, &all, blue);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255));
  EXPECT_NE(GetPixel(dc, 20, 20), RGB(0, 0, 255));
  ASSERT_TRUE(RestoreDC(dc, level));
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 40);
  FillRect(dc, &all, blue);
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 0, 255));
  EXPECT_FALSE(RestoreDC(dc, level));  // already popped
  DeleteObject(blue);
}

// Nested clips, as a control tree paints: a fill reaches only the pixels
// every clip shape allows, an inverted rectangle allows none, a rounded
// region cuts the corners of what the rectangles allow, and restoring a
// level gives back exactly the clip it had.
TEST(Gdi, NestedClipsAllowOnlyWhereEveryShapeAllows) {
  duilib_test::Canvas canvas(60, 60);
  HDC dc = canvas.dc();
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 60, 60};
  FillRect(dc, &all, white);
  const int outer = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 40, 40);
  IntersectClipRect(dc, 10, 10, 60, 60);
  const int inner = SaveDC(dc);
  IntersectClipRect(dc, 5, 20, 50, 50);
  HRGN round = CreateRoundRectRgn(10, 10, 40, 40, 16, 16);
  ExtSelectClipRgn(dc, round, RGN_AND);
  DeleteObject(round);
  FillRect(dc, &all, blue);
  struct Case {
    int x, y;
    bool filled;
  } cases[] = {
      {25, 30, true},   // inside every shape
      {25, 15, false},  // above the third rectangle
      {5, 30, false},   // left of the second
      {45, 30, false},  // right of the first
      {11, 38, false},  // a corner the rounded region cuts
      {39, 21, true},   // a straight edge of the rounded region
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPixel(dc, c.x, c.y) == RGB(0, 0, 255), c.filled) << c.x << "," << c.y;
  ASSERT_TRUE(RestoreDC(dc, inner));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  EXPECT_EQ(GetPixel(dc, 15, 12), RGB(0, 255, 0));   // the two outer rectangles again
  EXPECT_EQ(GetPixel(dc, 45, 45), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  IntersectClipRect(dc, 30, 30, 20, 20);  // inverted: nothing is left
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
  FillRect(dc, &all, blue);
  EXPECT_EQ(GetPixel(dc, 25, 25), RGB(0, 255, 0));
  ASSERT_TRUE(RestoreDC(dc, outer));
  FillRect(dc, &all, blue);
  EXPECT_EQ(GetPixel(dc, 55, 2), RGB(0, 0, 255));
  DeleteObject(white);
  DeleteObject(blue);
  DeleteObject(green);
}

// A memory DC's clip applies to each bitmap selected into it.
TEST(Gdi, AMemoryDcKeepsItsClipForEveryBitmapSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 20, 20};
  IntersectClipRect(dc, 0, 0, 10, 10);
  for (int round = 0; round < 2; ++round) {
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 20, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRect(dc, &all, blue);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255)) << round;
    EXPECT_NE(GetPixel(dc, 15, 15), RGB(0, 0, 255)) << round;
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteObject(blue);
  DeleteDC(dc);
}

TEST(Gdi, DrawTextMeasuresAlignsAndEllipsises) {
  duilib_test::Canvas canvas(200, 60);
  HDC dc = canvas.dc();
  RECT calc{0, 0, 0, 0};
  int h = DrawTextW(dc, L"Hello", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_GT(calc.right, 20);
  EXPECT_EQ(calc.bottom, h);
  RECT wrap{0, 0, 40, 0};
  DrawTextW(dc, L"one two three four", -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GT(wrap.bottom, 2 * h - 2);
  EXPECT_LE(wrap.right, 40);
  // Right-aligned text leaves the left part blank.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT line{0, 0, 200, 20};
  DrawTextW(dc, L"X", -1, &line, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  int litLeft = 0, litRight = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 20; ++y) (x < 150 ? litLeft : litRight) += GetPixel(dc, x, y) != 0;
  EXPECT_EQ(litLeft, 0);
  EXPECT_GT(litRight, 0);
  // An ellipsised line stays inside its rectangle.
  RECT narrow{0, 30, 30, 50};
  DrawTextW(dc, L"a rather long text", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  for (int x = 31; x < 200; ++x)
    for (int y = 30; y < 50; ++y) ASSERT_EQ(GetPixel(dc, x, y), 0u) << x << "," << y;
}

// A path too wide for its line keeps its file name whole and as much of its
// start as fits: it is drawn exactly as the shortened text would be.
TEST(Gdi, PathEllipsisKeepsTheFileNameWhole) {
  duilib_test::Canvas canvas(400, 40);
  HDC dc = canvas.dc();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  const wchar_t* shortened = L"/ab\u2026/long_file_name.txt";
  RECT fit{0, 0, 0, 0};
  DrawTextW(dc, shortened, -1, &fit, DT_CALCRECT | DT_SINGLELINE);
  RECT line{0, 0, fit.right, 20}, plain{0, 20, 400, 40};
  DrawTextW(dc, L"/abWWWWWWWWWW/long_file_name.txt", -1, &line, DT_SINGLELINE | DT_PATH_ELLIPSIS);
  DrawTextW(dc, shortened, -1, &plain, DT_SINGLELINE);
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 400; ++x) {
      ASSERT_EQ(canvas.Pixel(x, y), canvas.Pixel(x, y + 20)) << x << "," << y;
      lit += canvas.Pixel(x, y) != 0;
    }
  EXPECT_GT(lit, 50);
}

TEST(GdiPlus, PieSlicesFollowTheAnglesClockwiseFromTheXAxis) {
  duilib_test::Canvas canvas(100, 100);
  Gdiplus::Graphics g(canvas.dc());
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::SolidBrush first(Gdiplus::Color(0xFF3F96F5)), second(Gdiplus::Color(0xFFFF5A01));
  g.FillPie(&first, 0, 0, 100, 100, 0.0f, 180.0f);
  g.FillPie(&second, 0, 0, 100, 100, 180.0f, 180.0f);
  EXPECT_EQ(canvas.Pixel(50, 80), 0x3F96F5u);  // below the centre: 0..180 degrees
  EXPECT_EQ(canvas.Pixel(50, 20), 0xFF5A01u);
  EXPECT_EQ(canvas.Pixel(2, 2), 0u);  // outside the circle
  Gdiplus::SolidBrush shade(Gdiplus::Color(0x64, 0x64, 0x64, 0x64));
  g.FillEllipse(&shade, 200, 200, 10, 10);  // off the surface: no harm
  EXPECT_EQ(g.FillPie(nullptr, 0, 0, 10, 10, 0.0f, 10.0f), Gdiplus::InvalidParameter);
}

}  // namespace
