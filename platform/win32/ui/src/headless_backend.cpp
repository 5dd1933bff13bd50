// The headless display: a virtual screen of $KT590_SCREEN (WxH, default
// 1920x1080) whose work area is the whole screen. Windows are only surfaces;
// input comes from tests through win32/display.h.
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

class HeadlessBackend final : public DisplayBackend {
 public:
  HeadlessBackend() : screen_(ScreenFromEnvironment()) {}
  win32::display::Kind kind() const override { return win32::display::Kind::Headless; }
  SIZE ScreenSize() override { return screen_; }
  RECT WorkArea() override { return RECT{0, 0, screen_.cx, screen_.cy}; }

 private:
  const SIZE screen_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace win32::ui
