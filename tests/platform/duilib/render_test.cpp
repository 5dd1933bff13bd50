// Painting a small skin into an image surface and checking chosen pixels:
// background colours, borders, round corners, images with corners, the
// progress bar, plain text and HTML-coloured text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "skin_dir.h"

using namespace DuiLib;

namespace {

// The fixture writes a skin and a bordered PNG to a fresh folder, builds the control tree and
// paints it once into an in-memory canvas. The TEST_F cases then only read pixels, at positions
// taken from the laid-out controls. Colours compare as 0xRRGGBB because the canvas drops alpha, so
// these constants have none while the skin's colours do. The RenderEngine tests skip the fixture:
// one paints a control with an absent image twice, the other parses image descriptions without
// painting.
constexpr uint32_t kPage = 0x202020, kPanel = 0x2a2a2a, kRed = 0xFF2222, kBlue = 0x0000FF, kAccent = 0x00A2E8,
                   kEdit = 0x333333;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 4-pixel red border equals the skin's corner='4,4,4,4', so it falls wholly into the
    // corner and edge slices, and the blue 12 by 12 centre is the part that stretches both ways.
    skin.WritePng("res/box.png", 20, 20, 0xFF0000FF, 0xFFFF2222, 4);
    skin.Write("paint.xml",
               "<Window size=\"240,200\">\n"
               "  <Font id=\"5\" name=\"DejaVu Sans\" size=\"14\" bold=\"true\"/>\n"
               "  <VerticalLayout name=\"root\" bkcolor=\"#FF202020\">\n"
               "    <HorizontalLayout name=\"panel\" height=\"40\" bkcolor=\"#FF2a2a2a\" bordersize=\"2\" "
               "bordercolor=\"#FFFF2222\">\n"
               "      <Label name=\"title\" width=\"100\" text=\"HHHH\" textcolor=\"#FFFFFFFF\" font=\"5\"/>\n"
               "      <Control name=\"img\" width=\"40\" bkimage=\"file = 'res\\box.png' corner='4,4,4,4''\"/>\n"
               "      <Control name=\"round\" width=\"40\" bkcolor=\"#FF00A2E8\" borderround=\"16,16\"/>\n"
               "    </HorizontalLayout>\n"
               "    <Progress name=\"bar\" height=\"20\" value=\"50\" forecolor=\"#FF00A2E8\" bkcolor=\"#FF333333\"/>\n"
               "    <Label name=\"html\" height=\"30\" showhtml=\"true\" font=\"5\" "
               "text=\"{c #FF339900}GGGG{/c}\" textcolor=\"#FFFFFFFF\"/>\n"
               "    <Control name=\"dotted\" height=\"10\" bordersize=\"1\" bordercolor=\"#FFFFFFFF\" borderstyle=\"2\"/>\n"
               "    <Control/>\n"
               "  </VerticalLayout>\n"
               "</Window>\n");
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"paint.xml", nullptr, nullptr, &pm);
    // A fatal failure in SetUp keeps the test body from running, so the tests may use the canvas
    // without checking it.
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    SIZE s = pm.GetInitSize();
    canvas = std::make_unique<duilib_test::Canvas>(s.cx, s.cy);
    canvas->Paint(pm);
    // SetUp runs for each test of the fixture and writes the same file again, so the last test run
    // leaves the picture.
    if (const char* out = std::getenv("DUILIB_TEST_PNG")) canvas->Save(out);
  }
  RECT Pos(const wchar_t* name) { return pm.FindControl(name)->GetPos(); }
  // Right and bottom are exclusive, and each match adds 1 through the bool; an empty rectangle
  // gives 0.
  int CountPixels(const RECT& r, const std::function<bool(uint32_t)>& pred) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += pred(canvas->Pixel(x, y));
    return n;
  }
  // Declared first and so destroyed last: the manager is built and torn down while the resource
  // path and log hook are still set.
  duilib_test::SkinDir skin;
  CPaintManagerUI pm;
  std::unique_ptr<duilib_test::Canvas> canvas;
};

TEST_F(RenderTest, BackgroundsAndBorders) {
  RECT panel = Pos(L"panel");
  // The fixed rows take 40 + 20 + 30 + 10 = 100 pixels, so y = 190 lies in the last, colourless
  // control, where the root's background shows.
  EXPECT_EQ(canvas->Pixel(5, 190), kPage);
  // The three children end at 100 + 40 + 40 = 180 of 240 pixels, so this point is past them and
  // still inside the 2-pixel border.
  EXPECT_EQ(canvas->Pixel(panel.right - 5, panel.top + 20), kPanel);
  EXPECT_EQ(canvas->Pixel(panel.left, panel.top), kRed);
  EXPECT_EQ(canvas->Pixel(panel.left + 1, panel.top + 20), kRed);
  EXPECT_EQ(canvas->Pixel(panel.right - 1, panel.bottom - 1), kRed);
  // The dotted border alternates lit and dark pixels along its top edge.
  RECT dotted = Pos(L"dotted");
  // One row of 20 pixels: an even on-off pattern lights 10, and 8 to 12 allows for where it
  // starts. A solid line would give 20.
  int lit = CountPixels(RECT{dotted.left + 4, dotted.top, dotted.left + 24, dotted.top + 1},
                        [](uint32_t p) { return p == 0xFFFFFF; });
  EXPECT_GE(lit, 8);
  EXPECT_LE(lit, 12);
}

TEST_F(RenderTest, ImageCornersKeepTheirSizeAndTheCentreStretches) {
  RECT img = Pos(L"img");
  ASSERT_EQ(img.right - img.left, 40);
  EXPECT_EQ(canvas->Pixel(img.left + 1, img.top + 20), kRed);
  EXPECT_EQ(canvas->Pixel(img.left + 3, img.top + 20), kRed);
  // Stretching the whole 20-pixel image to 40 would double the border to 8 pixels and make this
  // point red; blue here shows the corner stayed 4 wide.
  EXPECT_EQ(canvas->Pixel(img.left + 5, img.top + 20), kBlue);
  EXPECT_EQ(canvas->Pixel(img.left + 20, img.top + 20), kBlue);
  EXPECT_EQ(canvas->Pixel(img.right - 2, img.top + 20), kRed);
  // The panel's own red border covers the last two rows, so the third from the bottom is needed to
  // see the image's edge.
  EXPECT_EQ(canvas->Pixel(img.left + 20, img.bottom - 3), kRed);
  // The skin's image value has a backslash path, blanks round the equals sign and a doubled
  // closing quote; none of them may cause a message.
  EXPECT_TRUE(skin.log().empty());
}

TEST_F(RenderTest, RoundCornersShowTheParentBehind) {
  RECT r = Pos(L"round");
  // Below the panel's 2-pixel border, inside the rounded corner.
  EXPECT_EQ(canvas->Pixel(r.left, r.top + 2), kPanel);
  EXPECT_EQ(canvas->Pixel(r.left + 20, r.top + 20), kAccent);
}

TEST_F(RenderTest, ProgressFillsItsValue) {
  RECT bar = Pos(L"bar");
  int mid = (bar.left + bar.right) / 2;
  // With value 50 the fill ends at the middle, and the samples 2 pixels to either side of it leave
  // room for rounding.
  EXPECT_EQ(canvas->Pixel(bar.left + 2, bar.top + 10), kAccent);
  EXPECT_EQ(canvas->Pixel(mid - 2, bar.top + 10), kAccent);
  EXPECT_EQ(canvas->Pixel(mid + 2, bar.top + 10), kEdit);
  EXPECT_EQ(canvas->Pixel(bar.right - 2, bar.top + 10), kEdit);
}

TEST_F(RenderTest, PlainAndHtmlText) {
  RECT title = Pos(L"title");
  // Only fully covered pixels are pure white; the blended edges of the glyphs are not counted.
  int white = CountPixels(title, [](uint32_t p) { return p == 0xFFFFFF; });
  EXPECT_GT(white, 30);
  // The text is centred vertically: nothing between the border and the text.
  EXPECT_EQ(CountPixels(RECT{title.left + 2, title.top + 2, title.right, title.top + 8},
                        [](uint32_t p) { return p != kPanel; }),
            0);
  RECT html = Pos(L"html");
  // Accepts the full colour 0x339900 and its stronger blends with the page. A half blend has green
  // near 0x5C, below 0x60, and is left out.
  auto greenish = [](uint32_t p) {
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return g >= 0x60 && g > r + 0x20 && b < 0x30;
  };
  int green = CountPixels(html, greenish);
  int whiteInHtml = CountPixels(html, [](uint32_t p) { return p == 0xFFFFFF; });
  EXPECT_GT(green, 20);
  // The label's own text colour is white, so a tag drawn as literal text, or a letter outside the
  // colour tag, would show up here.
  EXPECT_EQ(whiteInHtml, 0);
}

TEST(RenderEngine, MissingImageIsReportedOnceAndNotDrawn) {
  duilib_test::SkinDir skin;
  CPaintManagerUI pm;
  auto* root = new CControlUI();
  root->SetBkColor(0xFF202020);
  root->SetBkImage(L"file='res/absent.png'");
  pm.AttachDialog(root);
  pm.SetInitSize(20, 20);
  duilib_test::Canvas canvas(20, 20);
  canvas.Paint(pm);
  // The second paint asks for the absent image again; a failed load that was not remembered would
  // be logged twice.
  root->Invalidate();
  canvas.Paint(pm);
  EXPECT_EQ(canvas.Pixel(10, 10), kPage);
  int reports = 0;
  for (const auto& m : skin.log()) reports += m.find(L"absent.png") != std::wstring::npos;
  EXPECT_EQ(reports, 1);
}

TEST(RenderEngine, ImageDescriptionsAreParsedTolerantly) {
  struct Case {
    const wchar_t* text;
    const wchar_t* file;
    RECT source;
    RECT corner;
    BYTE fade;
  } cases[] = {
      {L"a.png", L"a.png", {0, 0, 0, 0}, {0, 0, 0, 0}, 255},
      {L"file='skin\\res\\b.png' ", L"skin\\res\\b.png", {0, 0, 0, 0}, {0, 0, 0, 0}, 255},
      {L"file='c.png' corner = '4,0,0,0''", L"c.png", {0, 0, 0, 0}, {4, 0, 0, 0}, 255},
      {L"file=\"d.png\" source='1,2,3,4' fade='128' bogus='x'", L"d.png", {1, 2, 3, 4}, {0, 0, 0, 0}, 128},
      {L"  'e.png'  ", L"e.png", {0, 0, 0, 0}, {0, 0, 0, 0}, 255},
      {L"file='f.png' corner='1,2,3", L"f.png", {0, 0, 0, 0}, {1, 2, 3, 0}, 255},
  };
  // An attribute that is absent keeps its default, zeros or a fade of 255. In the last row the
  // closing quote and the fourth number are missing, and '1,2,3 still gives {1, 2, 3, 0}.
  for (const Case& c : cases) {
    TDrawInfo info;
    info.Parse(c.text);
    EXPECT_EQ(info.sImageName, c.file) << win32::WideToUtf8(c.text);
    EXPECT_TRUE(rect_ops::Equal(info.rcBmpPart, c.source)) << win32::WideToUtf8(c.text);
    EXPECT_TRUE(rect_ops::Equal(info.rcCorner, c.corner)) << win32::WideToUtf8(c.text);
    EXPECT_EQ(info.uFade, c.fade) << win32::WideToUtf8(c.text);
  }
}

}  // namespace
