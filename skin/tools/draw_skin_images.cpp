// Draws every image of the workbench skin with cairo and writes them as PNG
// files into the folder given on the command line:
//   draw_skin_images <folder>
// The images follow the skin's dark palette. Each one is listed once in
// kImages with its size and the function that paints it; the list is the
// complete set the skin XML names.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Palette of the skin (0xAARRGGBB).
constexpr unsigned kPanel = 0xFF2a2a2a;
constexpr unsigned kField = 0xFF333333;
constexpr unsigned kFieldHot = 0xFF3d3d3d;
constexpr unsigned kBorder = 0xFF373737;
constexpr unsigned kFrame = 0xFF666666;
constexpr unsigned kText = 0xFFFFFFFF;
constexpr unsigned kMuted = 0xFFAAAAAA;
constexpr unsigned kDisabled = 0xFF797979;
constexpr unsigned kAccent = 0xFF00A2E8;
constexpr unsigned kAccentDark = 0xFF0082BA;
constexpr unsigned kError = 0xFFFF2222;
constexpr unsigned kErrorDark = 0xFFB81818;

void SetColor(cairo_t* cr, unsigned argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

void Fill(cairo_t* cr, int w, int h, unsigned argb) {
  SetColor(cr, argb);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
}

// A one-pixel frame on the pixel grid.
void Frame(cairo_t* cr, int w, int h, unsigned argb) {
  SetColor(cr, argb);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 0.5, 0.5, w - 1.0, h - 1.0);
  cairo_stroke(cr);
}

// Background of a window button in one of its three states.
enum class State { Normal, Hot, Pushed };

void WindowButtonBack(cairo_t* cr, int w, int h, State s, bool danger) {
  if (s == State::Hot) Fill(cr, w, h, danger ? kError : kFieldHot);
  if (s == State::Pushed) Fill(cr, w, h, danger ? kErrorDark : kAccent);
}

unsigned GlyphColor(State s) { return s == State::Normal ? kMuted : kText; }

void GlyphPen(cairo_t* cr, State s, double width = 1.0) {
  SetColor(cr, GlyphColor(s));
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
}

void DrawMinimise(cairo_t* cr, int w, int h, State s) {
  WindowButtonBack(cr, w, h, s, false);
  GlyphPen(cr, s);
  double y = std::floor(h / 2.0) + 0.5;
  cairo_move_to(cr, w / 2.0 - 5, y);
  cairo_line_to(cr, w / 2.0 + 5, y);
  cairo_stroke(cr);
}

void DrawMaximise(cairo_t* cr, int w, int h, State s) {
  WindowButtonBack(cr, w, h, s, false);
  GlyphPen(cr, s);
  double x = std::floor(w / 2.0 - 5) + 0.5, y = std::floor(h / 2.0 - 5) + 0.5;
  cairo_rectangle(cr, x, y, 10, 10);
  cairo_stroke(cr);
}

void DrawRestore(cairo_t* cr, int w, int h, State s) {
  WindowButtonBack(cr, w, h, s, false);
  GlyphPen(cr, s);
  double x = std::floor(w / 2.0 - 5) + 0.5, y = std::floor(h / 2.0 - 3) + 0.5;
  cairo_rectangle(cr, x, y, 8, 8);
  cairo_stroke(cr);
  // The window behind: only its visible top and right edges.
  cairo_move_to(cr, x + 2, y - 2);
  cairo_line_to(cr, x + 10, y - 2);
  cairo_line_to(cr, x + 10, y + 6);
  cairo_stroke(cr);
}

void DrawClose(cairo_t* cr, int w, int h, State s) {
  WindowButtonBack(cr, w, h, s, true);
  GlyphPen(cr, s, 1.3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  double cx = w / 2.0, cy = h / 2.0;
  cairo_move_to(cr, cx - 5, cy - 5);
  cairo_line_to(cr, cx + 5, cy + 5);
  cairo_move_to(cr, cx + 5, cy - 5);
  cairo_line_to(cr, cx - 5, cy + 5);
  cairo_stroke(cr);
}

// The layout switch: a large frame with a small filled window in its
// lower left corner, standing for the two window sizes.
void DrawLayoutSwitch(cairo_t* cr, int w, int h, State s) {
  WindowButtonBack(cr, w, h, s, false);
  GlyphPen(cr, s);
  double x = std::floor(w / 2.0 - 7) + 0.5, y = std::floor(h / 2.0 - 5) + 0.5;
  cairo_rectangle(cr, x, y, 14, 10);
  cairo_stroke(cr);
  SetColor(cr, GlyphColor(s));
  cairo_rectangle(cr, x + 1.5, y + 4.5, 6, 4);
  cairo_fill(cr);
}

// Drawer bar: the flat end pieces and the arrow piece in four directions.
enum class Dir { Left, Right, Up, Down };

void DrawDrawerEnd(cairo_t* cr, int w, int h, State s) {
  Fill(cr, w, h, s == State::Normal ? kField : s == State::Hot ? kFieldHot : kPanel);
}

void DrawDrawerArrow(cairo_t* cr, int w, int h, Dir d, State s) {
  // The arrow piece lies on the drawer's own colour; the states only shade it.
  if (s == State::Hot) Fill(cr, w, h, 0x30FFFFFF);
  if (s == State::Pushed) Fill(cr, w, h, 0x40000000);
  SetColor(cr, s == State::Normal ? 0xE0FFFFFF : kText);
  double cx = w / 2.0, cy = h / 2.0;
  switch (d) {
    case Dir::Up:
      cairo_move_to(cr, cx - 5, cy + 2.5);
      cairo_line_to(cr, cx + 5, cy + 2.5);
      cairo_line_to(cr, cx, cy - 2.5);
      break;
    case Dir::Down:
      cairo_move_to(cr, cx - 5, cy - 2.5);
      cairo_line_to(cr, cx + 5, cy - 2.5);
      cairo_line_to(cr, cx, cy + 2.5);
      break;
    case Dir::Left:
      cairo_move_to(cr, cx + 2.5, cy - 5);
      cairo_line_to(cr, cx + 2.5, cy + 5);
      cairo_line_to(cr, cx - 2.5, cy);
      break;
    case Dir::Right:
      cairo_move_to(cr, cx - 2.5, cy - 5);
      cairo_line_to(cr, cx - 2.5, cy + 5);
      cairo_line_to(cr, cx + 2.5, cy);
      break;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Menu option of a page (left menu): hot and selected backgrounds. The
// selected one carries the accent bar on its left 4 pixels, kept unstretched
// by the skin's corner setting.
void DrawMenuHot(cairo_t* cr, int w, int h) { Fill(cr, w, h, kField); }

void DrawMenuSelected(cairo_t* cr, int w, int h) {
  Fill(cr, w, h, kField);
  SetColor(cr, kAccent);
  cairo_rectangle(cr, 0, 0, 4, h);
  cairo_fill(cr);
}

// Tab option: hot and selected backgrounds, the selected one with the accent
// line along its bottom 3 pixels.
void DrawTabHot(cairo_t* cr, int w, int h) { Fill(cr, w, h, kPanel); }

void DrawTabSelected(cairo_t* cr, int w, int h) {
  Fill(cr, w, h, kField);
  SetColor(cr, kAccent);
  cairo_rectangle(cr, 0, h - 3, w, 3);
  cairo_fill(cr);
}

// Connection indicator: a round lamp, dark when off, green when on.
void DrawLamp(cairo_t* cr, int w, int h, bool on) {
  double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 1.5;
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  if (on) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, r / 6, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.75, 1.0, 0.55, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0x33 / 255.0, 0x99 / 255.0, 0, 1);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, 0xFF226600);
  } else {
    SetColor(cr, 0xFF4a4a4a);
    cairo_fill_preserve(cr);
    SetColor(cr, kDisabled);
  }
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

// Combo box frame with its drop-down arrow in the right 24 pixels.
void DrawCombo(cairo_t* cr, int w, int h, State s, bool disabled) {
  unsigned back = disabled ? kPanel : s == State::Pushed ? kPanel : kField;
  unsigned border = disabled ? kBorder : s == State::Normal ? kFrame : kAccent;
  Fill(cr, w, h, back);
  Frame(cr, w, h, border);
  SetColor(cr, disabled ? kDisabled : s == State::Normal ? kMuted : kText);
  double cx = w - 12.0, cy = h / 2.0;
  cairo_move_to(cr, cx - 4, cy - 2);
  cairo_line_to(cr, cx + 4, cy - 2);
  cairo_line_to(cr, cx, cy + 2.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Check box square, 16 x 16: empty, hot, and ticked.
void DrawCheck(cairo_t* cr, int w, int h, bool checked, bool hot) {
  SetColor(cr, checked ? kAccent : kField);
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  cairo_fill(cr);
  SetColor(cr, checked ? kAccentDark : hot ? kAccent : kFrame);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 1.5, 1.5, w - 3.0, h - 3.0);
  cairo_stroke(cr);
  if (checked) {
    SetColor(cr, kText);
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 4.5, 8.5);
    cairo_line_to(cr, 7, 11);
    cairo_line_to(cr, 11.5, 5);
    cairo_stroke(cr);
  }
}

// The program's mark in the caption: a rounded accent square holding three
// rising signal bars.
// Slider track (grey) and its filled part (accent), with rounded ends the
// corner setting keeps.
void DrawSliderTrack(cairo_t* cr, int w, int h, unsigned argb) {
  const double y = h / 2.0 - 2, r = 2;
  SetColor(cr, argb);
  cairo_new_sub_path(cr);
  cairo_arc(cr, r, y + r, r, M_PI / 2, 3 * M_PI / 2);
  cairo_arc(cr, w - r, y + r, r, -M_PI / 2, M_PI / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Slider thumb: a round knob, lit while hot or pushed, grey while disabled.
void DrawThumb(cairo_t* cr, int w, int h, unsigned fill) {
  SetColor(cr, fill);
  cairo_arc(cr, w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 1, 0, 2 * M_PI);
  cairo_fill_preserve(cr);
  SetColor(cr, kBorder);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

// Minus and plus of the value edit, normal and pushed.
void DrawStepButton(cairo_t* cr, int w, int h, bool plus, bool pushed) {
  Fill(cr, w, h, pushed ? kAccent : kMuted);
  SetColor(cr, pushed ? kText : kField);
  cairo_set_line_width(cr, 2.0);
  const double cx = w / 2.0, cy = h / 2.0, arm = std::min(w, h) / 4.0;
  cairo_move_to(cr, cx - arm, cy);
  cairo_line_to(cr, cx + arm, cy);
  if (plus) {
    cairo_move_to(cr, cx, cy - arm);
    cairo_line_to(cr, cx, cy + arm);
  }
  cairo_stroke(cr);
}

void DrawAppIcon(cairo_t* cr, int w, int h) {
  double r = 4;
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  SetColor(cr, kAccent);
  cairo_fill(cr);
  SetColor(cr, kText);
  for (int i = 0; i < 3; ++i) {
    double bh = 4 + 4 * i;
    cairo_rectangle(cr, 4 + 4.5 * i, h - 4 - bh, 3, bh);
  }
  cairo_fill(cr);
}

struct Image {
  const char* name;
  int width;
  int height;
  void (*paint)(cairo_t*, int, int);
};

const Image kImages[] = {
    // Window buttons (also the AT console's close button).
    {"btn_min_normal.png", 39, 25, [](cairo_t* c, int w, int h) { DrawMinimise(c, w, h, State::Normal); }},
    {"btn_min_highlight.png", 39, 25, [](cairo_t* c, int w, int h) { DrawMinimise(c, w, h, State::Hot); }},
    {"btn_min_down.png", 39, 25, [](cairo_t* c, int w, int h) { DrawMinimise(c, w, h, State::Pushed); }},
    {"btn_max_normal.png", 39, 25, [](cairo_t* c, int w, int h) { DrawMaximise(c, w, h, State::Normal); }},
    {"btn_max_highlight.png", 39, 25, [](cairo_t* c, int w, int h) { DrawMaximise(c, w, h, State::Hot); }},
    {"btn_max_down.png", 39, 25, [](cairo_t* c, int w, int h) { DrawMaximise(c, w, h, State::Pushed); }},
    {"btn_restore_normal.png", 39, 25, [](cairo_t* c, int w, int h) { DrawRestore(c, w, h, State::Normal); }},
    {"btn_restore_highlight.png", 39, 25, [](cairo_t* c, int w, int h) { DrawRestore(c, w, h, State::Hot); }},
    {"btn_restore_down.png", 39, 25, [](cairo_t* c, int w, int h) { DrawRestore(c, w, h, State::Pushed); }},
    {"btn_close_normal.png", 39, 25, [](cairo_t* c, int w, int h) { DrawClose(c, w, h, State::Normal); }},
    {"btn_close_highlight.png", 39, 25, [](cairo_t* c, int w, int h) { DrawClose(c, w, h, State::Hot); }},
    {"btn_close_down.png", 39, 25, [](cairo_t* c, int w, int h) { DrawClose(c, w, h, State::Pushed); }},
    {"btn_adj_normal.png", 39, 25, [](cairo_t* c, int w, int h) { DrawLayoutSwitch(c, w, h, State::Normal); }},
    {"btn_adj_highlight.png", 39, 25, [](cairo_t* c, int w, int h) { DrawLayoutSwitch(c, w, h, State::Hot); }},
    {"btn_adj_down.png", 39, 25, [](cairo_t* c, int w, int h) { DrawLayoutSwitch(c, w, h, State::Pushed); }},
    // Drawer bars: end pieces (normal, hot, pushed) and the arrow piece.
    {"BKNDrawer.png", 13, 13, [](cairo_t* c, int w, int h) { DrawDrawerEnd(c, w, h, State::Normal); }},
    {"BKHDrawer.png", 13, 13, [](cairo_t* c, int w, int h) { DrawDrawerEnd(c, w, h, State::Hot); }},
    {"BKPDrawer.png", 13, 13, [](cairo_t* c, int w, int h) { DrawDrawerEnd(c, w, h, State::Pushed); }},
    {"VLNDrawer.png", 13, 30, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Left, State::Normal); }},
    {"VLHDrawer.png", 13, 30, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Left, State::Hot); }},
    {"VLPDrawer.png", 13, 30, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Left, State::Pushed); }},
    {"VRNDrawer.png", 13, 30, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Right, State::Normal); }},
    {"VRHDrawer.png", 13, 30, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Right, State::Hot); }},
    {"VRPDrawer.png", 13, 30, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Right, State::Pushed); }},
    {"HUNDrawer.png", 30, 13, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Up, State::Normal); }},
    {"HUHDrawer.png", 30, 13, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Up, State::Hot); }},
    {"HUPDrawer.png", 30, 13, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Up, State::Pushed); }},
    {"HDNDrawer.png", 30, 13, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Down, State::Normal); }},
    {"HDHDrawer.png", 30, 13, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Down, State::Hot); }},
    {"HDPDrawer.png", 30, 13, [](cairo_t* c, int w, int h) { DrawDrawerArrow(c, w, h, Dir::Down, State::Pushed); }},
    // Options: page menu entries, tabs, the connection lamp.
    {"menu_hot.png", 40, 30, DrawMenuHot},
    {"menu_selected.png", 40, 30, DrawMenuSelected},
    {"tab_hot.png", 40, 34, DrawTabHot},
    {"tab_selected.png", 40, 34, DrawTabSelected},
    {"light_off.png", 16, 16, [](cairo_t* c, int w, int h) { DrawLamp(c, w, h, false); }},
    {"light_on.png", 16, 16, [](cairo_t* c, int w, int h) { DrawLamp(c, w, h, true); }},
    // Combo boxes and check boxes.
    {"combo_normal.png", 48, 28, [](cairo_t* c, int w, int h) { DrawCombo(c, w, h, State::Normal, false); }},
    {"combo_hot.png", 48, 28, [](cairo_t* c, int w, int h) { DrawCombo(c, w, h, State::Hot, false); }},
    {"combo_pushed.png", 48, 28, [](cairo_t* c, int w, int h) { DrawCombo(c, w, h, State::Pushed, false); }},
    {"combo_disabled.png", 48, 28, [](cairo_t* c, int w, int h) { DrawCombo(c, w, h, State::Normal, true); }},
    {"check_off.png", 16, 16, [](cairo_t* c, int w, int h) { DrawCheck(c, w, h, false, false); }},
    {"check_hot.png", 16, 16, [](cairo_t* c, int w, int h) { DrawCheck(c, w, h, false, true); }},
    {"check_on.png", 16, 16, [](cairo_t* c, int w, int h) { DrawCheck(c, w, h, true, false); }},
    // Value controls: the slider's track, fill and thumb, the value edit's
    // minus and plus.
    {"slider_gray.png", 40, 14, [](cairo_t* c, int w, int h) { DrawSliderTrack(c, w, h, kFrame); }},
    {"slider_blue_2.png", 40, 14, [](cairo_t* c, int w, int h) { DrawSliderTrack(c, w, h, kAccent); }},
    {"thumb_n.png", 14, 14, [](cairo_t* c, int w, int h) { DrawThumb(c, w, h, kMuted); }},
    {"thumb_p.png", 14, 14, [](cairo_t* c, int w, int h) { DrawThumb(c, w, h, kText); }},
    {"thumb_dis.png", 14, 14, [](cairo_t* c, int w, int h) { DrawThumb(c, w, h, kDisabled); }},
    {"bt_minus_n.png", 30, 30, [](cairo_t* c, int w, int h) { DrawStepButton(c, w, h, false, false); }},
    {"bt_minus_p.png", 30, 30, [](cairo_t* c, int w, int h) { DrawStepButton(c, w, h, false, true); }},
    {"bt_plus_n.png", 30, 30, [](cairo_t* c, int w, int h) { DrawStepButton(c, w, h, true, false); }},
    {"bt_plus_p.png", 30, 30, [](cairo_t* c, int w, int h) { DrawStepButton(c, w, h, true, true); }},
    // Caption mark.
    {"app_icon.png", 20, 20, DrawAppIcon},
};

bool WriteImage(const Image& image, const std::filesystem::path& folder) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_t* cr = cairo_create(surface);
  image.paint(cr, image.width, image.height);
  cairo_destroy(cr);
  std::string path = (folder / image.name).string();
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "draw_skin_images: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_skin_images <folder>\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "draw_skin_images: %s is not a folder\n", argv[1]);
    return 1;
  }
  int failed = 0;
  for (const Image& image : kImages)
    if (!WriteImage(image, folder)) ++failed;
  std::printf("draw_skin_images: %zu images written to %s\n", sizeof(kImages) / sizeof(kImages[0]) - failed,
              folder.string().c_str());
  return failed ? 1 : 0;
}
