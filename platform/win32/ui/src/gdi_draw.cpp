// Shapes with the DC's pen and brush: rectangles, rounded rectangles,
// ellipses, lines and single pixels. Lines of odd width sit on pixel centres
// so that a one-pixel pen covers exactly one row or column of pixels.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

using namespace win32::gdi::detail;

namespace {

// The code fills and strokes shapes through the DC's cairo context. Rectangle, RoundRect and
// Ellipse fill with the brush first and stroke with the pen afterwards, so the outline lies over
// the edge of the fill; FillRect and FrameRect take their brush as an argument instead. SetPen
// loads colour, width and dashes into the context before each pen stroke, and callers test
// PenVisible first because SetPen and PixelOffset dereference the pen. MoveToEx and LineTo share
// the current position kept in the DC state.
bool PenVisible(HDC dc) { return dc->state.pen && dc->state.pen->style != PS_NULL; }
bool BrushVisible(HDC dc) { return dc->state.brush && !dc->state.brush->hollow; }

// Everything set here stays in the cairo context after the stroke, so each style must set its own
// dash pattern. Dash lengths grow with the pen: a PS_DASH pen of width 3 draws 18 units and skips
// 6.
void SetPen(HDC dc) {
  HPEN pen = dc->state.pen;
  SetSourceColor(dc->cr, pen->color);
  cairo_set_line_width(dc->cr, pen->width);
  cairo_set_line_cap(dc->cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(dc->cr, CAIRO_LINE_JOIN_MITER);
  double w = pen->width;
  switch (pen->style) {
    case PS_DOT: {
      const double d[] = {w, w};
      cairo_set_dash(dc->cr, d, 2, 0);
      break;
    }
    case PS_DASH: {
      const double d[] = {6 * w, 2 * w};
      cairo_set_dash(dc->cr, d, 2, 0);
      break;
    }
    case PS_DASHDOT: {
      const double d[] = {6 * w, 2 * w, w, 2 * w};
      cairo_set_dash(dc->cr, d, 4, 0);
      break;
    }
    case PS_DASHDOTDOT: {
      const double d[] = {6 * w, 2 * w, w, 2 * w, w, 2 * w};
      cairo_set_dash(dc->cr, d, 6, 0);
      break;
    }
    // Solid pens, and styles without a pattern here, must clear the dashes that an earlier stroke
    // may have left in the context.
    default:
      cairo_set_dash(dc->cr, nullptr, 0, 0);
      break;
  }
}

// An odd width needs a half-pixel shift: a pen of width 1 at y = 10 is centred on 10.5 and covers
// 10 to 11, which is one row. A pen of width 2 centred on 10 covers 9 to 11 and needs none. The
// pen must not be null.
double PixelOffset(HDC dc) { return (dc->state.pen->width % 2) ? 0.5 : 0.0; }

void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  // Radii are limited to half the box so that opposite corners cannot overlap: rx = 10 in a box 12
  // wide becomes 6. A radius of zero falls back to a plain rectangle, which also keeps cairo_scale
  // below from getting a zero factor.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Starts without a current point; otherwise the first arc would be joined by a line to whatever
  // was drawn before.
  cairo_new_sub_path(cr);
  // Each row holds a corner's centre and start angle, clockwise from the top right, since y grows
  // downwards. cairo_arc draws a line from the current point to the start of its arc, so this
  // order produces the straight edges as well.
  const double corners[4][3] = {{x + w - rx, y + ry, -M_PI / 2},
                                {x + w - rx, y + h - ry, 0},
                                {x + rx, y + h - ry, M_PI / 2},
                                {x + rx, y + ry, M_PI}};
  for (const auto& c : corners) {
    // The scale turns the unit circle into an ellipse with radii rx and ry. It is undone before
    // the caller strokes, so the pen keeps an even width around the corner.
    cairo_save(cr);
    cairo_translate(cr, c[0], c[1]);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, c[2], c[2] + M_PI / 2);
    cairo_restore(cr);
  }
  cairo_close_path(cr);
}

}  // namespace

// Returns 0 for a null DC or rectangle or an unregistered brush. A hollow brush counts as success
// and paints nothing. Reversed edges are not swapped as in Rectangle: the size becomes 0 and
// nothing is filled.
int FillRect(HDC dc, const RECT* rc, HBRUSH brush) {
  if (!dc || !rc || !HeaderOf(brush)) return 0;
  if (brush->hollow) return 1;
  SetSourceColor(dc->cr, brush->color);
  cairo_rectangle(dc->cr, rc->left, rc->top, std::max<LONG>(0, rc->right - rc->left),
                  std::max<LONG>(0, rc->bottom - rc->top));
  cairo_fill(dc->cr);
  return 1;
}

int FrameRect(HDC dc, const RECT* rc, HBRUSH brush) {
  if (!dc || !rc || !HeaderOf(brush)) return 0;
  if (brush->hollow || rc->right <= rc->left || rc->bottom <= rc->top) return 1;
  SetSourceColor(dc->cr, brush->color);
  cairo_set_dash(dc->cr, nullptr, 0, 0);
  cairo_set_line_width(dc->cr, 1);
  // The path runs half a pixel inside the box, so the one-pixel line stays within it: for edges 0
  // and 10 it runs from 0.5 to 9.5 and covers pixels 0 and 9.
  cairo_rectangle(dc->cr, rc->left + 0.5, rc->top + 0.5, rc->right - rc->left - 1, rc->bottom - rc->top - 1);
  cairo_stroke(dc->cr);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (BrushVisible(dc)) {
    SetSourceColor(dc->cr, dc->state.brush->color);
    cairo_rectangle(dc->cr, left, top, right - left, bottom - top);
    cairo_fill(dc->cr);
  }
  if (PenVisible(dc)) {
    SetPen(dc);
    double w = dc->state.pen->width;
    // Moving the path in by half the pen width keeps the whole outline inside the box. With edges
    // 0 and 10 and a pen of width 2 it runs from 1 to 9, and the stroke reaches exactly 0 and 10.
    // The size is held at 0 or more, because cairo would draw a negative one in the opposite
    // direction.
    cairo_rectangle(dc->cr, left + w / 2, top + w / 2, std::max(0.0, right - left - w),
                    std::max(0.0, bottom - top - w));
    cairo_stroke(dc->cr);
  }
  return TRUE;
}

// width and height are the full axes of the corner ellipse, so half of each is passed to
// RoundedPath as a radius.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  if (!dc) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (BrushVisible(dc)) {
    SetSourceColor(dc->cr, dc->state.brush->color);
    RoundedPath(dc->cr, left, top, right - left, bottom - top, width / 2.0, height / 2.0);
    cairo_fill(dc->cr);
  }
  if (PenVisible(dc)) {
    SetPen(dc);
    double w = dc->state.pen->width;
    RoundedPath(dc->cr, left + w / 2, top + w / 2, std::max(0.0, right - left - w), std::max(0.0, bottom - top - w),
                width / 2.0, height / 2.0);
    cairo_stroke(dc->cr);
  }
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return FALSE;
  // The absolute size and the midpoint do not depend on the order of the corners, so no swap is
  // needed. An empty box succeeds without drawing.
  double w = std::abs(right - left), h = std::abs(bottom - top);
  if (w <= 0 || h <= 0) return TRUE;
  double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  // Builds the ellipse with both radii reduced by inset: 0 for the fill, half the pen width for
  // the outline. The restore comes before the stroke, as otherwise the scale would stretch the pen
  // too.
  auto path = [&](double inset) {
    cairo_new_path(dc->cr);
    cairo_save(dc->cr);
    cairo_translate(dc->cr, cx, cy);
    cairo_scale(dc->cr, std::max(0.0, w / 2 - inset), std::max(0.0, h / 2 - inset));
    cairo_arc(dc->cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(dc->cr);
  };
  if (BrushVisible(dc)) {
    SetSourceColor(dc->cr, dc->state.brush->color);
    path(0);
    cairo_fill(dc->cr);
  }
  if (PenVisible(dc)) {
    SetPen(dc);
    path(dc->state.pen->width / 2.0);
    cairo_stroke(dc->cr);
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  if (!dc) return FALSE;
  // The old position has to be handed out before it is overwritten; previous may be null.
  if (previous) *previous = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (!dc) return FALSE;
  POINT from = dc->state.position;
  // The position moves even when the pen is invisible, so a following LineTo starts from the right
  // point.
  dc->state.position = POINT{x, y};
  if (!PenVisible(dc)) return TRUE;
  SetPen(dc);
  double off = PixelOffset(dc);
  // Horizontal and vertical lines are shifted only across their direction. With butt caps the ends
  // then stay on pixel edges: from x = 2 to x = 5 the line covers columns 2, 3 and 4 and leaves
  // out the end point.
  if (from.y == y) {
    cairo_move_to(dc->cr, from.x, y + off);
    cairo_line_to(dc->cr, x, y + off);
  } else if (from.x == x) {
    cairo_move_to(dc->cr, x + off, from.y);
    cairo_line_to(dc->cr, x + off, y);
  } else {
    cairo_move_to(dc->cr, from.x + off, from.y + off);
    cairo_line_to(dc->cr, x + off, y + off);
  }
  cairo_stroke(dc->cr);
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!dc) return CLR_INVALID;
  SetSourceColor(dc->cr, color);
  cairo_rectangle(dc->cr, x, y, 1, 1);
  cairo_fill(dc->cr);
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc) return CLR_INVALID;
  cairo_surface_t* s = cairo_get_target(dc->cr);
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return CLR_INVALID;
  // Drawing that cairo still holds back must reach the image memory before it is read directly.
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
  const unsigned char* data = cairo_image_surface_get_data(s);
  auto px = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4);
  unsigned a = px >> 24, r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  // Cairo stores colours multiplied by alpha, so a partly transparent pixel is divided back: a =
  // 128 and r = 64 give 127. Alpha 0 is left out to avoid dividing by zero, and 255 needs no
  // change.
  if (a != 0 && a != 255) {
    r = r * 255 / a;
    g = g * 255 / a;
    b = b * 255 / a;
  }
  return RGB(r, g, b);
}
