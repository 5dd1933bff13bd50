// A small GDI+ subset drawn with cairo on a device context: colours, solid
// brushes, pens and a Graphics object that fills ellipses and pies and draws
// lines, anti-aliased when asked.
#pragma once

#include <cstdint>

#include "win32/gdi.h"
#include "win32/types.h"

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;

// Success is zero, so a Status tested as a condition is true on failure.
enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2 };

enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
};

enum DashStyle { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2 };

// Packs four 8-bit channels into one 32-bit number, alpha in the top byte, then red, green and
// blue: Color(255, 128, 0) holds 0xFFFF8000.
class Color {
 public:
  // The default is opaque black, not transparent, because the alpha byte is 0xFF.
  Color() : m_argb(0xFF000000) {}
  Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}
  // Not explicit, so a plain ARGB number converts by itself. The number must carry its own alpha:
  // 0x00FF0000 is red with alpha 0.
  Color(ARGB argb) : m_argb(argb) {}
  ARGB GetValue() const { return m_argb; }
  BYTE GetA() const { return static_cast<BYTE>(m_argb >> 24); }
  // The cast keeps the low byte of the shifted value and drops the channels above it: 0x80112233
  // shifts to 0x8011 and yields 0x11.
  BYTE GetR() const { return static_cast<BYTE>(m_argb >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(m_argb >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(m_argb); }
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    // Each channel is widened to the unsigned ARGB type before the shift; a BYTE would promote to
    // signed int, and an alpha of 128 or more would reach the sign bit.
    return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | b;
  }

 private:
  ARGB m_argb;
};

class Brush {
 public:
  virtual ~Brush() = default;
  // Fills take a Brush pointer, and this call gives them a colour without knowing the concrete
  // brush type.
  virtual Color GetColorForFill() const = 0;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : m_color(color) {}
  Status SetColor(const Color& color) {
    m_color = color;
    return Ok;
  }
  Status GetColor(Color* color) const {
    // A null output pointer is reported instead of written through.
    if (!color) return InvalidParameter;
    *color = m_color;
    return Ok;
  }
  Color GetColorForFill() const override { return m_color; }

 private:
  Color m_color;
};

class Pen {
 public:
  explicit Pen(const Color& color, REAL width = 1.0f) : m_color(color), m_width(width) {}
  Status SetColor(const Color& color) {
    m_color = color;
    return Ok;
  }
  Status SetWidth(REAL width) {
    m_width = width;
    return Ok;
  }
  Status SetDashStyle(DashStyle style) {
    m_dash = style;
    return Ok;
  }
  const Color& color() const { return m_color; }
  REAL width() const { return m_width; }
  DashStyle dash() const { return m_dash; }

 private:
  Color m_color;
  REAL m_width;
  DashStyle m_dash = DashStyleSolid;
};

class Graphics {
 public:
  explicit Graphics(HDC hdc);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const { return m_mode; }
  Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
  // The INT and REAL overloads need four numbers of one kind: mixing them, as in (brush, 1, 2,
  // 3.0f, 4), is ambiguous and does not compile.
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  // Angles in degrees, clockwise from the positive x axis.
  Status FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  // The sweep counts from the start angle, so start 0 with sweep 90 covers the lower right
  // quarter.
  Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
  Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);

 private:
  HDC m_hdc;
  SmoothingMode m_mode = SmoothingModeDefault;
};

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

// Nothing to start: kept for the callers' start-up and shut-down sequence.
inline Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput*, void*) {
  // The token is optional. It receives a non-zero value, which GdiplusShutdown ignores.
  if (token) *token = 1;
  return Ok;
}
inline void GdiplusShutdown(ULONG_PTR) {}

}  // namespace Gdiplus
