// Backing surfaces of top-level windows and showing them on the display.
#include <algorithm>

#include "display_backend.h"
#include "window_internal.h"

namespace win32::ui {

namespace {

// Gives each top-level window an ARGB image that its whole tree draws into, and puts parts of it
// on the display again on request. SurfaceOfTopLocked creates or resizes the image when it is
// asked for. NoteExposed only records an area and wakes the owning thread, and PresentPending
// later presents the recorded areas of one thread's windows without any repainting.
constexpr int kMaxSurface = 16384;

}  // namespace

// Returns a borrowed pointer: callers that use it after unlocking must take their own reference.
// Sizes are held within 1 to 16384, so a width of 0 gives 1 and 20000 gives 16384. If the new
// image cannot be created, the old one is returned, which may be null.
cairo_surface_t* SurfaceOfTopLocked(Window* top) {
  const int w = std::clamp(top->Width(), 1, kMaxSurface);
  const int h = std::clamp(top->Height(), 1, kMaxSurface);
  if (top->surface && cairo_image_surface_get_width(top->surface) == w &&
      cairo_image_surface_get_height(top->surface) == h)
    return top->surface;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return top->surface;
  }
  cairo_t* cr = cairo_create(s);
  if (top->surface) {
    // Keep what was drawn so far; the parts that changed are repainted.
    cairo_set_source_surface(cr, top->surface, 0, 0);
    // The source operator copies alpha as well, so any area beyond the old image stays transparent
    // until it is painted.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    // Only the window's reference is dropped; DCs opened earlier keep the old image alive and go
    // on drawing into it.
    cairo_surface_destroy(top->surface);
  } else {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  top->surface = s;
  return s;
}

void FreeSurfaceLocked(Window* top) {
  if (top->surface) cairo_surface_destroy(top->surface);
  top->surface = nullptr;
}

void NoteExposed(HWND top, const RECT& rc) {
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindLocked(top);
    if (!w || w->IsChild()) return;
    const RECT area = IntersectRects(rc, RECT{0, 0, w->Width(), w->Height()});
    if (IsEmptyRect(area)) return;
    // Several exposures before the next PresentPending merge into one bounding rectangle.
    w->pendingPresent = w->pendingPresent ? UnionRects(*w->pendingPresent, area) : area;
    thread = w->thread;
  }
  win32::detail::WakeThread(thread);
}

void PresentPending(DWORD thread) {
  struct Job {
    HWND hwnd;
    cairo_surface_t* surface;
    RECT rc;
  };
  // Jobs hold a handle and a surface reference instead of a Window pointer, so presenting can
  // happen without the lock.
  std::vector<Job> jobs;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    for (HWND h : TopLevelsLocked()) {
      Window* w = FindLocked(h);
      if (!w || w->thread != thread || !w->pendingPresent) continue;
      if (w->shownOnDisplay) {
        cairo_surface_t* s = SurfaceOfTopLocked(w);
        cairo_surface_reference(s);
        jobs.push_back(Job{h, s, *w->pendingPresent});
      }
      // Cleared for windows not on the display too; their request is dropped.
      w->pendingPresent.reset();
    }
  }
  for (Job& j : jobs) {
    Display().Present(j.hwnd, j.surface, j.rc);
    cairo_surface_destroy(j.surface);
  }
}

}  // namespace win32::ui
