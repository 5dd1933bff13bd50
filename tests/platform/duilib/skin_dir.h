// Test helpers for the UI kit: a fresh resource folder holding skin files
// and PNG images, the log of the kit's messages, and painting a manager's
// tree into an image surface.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "sanitizer_suppressions.h"
#include "support/host_root.h"
#include "win32/text.h"

namespace duilib_test {

// SkinDir points the kit's static resource path and log hook at itself while it lives, so files
// written through it are found by relative name and messages gather in its log. Create it before
// building a skin, and keep one at a time, since destroying one clears both settings for the whole
// process. Canvas stacks a DC on a cairo context on an image surface, so that a manager can paint
// without a window and the pixels can be read back.
class SkinDir {
 public:
  SkinDir() {
    path_ = host_.path() / "skin_root";
    std::filesystem::create_directories(path_);
    DuiLib::CPaintManagerUI::SetResourcePath(win32::Utf8ToWide(path_.string()).c_str());
    // The hook captures this, so the object must stay where it is (hence no copying) and the
    // destructor must unhook it before log_ goes.
    DuiLib::CPaintManagerUI::SetLogHook([this](const std::wstring& m) { log_.push_back(m); });
  }
  ~SkinDir() {
    DuiLib::CPaintManagerUI::SetLogHook(nullptr);
    DuiLib::CPaintManagerUI::SetResourcePath(L"");
  }
  SkinDir(const SkinDir&) = delete;
  SkinDir& operator=(const SkinDir&) = delete;

  void Write(const std::string& relative, const std::string& text) {
    auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps line ends as given, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(p, std::ios::binary) << text;
  }

  // A solid PNG of one colour (0xAARRGGBB) with an optional differently
  // coloured border of `border` pixels.
  void WritePng(const std::string& relative, int w, int h, uint32_t argb, uint32_t borderArgb = 0, int border = 0) {
    auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    auto set = [&](uint32_t c) {
      cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                            ((c >> 24) & 0xFF) / 255.0);
    };
    // SOURCE replaces pixels, alpha included; the default operator would blend a translucent fill
    // with the border colour below it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (border > 0) {
      set(borderArgb);
      cairo_paint(cr);
      set(argb);
      // A 20 by 20 image with a border of 4 gets a 12 by 12 fill at (4, 4).
      cairo_rectangle(cr, border, border, w - 2 * border, h - 2 * border);
      cairo_fill(cr);
    } else {
      set(argb);
      cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, p.string().c_str());
    cairo_surface_destroy(s);
  }

  const std::filesystem::path& path() const { return path_; }
  const std::vector<std::wstring>& log() const { return log_; }
  bool LogContains(const std::wstring& needle) const {
    for (const auto& m : log_)
      if (m.find(needle) != std::wstring::npos) return true;
    return false;
  }

 private:
  testing_support::ScopedHostRoot host_;
  std::filesystem::path path_;
  std::vector<std::wstring> log_;
};

// An image surface with a DC over it.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surface_);
    dc_ = win32::gdi::CreateDcForCairo(cr_, w, h);
  }
  ~Canvas() {
    // Reverse order of creation, as the DC draws through the context and the context on the
    // surface.
    win32::gdi::DeleteDcForCairo(dc_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  void Paint(DuiLib::CPaintManagerUI& pm) { pm.PaintToDC(dc_, RECT{0, 0, w_, h_}); }
  // 0x00RRGGBB of a pixel (alpha dropped).
  uint32_t Pixel(int x, int y) const {
    // Cairo requires a flush before the surface memory is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    // Rows are a stride apart, which may exceed 4 * w. The coordinates must lie inside the canvas.
    uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface_) + x * 4);
    return px & 0xFFFFFF;
  }
  void Save(const std::string& file) { cairo_surface_write_to_png(surface_, file.c_str()); }

 private:
  int w_, h_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  HDC dc_;
};

}  // namespace duilib_test
