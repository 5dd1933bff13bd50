/*
 * Implements a part of the GDI+ Graphics interface on top of cairo. Each drawing call opens a
 * Scope, which fetches the cairo context of the DC, saves it and applies the smoothing mode, then
 * sets a colour, builds a path and fills or strokes it. Leaving the call restores the context, so
 * colour, line width and dashes do not leak into the next one. A missing context, brush or pen
 * gives InvalidParameter.
 */
#include "gdiplus/gdiplus.h"

#include <cairo.h>

#include <cmath>

namespace Gdiplus {

namespace {

void SetColor(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
}

// Draws a unit circle under a scaled matrix: x 10 and w 20 give centre 20 and radius 10. The
// matrix is restored before the caller strokes, since otherwise the pen width would be stretched
// as well; the path keeps its shape.
void EllipsePath(cairo_t* cr, double x, double y, double w, double h) {
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

double Radians(REAL degrees) { return degrees * M_PI / 180.0; }

}  // namespace

// Every operation saves and restores the context around itself, so that the
// DC's own saved states and clip stay as they were.
class Scope {
 public:
  Scope(HDC hdc, SmoothingMode mode) : cr_(win32::gdi::CairoOf(hdc)) {
    // Without a context both constructor and destructor do nothing, and callers must test cr()
    // before drawing.
    if (!cr_) return;
    cairo_save(cr_);
    bool smooth = mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality;
    cairo_set_antialias(cr_, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  }
  ~Scope() {
    if (cr_) cairo_restore(cr_);
  }
  cairo_t* cr() const { return cr_; }

 private:
  cairo_t* cr_;
};

Graphics::Graphics(HDC hdc) : m_hdc(hdc) {}
Graphics::~Graphics() = default;

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  if (!win32::gdi::CairoOf(m_hdc)) return InvalidParameter;
  // Only remembered here; the Scope of each later call applies it.
  m_mode = mode;
  return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height) {
  return FillEllipse(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                     static_cast<REAL>(height));
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
  Scope scope(m_hdc, m_mode);
  cairo_t* cr = scope.cr();
  if (!cr || !brush) return InvalidParameter;
  // An empty area counts as success with nothing to draw.
  if (width <= 0 || height <= 0) return Ok;
  SetColor(cr, brush->GetColorForFill());
  EllipsePath(cr, x, y, width, height);
  cairo_fill(cr);
  return Ok;
}

Status Graphics::FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle) {
  return FillPie(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                 static_cast<REAL>(height), startAngle, sweepAngle);
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                         REAL sweepAngle) {
  Scope scope(m_hdc, m_mode);
  cairo_t* cr = scope.cr();
  if (!cr || !brush) return InvalidParameter;
  // An empty sweep draws nothing, and infinite or NaN angles must not reach the arc calls.
  if (width <= 0 || height <= 0 || sweepAngle == 0 || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
    return Ok;
  SetColor(cr, brush->GetColorForFill());
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, x + width / 2.0, y + height / 2.0);
  cairo_scale(cr, width / 2.0, height / 2.0);
  // Starting at the centre makes cairo join it to the start of the arc; closing the path adds the
  // other straight edge.
  cairo_move_to(cr, 0, 0);
  double a0 = Radians(startAngle), a1 = Radians(startAngle + sweepAngle);
  // cairo_arc always runs towards growing angles, so a start of 0 with a sweep of -90 would come
  // out as the other 270 degrees; the negative variant goes backwards.
  if (sweepAngle > 0)
    cairo_arc(cr, 0, 0, 1, a0, a1);
  else
    cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  cairo_close_path(cr);
  cairo_restore(cr);
  cairo_fill(cr);
  return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
  Scope scope(m_hdc, m_mode);
  cairo_t* cr = scope.cr();
  if (!cr || !brush) return InvalidParameter;
  SetColor(cr, brush->GetColorForFill());
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  return Ok;
}

Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height) {
  Scope scope(m_hdc, m_mode);
  cairo_t* cr = scope.cr();
  if (!cr || !pen) return InvalidParameter;
  SetColor(cr, pen->color());
  cairo_set_line_width(cr, pen->width());
  EllipsePath(cr, x, y, width, height);
  cairo_stroke(cr);
  return Ok;
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  Scope scope(m_hdc, m_mode);
  cairo_t* cr = scope.cr();
  if (!cr || !pen) return InvalidParameter;
  SetColor(cr, pen->color());
  cairo_set_line_width(cr, pen->width());
  // Dash lengths follow the pen width: at width 2 a dot is 2 on and 2 off, a dash 6 on and 2 off.
  // Other styles are drawn solid.
  if (pen->dash() == DashStyleDot) {
    const double d[] = {pen->width(), pen->width()};
    cairo_set_dash(cr, d, 2, 0);
  } else if (pen->dash() == DashStyleDash) {
    const double d[] = {3.0 * pen->width(), pen->width()};
    cairo_set_dash(cr, d, 2, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
  return Ok;
}

}  // namespace Gdiplus
