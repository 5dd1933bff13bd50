// The headless display: a virtual screen of $KT590_SCREEN (WxH, default
// 1920x1080) whose work area is the whole screen, or $KT590_WORKAREA
// (LEFT,TOP,RIGHT,BOTTOM) inside it, as a panel along an edge leaves it.
// Windows are only surfaces; input comes from tests through win32/display.h.
#include <cstdio>
#include <cstdlib>

#include "display_backend.h"

namespace win32::ui {

namespace {

SIZE ScreenFromEnvironment() {
  SIZE s{1920, 1080};
  if (const char* v = std::getenv(win32::display::kScreenVariable)) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
      s = SIZE{w, h};
    } else {
      std::fprintf(stderr, "display: ignoring %s=\"%s\" (expected WIDTHxHEIGHT)\n", win32::display::kScreenVariable, v);
    }
  }
  return s;
}

RECT WorkAreaFromEnvironment(SIZE screen) {
  const RECT whole{0, 0, screen.cx, screen.cy};
  const char* v = std::getenv(win32::display::kWorkAreaVariable);
  if (!v) return whole;
  int l = 0, t = 0, r = 0, b = 0;
  char tail = 0;
  if (std::sscanf(v, "%d,%d,%d,%d%c", &l, &t, &r, &b, &tail) == 4 && l >= 0 && t >= 0 && l < r && t < b &&
      r <= screen.cx && b <= screen.cy)
    return RECT{l, t, r, b};
  std::fprintf(stderr, "display: ignoring %s=\"%s\" (expected LEFT,TOP,RIGHT,BOTTOM on the screen)\n",
               win32::display::kWorkAreaVariable, v);
  return whole;
}

class HeadlessBackend final : public DisplayBackend {
 public:
  HeadlessBackend() : screen_(ScreenFromEnvironment()), work_(WorkAreaFromEnvironment(screen_)) {}
  win32::display::Kind kind() const override { return win32::display::Kind::Headless; }
  SIZE ScreenSize() override { return screen_; }
  RECT WorkArea() override { return work_; }

 private:
  const SIZE screen_;
  const RECT work_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace win32::ui
