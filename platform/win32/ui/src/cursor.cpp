// System cursors and icons. Cursors are shapes the display knows; icons are
// drawn here (the program has one application icon).
#include <cairo.h>

#include <cmath>

#include "cursor_icon.h"
#include "display_backend.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "window_internal.h"

using namespace win32::ui;

namespace {

// Hands out cursor and icon handles that point into static tables, so loading allocates nothing
// and destroying has nothing to free. SetCursor records the current cursor in the shared input
// state under WindowLock and passes its shape number to the display. Icons never reach the
// display: DrawIcon paints them with cairo into a device context.
constexpr int kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644,
                              32645, 32646, 32648, 32649, 32650, 32651};
HICON__ g_cursors[std::size(kCursorIds)] = {};
// These numbers also occur among the cursors, for example 32512, so kind is what tells the two
// apart.
HICON__ g_systemIcons[5] = {{2, 32512}, {2, 32513}, {2, 32514}, {2, 32515}, {2, 32516}};
HICON__ g_appIcon{2, 0};

HICON__* CursorById(int id) {
  for (size_t i = 0; i < std::size(kCursorIds); ++i) {
    if (kCursorIds[i] == id) {
      // The same id gives the same address each time, so handles can be compared.
      g_cursors[i] = HICON__{1, id};
      return &g_cursors[i];
    }
  }
  return nullptr;
}

}  // namespace

namespace win32::cursor {
// Null and icon handles give shape 0.
int ShapeOf(HCURSOR cursor) { return cursor && cursor->kind == 1 ? cursor->shape : 0; }
}  // namespace win32::cursor

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    if (HICON__* c = CursorById(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)))) return c;
  }
  SetLastError(kErrorResourceNameNotFound);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = nullptr;
  HWND top = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    InputState& in = InputLocked();
    old = in.currentCursor;
    in.currentCursor = cursor;
    Window* w = RootLocked(FindLocked(in.mouseWindow));
    // The display knows top-level windows only, so the shape goes to the root of the window under
    // the mouse, and only while it is shown.
    if (w && w->shownOnDisplay) top = w->handle;
  }
  // Called after WindowLock is released, as the backend requires; an unchanged cursor costs no
  // display call.
  if (top && old != cursor) Display().Cursor(top, win32::cursor::ShapeOf(cursor));
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(WindowLock());
  return InputLocked().currentCursor;
}

BOOL DestroyCursor(HCURSOR) { return TRUE; }

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(kErrorResourceNameNotFound);
    return nullptr;
  }
  const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  // System icons are looked up only without an instance. With one, or with an unknown number, the
  // application icon is the answer.
  if (!instance)
    for (HICON__& i : g_systemIcons)
      if (i.shape == id) return &i;
  return &g_appIcon;
}

BOOL DestroyIcon(HICON) { return TRUE; }

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  cairo_t* cr = win32::gdi::CairoOf(dc);
  if (!cr || !icon) return FALSE;
  const double size = GetSystemMetrics(SM_CXICON);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // A rounded tile in the accent colour with a light mark: the program's icon.
  const double r = size / 6;
  // Starts a fresh sub-path, so no line is drawn from an earlier point to the first arc.
  cairo_new_sub_path(cr);
  // The arcs run clockwise from the top right corner and cairo joins them with the straight edges.
  // A size of 48 gives a radius of 8.
  cairo_arc(cr, size - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, size - r, size - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, size - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
  if (icon == &g_appIcon)
    cairo_set_source_rgb(cr, 0x00 / 255.0, 0xA2 / 255.0, 0xE8 / 255.0);
  else
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // An upright bar and an arm that meet at 0.42 of the width: at size 100 the bar spans x 30 to 42
  // and the arm 42 to 72.
  cairo_rectangle(cr, size * 0.3, size * 0.25, size * 0.12, size * 0.5);
  cairo_rectangle(cr, size * 0.42, size * 0.44, size * 0.3, size * 0.12);
  cairo_fill(cr);
  cairo_restore(cr);
  return TRUE;
}
