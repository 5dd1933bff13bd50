// Device contexts: creation over a cairo context, selected objects, colours,
// saved states, clipping and off-screen blits.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "win32/errors.h"

using namespace win32::gdi::detail;

namespace win32::gdi::detail {

// Implements device contexts as a cairo context plus a DcState of selected objects, colours and
// clip shapes. NewDc saves one cairo level as the base; ApplyClip returns to that base and lays
// the current clips over it, so each change to the clips must be followed by ApplyClip. SaveDC and
// RestoreDC keep their own stack of DcState copies and do not use cairo's. States hold counted
// references to font, brush and pen, taken and given back as objects are selected, saved and
// dropped. A memory DC gets a new cairo context for each bitmap selected into it.
void SetSourceColor(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

namespace {

// Builds the path from four quarter ellipses, which cairo joins with straight edges. Both radii
// must be above zero, since a zero scale puts the context into an error state; ApplyClip checks
// this first.
void AddRoundedBox(cairo_t* cr, double x, double y, double w, double h, const ClipShape& c) {
  // A radius is at most half the side: an ellipse width of 40 on a box 30 wide gives 15, not 20.
  double rx = std::min(c.ellipseWidth / 2.0, w / 2), ry = std::min(c.ellipseHeight / 2.0, h / 2);
  const double corners[4][4] = {{x + rx, y + ry, M_PI, 1.5 * M_PI},
                                {x + w - rx, y + ry, 1.5 * M_PI, 2 * M_PI},
                                {x + w - rx, y + h - ry, 0, 0.5 * M_PI},
                                {x + rx, y + h - ry, 0.5 * M_PI, M_PI}};
  cairo_new_path(cr);
  for (const auto& corner : corners) {
    // The scale turns a unit circle into the corner's ellipse and is undone at once. Points
    // already in the path keep their places.
    cairo_save(cr);
    cairo_translate(cr, corner[0], corner[1]);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, corner[2], corner[3]);
    cairo_restore(cr);
  }
  cairo_close_path(cr);
}

}  // namespace

void ApplyClip(HDC dc) {
  // The clip is the intersection of its shapes, and the plain rectangles
  // among them intersect to one rectangle: clipping to that once covers the
  // same pixels as clipping to each in turn, which cairo does at a cost
  // that grows with every level of a nested control tree.
  bool anyBox = false, anyRound = false;
  RECT box{};
  for (const ClipShape& c : dc->state.clips) {
    // A reversed rectangle counts as empty: left 50 and right 40 give width 0.
    const double w = std::max<LONG>(0, c.box.right - c.box.left), h = std::max<LONG>(0, c.box.bottom - c.box.top);
    if (c.ellipseWidth > 0 && c.ellipseHeight > 0 && w > 0 && h > 0) {
      anyRound = true;
      continue;
    }
    const RECT shape{c.box.left, c.box.top, c.box.left + static_cast<LONG>(w), c.box.top + static_cast<LONG>(h)};
    if (!anyBox) {
      box = shape;
      anyBox = true;
      continue;
    }
    box.left = std::max(box.left, shape.left);
    box.top = std::max(box.top, shape.top);
    // Keeps the result from turning inside out. Spans 0 to 10 and 20 to 30 give left 20 and right
    // 20, an empty box that lets nothing through.
    box.right = std::max(box.left, std::min(box.right, shape.right));
    box.bottom = std::max(box.top, std::min(box.bottom, shape.bottom));
  }
  // A child control clipped to its parent's rectangle, and its parent's
  // clip restored after it, leave the clip as it was.
  if (!anyRound && dc->clipApplied && dc->clipAppliedAny == anyBox &&
      (!anyBox || (box.left == dc->clipAppliedBox.left && box.top == dc->clipAppliedBox.top &&
                   box.right == dc->clipAppliedBox.right && box.bottom == dc->clipAppliedBox.bottom)))
    return;
  // The base level saved at creation keeps whatever clip the context came
  // with (a window's paint area); the DC's own clip shapes go on top of it.
  cairo_restore(dc->cr);
  // Saves the base again at once, so the next call has a level to restore.
  cairo_save(dc->cr);
  // The remembered box cannot describe rounded shapes, so with one present the next call has to
  // rebuild the clip.
  dc->clipApplied = !anyRound;
  dc->clipAppliedAny = anyBox;
  dc->clipAppliedBox = box;
  // An empty box is still applied and blocks all drawing; only a list without plain rectangles
  // skips this.
  if (anyBox) {
    cairo_rectangle(dc->cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_clip(dc->cr);
  }
  if (!anyRound) return;
  // Each cairo_clip narrows the clip already set, so the rounded shapes intersect with the box and
  // with each other.
  for (const ClipShape& c : dc->state.clips) {
    const double w = std::max<LONG>(0, c.box.right - c.box.left), h = std::max<LONG>(0, c.box.bottom - c.box.top);
    if (!(c.ellipseWidth > 0 && c.ellipseHeight > 0 && w > 0 && h > 0)) continue;
    AddRoundedBox(dc->cr, c.box.left, c.box.top, w, h, c);
    cairo_clip(dc->cr);
  }
}

void InitState(HDC dc) {
  dc->state = DcState{};
  dc->state.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  dc->state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

// Gives back one reference for each object and clears the pointers, so the state no longer names
// objects it does not hold.
void DropState(DcState& state) {
  Release(state.font);
  Release(state.brush);
  Release(state.pen);
  state.font = nullptr;
  state.brush = nullptr;
  state.pen = nullptr;
}

// What the target held before is overwritten without a release, so it must be a fresh state.
void CopyStateRetained(const DcState& from, DcState& to) {
  to = from;
  Retain(to.font);
  Retain(to.brush);
  Retain(to.pen);
}

}  // namespace win32::gdi::detail

namespace {

HDC NewDc(cairo_t* cr, int width, int height) {
  auto* dc = new HDC__();
  // The DC takes its own reference; the caller keeps and later drops its own.
  dc->cr = cairo_reference(cr);
  dc->width = width;
  dc->height = height;
  // The base level that ApplyClip returns to and FreeDc removes.
  cairo_save(dc->cr);
  InitState(dc);
  return dc;
}

void FreeDc(HDC dc) {
  DropState(dc->state);
  // Saved states that were never restored hold references too.
  for (DcState& s : dc->saved) DropState(s);
  dc->saved.clear();
  if (dc->layout) g_object_unref(dc->layout);
  // Hands a borrowed context back with the clip it had before the DC was made.
  cairo_restore(dc->cr);
  cairo_destroy(dc->cr);
  if (dc->bitmap) Release(HeaderOf(dc->bitmap));
  delete dc;
}

// Rectangles that do not meet give an empty result, not a reversed one.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

int RegionKind(const RECT& r) { return (r.right > r.left && r.bottom > r.top) ? SIMPLEREGION : NULLREGION; }

// Works from the surface size and the DC's own shapes. A rounded shape counts with its full box,
// and a clip the context came with is not included.
RECT ClipBoxOf(HDC dc) {
  RECT box{0, 0, dc->width, dc->height};
  for (const ClipShape& c : dc->state.clips) box = Intersect(box, c.box);
  return box;
}

}  // namespace

namespace win32::gdi {

HDC CreateDcForCairo(cairo_t* cr, int width, int height) {
  if (!cr) return nullptr;
  return NewDc(cr, width, height);
}

cairo_t* CairoOf(HDC dc) { return dc ? dc->cr : nullptr; }

void DeleteDcForCairo(HDC dc) {
  if (dc) FreeDc(dc);
}

SIZE SurfaceSizeOf(HDC dc) { return dc ? SIZE{dc->width, dc->height} : SIZE{0, 0}; }

HFONT CurrentFontOf(HDC dc) {
  if (!dc) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  return dc->state.font;
}

}  // namespace win32::gdi

// Returns the object selected before. The DC gives up its reference to that one, so the caller's
// own reference is what keeps it alive.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  ObjectHeader* h = HeaderOf(object);
  if (!dc || !h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ previous = nullptr;
  switch (h->kind) {
    case ObjectKind::Font:
      previous = dc->state.font;
      // The new object is retained before the old one is released, so selecting the same object
      // again cannot free it in between.
      Retain(h);
      Release(HeaderOf(dc->state.font));
      dc->state.font = static_cast<HFONT>(object);
      return previous;
    case ObjectKind::Brush:
      previous = dc->state.brush;
      Retain(h);
      Release(HeaderOf(dc->state.brush));
      dc->state.brush = static_cast<HBRUSH>(object);
      return previous;
    case ObjectKind::Pen:
      previous = dc->state.pen;
      Retain(h);
      Release(HeaderOf(dc->state.pen));
      dc->state.pen = static_cast<HPEN>(object);
      return previous;
    case ObjectKind::Region:
      // For a region the result is the kind of the resulting clip, not an earlier object.
      return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(SelectClipRgn(dc, static_cast<HRGN>(object))));
    case ObjectKind::Bitmap: {
      // A DC over a window or a foreign context has a fixed target.
      if (!dc->memoryDc) return nullptr;
      auto* bitmap = static_cast<HBITMAP>(object);
      previous = dc->bitmap;
      Retain(h);
      cairo_surface_t* surface = bitmap->surface;
      cairo_t* cr = cairo_create(surface);
      // Undoes the base level before the old context is let go; the new context gets its own base
      // below.
      cairo_restore(dc->cr);
      cairo_destroy(dc->cr);
      dc->cr = cr;
      cairo_save(dc->cr);
      dc->clipApplied = false;  // a new context: nothing applied to it yet
      dc->width = cairo_image_surface_get_width(surface);
      dc->height = cairo_image_surface_get_height(surface);
      // The layout was made for the old context and must not outlive it here.
      if (dc->layout) {
        g_object_unref(dc->layout);
        dc->layout = nullptr;
      }
      // The clips belong to the DC and not to the bitmap, so they are laid over the new context.
      ApplyClip(dc);
      if (dc->bitmap) Release(HeaderOf(dc->bitmap));
      dc->bitmap = bitmap;
      return previous;
    }
  }
  return nullptr;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.textColor;
  // Keeping 24 bits means a stored colour can never equal CLR_INVALID, which stands for failure.
  dc->state.textColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->state.textColor : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.bkColor;
  dc->state.bkColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetBkColor(HDC dc) { return dc ? dc->state.bkColor : CLR_INVALID; }
int SetBkMode(HDC dc, int mode) {
  // Returns 0 for failure and leaves the mode as it was.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->state.bkMode;
  dc->state.bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) { return dc ? dc->state.bkMode : 0; }

// Returns the new depth, which RestoreDC accepts as a level. The selected bitmap is not part of
// the state, so restoring does not bring an earlier one back.
int SaveDC(HDC dc) {
  if (!dc) return 0;
  DcState copy;
  CopyStateRetained(dc->state, copy);
  dc->saved.push_back(std::move(copy));
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // With three states saved, -1 means level 3 and undoes one save, while 1 undoes all three. 0 is
  // refused.
  int target = saved < 0 ? count + saved + 1 : saved;  // the level to return to
  if (target < 1 || target > count) return FALSE;
  while (static_cast<int>(dc->saved.size()) >= target) {
    DropState(dc->state);
    // The references move along with the state, so the popped entry needs no release.
    dc->state = std::move(dc->saved.back());
    dc->saved.pop_back();
  }
  ApplyClip(dc);
  return TRUE;
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
  if (!dc) return ERROR;
  if (!rgn) {
    if (mode != RGN_COPY) return ERROR;
    // A null region with RGN_COPY removes the DC's own clips; the base clip stays.
    dc->state.clips.clear();
    ApplyClip(dc);
    return SIMPLEREGION;
  }
  ObjectHeader* h = HeaderOf(rgn);
  if (!h || h->kind != ObjectKind::Region) return ERROR;
  // The shape is copied, so the caller may delete the region afterwards.
  ClipShape shape{rgn->box, rgn->ellipseWidth, rgn->ellipseHeight};
  if (mode == RGN_COPY) {
    dc->state.clips.assign(1, shape);
  } else if (mode == RGN_AND) {
    dc->state.clips.push_back(shape);
  } else {
    return ERROR;  // only rectangular intersections are kept
  }
  ApplyClip(dc);
  return RegionKind(ClipBoxOf(dc));
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return ERROR;
  // The list grows with each call until a saved state is restored or the clip is replaced.
  dc->state.clips.push_back(ClipShape{RECT{left, top, right, bottom}, 0, 0});
  ApplyClip(dc);
  return RegionKind(ClipBoxOf(dc));
}

int GetClipBox(HDC dc, LPRECT rc) {
  if (!dc || !rc) return ERROR;
  *rc = ClipBoxOf(dc);
  return RegionKind(*rc);
}

HDC CreateCompatibleDC(HDC) {
  // A one-pixel surface gives the DC something to draw on until a bitmap is selected.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  HDC dc = NewDc(cr, 1, 1);
  // The DC holds the context and the context holds the surface, so both local references can go.
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  dc->memoryDc = true;
  return dc;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // At the limit of 16384 on each side a bitmap takes 1 GiB at 4 bytes a pixel.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  HBITMAP b = win32::gdi::CreateBitmapForSurface(s);
  cairo_surface_destroy(s);
  return b;
}

BOOL DeleteDC(HDC dc) {
  if (!dc) return FALSE;
  FreeDc(dc);
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  if (!dst || !src || rop != SRCCOPY) return FALSE;
  cairo_surface_t* source = cairo_get_target(src->cr);
  // Finishes pending drawing before the pixels are read.
  cairo_surface_flush(source);
  cairo_surface_t* copy = nullptr;
  if (source == cairo_get_target(dst->cr)) {
    // Copying within one surface: go through a snapshot of the area.
    copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, source, -srcX, -srcY);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    source = copy;
    // The snapshot begins at the area's own corner, so the source offset is used up.
    srcX = 0;
    srcY = 0;
  }
  cairo_save(dst->cr);
  // Places the source so that its pixel srcX lands on x: with x 10 and srcX 3 its origin lies at
  // 7.
  cairo_set_source_surface(dst->cr, source, x - srcX, y - srcY);
  // Replaces the target's pixels, alpha included, where the default operator would blend.
  cairo_set_operator(dst->cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(dst->cr, x, y, width, height);
  cairo_fill(dst->cr);
  cairo_restore(dst->cr);
  if (copy) cairo_surface_destroy(copy);
  return TRUE;
}

// The resolution is fixed at 96 and needs no DC. Width and height are those of the DC's surface,
// not of the screen.
int GetDeviceCaps(HDC dc, int index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case HORZRES:
      return dc ? dc->width : 0;
    case VERTRES:
      return dc ? dc->height : 0;
    case BITSPIXEL:
      return 32;
    default:
      return 0;
  }
}
