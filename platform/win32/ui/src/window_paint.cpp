// Invalidation, WM_PAINT, BeginPaint / EndPaint and window DCs. A window
// paints into its top-level window's surface at its own origin, clipped to
// its visible part (without the children it clips, and without the siblings
// above it when it clips siblings) and, in BeginPaint, to what needs painting.
#include <algorithm>

#include "display_backend.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/threads.h"
#include "window_internal.h"

namespace win32::ui {

namespace {

// Turns window changes into WM_PAINT calls, and the drawing that follows into updates of the
// display. Invalidation grows one rectangle per window and wakes the owning threads, and
// NextPaintWindowLocked picks the window to paint next. BeginPaint takes that rectangle and opens
// a cairo DC limited to it, while GetDC opens one for the client area; both enter a record in a
// shared map keyed by the DC. ReleaseDC, which EndPaint calls, removes the record and presents the
// rectangle kept in it. WindowLock guards the map and the paint state, and is released before
// window procedures or the display are called.
struct DcRecord {
  HWND hwnd = nullptr;       // null for the screen DC
  RECT dirtyInTop{};         // what to show after drawing
  cairo_surface_t* own = nullptr;  // the screen DC's own surface
};

std::unordered_map<HDC, DcRecord>& DcsLocked() {
  static auto* m = new std::unordered_map<HDC, DcRecord>;
  return *m;
}

cairo_rectangle_int_t ToCairo(const RECT& r) {
  // Cairo takes a width and height instead of right and bottom, so an inverted rectangle becomes
  // an empty one here.
  return cairo_rectangle_int_t{r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top)};
}

// The part of the top-level surface the window may draw on.
cairo_region_t* VisibleRegionLocked(Window* w) {
  const POINT o = OriginInRootLocked(w);
  cairo_rectangle_int_t self = ToCairo(RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()});
  cairo_region_t* region = cairo_region_create_rectangle(&self);
  Window* child = w;
  // Climbs to the top-level window, cutting the region at each level by the parent's bounds and by
  // the siblings that cover this branch. A missing parent ends the climb with what has been cut so
  // far.
  while (child->IsChild()) {
    Window* p = FindLocked(child->parent);
    if (!p) break;
    const POINT po = OriginInRootLocked(p);
    cairo_rectangle_int_t pr = ToCairo(RECT{po.x, po.y, po.x + p->Width(), po.y + p->Height()});
    cairo_region_intersect_rectangle(region, &pr);
    if (child->style & WS_CLIPSIBLINGS) {
      for (HWND s : p->children) {
        // The children lists run from front to back, so everything before this window lies above
        // it.
        if (s == child->handle) break;  // only the siblings above it
        Window* sw = FindLocked(s);
        if (!sw || !(sw->style & WS_VISIBLE)) continue;
        // Child rectangles are relative to their parent, so the parent's origin moves them into
        // surface coordinates.
        cairo_rectangle_int_t sr = ToCairo(OffsetRectBy(sw->rect, po.x, po.y));
        cairo_region_subtract_rectangle(region, &sr);
      }
    }
    child = p;
  }
  if (w->style & WS_CLIPCHILDREN) {
    for (HWND c : w->children) {
      Window* cw = FindLocked(c);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      cairo_rectangle_int_t cr = ToCairo(OffsetRectBy(cw->rect, o.x, o.y));
      cairo_region_subtract_rectangle(region, &cr);
    }
  }
  return region;
}

// A DC on the window's part of its top-level surface, clipped to `clipInClient`.
HDC MakeWindowDc(HWND hwnd, const RECT& clipInClient, RECT* dirtyInTop) {
  // Gathers everything it needs from the window under the lock, then builds the cairo context
  // without it. The clip is the visible region cut by clipInClient, and dirtyInTop receives the
  // bounding box of that clip, in surface coordinates. An unknown window, another thread's window
  // or a missing surface gives null.
  cairo_surface_t* surface = nullptr;
  cairo_region_t* region = nullptr;
  POINT origin{};
  int width = 0, height = 0;
  const DWORD me = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return nullptr;
    if (w->thread != me) {
      SetLastError(kErrorWindowOfOtherThread);
      return nullptr;
    }
    Window* top = RootLocked(w);
    surface = SurfaceOfTopLocked(top);
    if (!surface) return nullptr;
    // SurfaceOfTopLocked may replace and release the surface as soon as the lock is free, so this
    // reference keeps it alive until the cairo context holds its own.
    cairo_surface_reference(surface);
    origin = OriginInRootLocked(w);
    width = w->Width();
    height = w->Height();
    region = VisibleRegionLocked(w);
  }
  // With the window at (10,20) in its top-level window, a client clip of (0,0,30,30) becomes
  // (10,20,40,50).
  const RECT clipInTop = OffsetRectBy(clipInClient, origin.x, origin.y);
  cairo_rectangle_int_t c = ToCairo(clipInTop);
  cairo_region_intersect_rectangle(region, &c);
  cairo_rectangle_int_t extents{};
  cairo_region_get_extents(region, &extents);
  *dirtyInTop = RECT{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};

  cairo_t* cr = cairo_create(surface);
  cairo_new_path(cr);
  const int n = cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r{};
    cairo_region_get_rectangle(region, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  // When nothing is visible, the zero-sized rectangle makes the clip empty, so drawing on the DC
  // has no effect.
  if (n == 0) cairo_rectangle(cr, 0, 0, 0, 0);
  cairo_clip(cr);
  // The clip was given in surface coordinates and has to be set before this shift; afterwards
  // (0,0) is the window's own corner.
  cairo_translate(cr, origin.x, origin.y);
  cairo_region_destroy(region);
  HDC dc = win32::gdi::CreateDcForCairo(cr, width, height);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return dc;
}

// Presents the rectangle through the top-level window that holds hwnd. Nothing happens for an
// empty rectangle, for a window that has gone in the meantime or for one the display is not
// showing. It takes WindowLock itself, so callers must not hold it.
void ShowDrawn(HWND hwnd, const RECT& dirtyInTop) {
  if (IsEmptyRect(dirtyInTop)) return;
  HWND top = nullptr;
  cairo_surface_t* surface = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = RootLocked(FindLocked(hwnd));
    if (!w || !w->shownOnDisplay || !w->surface) return;
    top = w->handle;
    // The extra reference lets the surface outlive the lock while Present runs, even if a resize
    // swaps it.
    surface = cairo_surface_reference(w->surface);
  }
  cairo_surface_flush(surface);
  Display().Present(top, surface, dirtyInTop);
  cairo_surface_destroy(surface);
}

// A given window is added itself, even when it is a child; null or the desktop stands for all
// top-level windows. An unknown handle adds nothing. The pointers are for use under the lock only.
void CollectTopsLocked(HWND hwnd, std::vector<Window*>& out) {
  if (hwnd && hwnd != DesktopHandle()) {
    if (Window* w = FindLocked(hwnd)) out.push_back(w);
    return;
  }
  for (HWND h : TopLevelsLocked())
    if (Window* w = FindLocked(h)) out.push_back(w);
}

// Searches depth first, so a parent is reported before its children. Once the filter window is
// met, filterMatched stays true for everything below it. A hidden window ends the search of its
// whole subtree.
HWND FirstPendingLocked(Window* w, DWORD thread, HWND filter, bool filterMatched) {
  filterMatched = filterMatched || !filter || w->handle == filter;
  if (!(w->style & WS_VISIBLE)) return nullptr;
  if (filterMatched && w->thread == thread && w->invalid) return w->handle;
  // Bottom siblings first, so what lies above paints last.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = FindLocked(*it);
    if (!c) continue;
    if (HWND h = FirstPendingLocked(c, thread, filter, filterMatched)) return h;
  }
  return nullptr;
}

// A null rectangle validates the whole window. A rectangle covering the invalid area clears it
// along with the erase request; otherwise the area can only shrink from one side.
void ValidateLocked(Window* w, const RECT* rc) {
  if (!w->invalid) return;
  if (!rc) {
    w->invalid = false;
    w->erase = false;
    return;
  }
  RECT& u = w->invalidRect;
  const RECT v = *rc;
  if (v.left <= u.left && v.top <= u.top && v.right >= u.right && v.bottom >= u.bottom) {
    w->invalid = false;
    w->erase = false;
    return;
  }
  // The invalid area is a rectangle: only a cut across a whole side shrinks it.
  if (v.left <= u.left && v.right >= u.right) {
    if (v.top <= u.top && v.bottom > u.top) u.top = v.bottom;
    else if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = v.top;
  } else if (v.top <= u.top && v.bottom >= u.bottom) {
    if (v.left <= u.left && v.right > u.left) u.left = v.right;
    else if (v.right >= u.right && v.left < u.right) u.right = v.left;
  }
  if (IsEmptyRect(u)) w->invalid = false;
}

}  // namespace

// Clips the area to the window and merges it with what is already invalid, so two distant areas
// become one bounding rectangle. The owning threads are gathered in wake without duplicates, for
// the caller to wake once the lock is released.
void InvalidateLocked(Window* w, const RECT* rc, bool erase, bool allChildren, std::vector<DWORD>& wake) {
  const RECT client{0, 0, w->Width(), w->Height()};
  const RECT area = rc ? IntersectRects(*rc, client) : client;
  if (IsEmptyRect(area)) return;
  w->invalidRect = w->invalid ? UnionRects(w->invalidRect, area) : area;
  w->invalid = true;
  // An erase request stays set until the area is painted or validated, even if later calls do not
  // ask for erasing.
  w->erase = w->erase || erase;
  if (std::find(wake.begin(), wake.end(), w->thread) == wake.end()) wake.push_back(w->thread);
  // A parent that clips its children does not draw over them, so they need repainting only when
  // the caller asks for all children.
  if (!allChildren && (w->style & WS_CLIPCHILDREN)) return;
  for (HWND c : w->children) {
    Window* cw = FindLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    const RECT part = IntersectRects(area, cw->rect);
    if (IsEmptyRect(part)) continue;
    // An area of (0,0,50,50) over a child at (30,30,80,80) overlaps in (30,30,50,50), which is
    // (0,0,20,20) to the child.
    const RECT inChild = OffsetRectBy(part, -cw->rect.left, -cw->rect.top);
    InvalidateLocked(cw, &inChild, erase, allChildren, wake);
  }
}

HWND NextPaintWindowLocked(DWORD thread, HWND filter) {
  const auto& tops = TopLevelsLocked();
  // Goes from the rearmost top-level window to the front one, the same order FirstPendingLocked
  // uses for siblings.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = FindLocked(*it);
    if (!w) continue;
    // The filter may be a child, so a tree is searched when it contains the filter window as well
    // as when it starts there.
    if (filter && !IsSelfOrDescendantLocked(w->handle, filter) && !IsSelfOrDescendantLocked(filter, w->handle))
      continue;
    if (HWND h = FirstPendingLocked(w, thread, filter, false)) return h;
  }
  return nullptr;
}

void PaintPendingTree(HWND hwnd) {
  const DWORD me = GetCurrentThreadId();
  // The next window is looked up afresh each round, since a procedure may destroy or invalidate
  // windows. The limit ends the loop when procedures keep invalidating one another.
  for (int i = 0; i < 10000; ++i) {
    HWND next = nullptr;
    {
      std::lock_guard<std::mutex> lock(WindowLock());
      next = NextPaintWindowLocked(me, hwnd);
    }
    if (!next) return;
    CallProc(next, WM_PAINT, 0, 0);
    // A procedure that does not validate would be asked forever.
    std::lock_guard<std::mutex> lock(WindowLock());
    if (Window* w = FindLocked(next)) ValidateLocked(w, nullptr);
  }
}

}  // namespace win32::ui

using namespace win32::ui;

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  std::vector<DWORD> wake;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    std::vector<Window*> targets;
    if (hwnd && hwnd != DesktopHandle() && !FindLocked(hwnd)) {
      SetLastError(kErrorInvalidWindow);
      return FALSE;
    }
    CollectTopsLocked(hwnd, targets);
    const bool all = !hwnd || hwnd == DesktopHandle();
    // For null or the desktop the rectangle is ignored, and every top-level window is invalidated
    // in full.
    for (Window* w : targets) InvalidateLocked(w, all ? nullptr : rc, erase != FALSE, false, wake);
  }
  // Waking waits until WindowLock is free, so that a woken thread can take it at once to look for
  // its paint work.
  for (DWORD t : wake) win32::detail::WakeThread(t);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  RECT box{};
  // Only the bounding box of the region is used, which may repaint more than the region covers.
  // Without a region the whole window is invalidated.
  if (region && GetRgnBox(region, &box) != ERROR) return InvalidateRect(hwnd, &box, erase);
  return InvalidateRect(hwnd, nullptr, erase);
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  std::lock_guard<std::mutex> lock(WindowLock());
  std::vector<Window*> targets;
  CollectTopsLocked(hwnd, targets);
  for (Window* w : targets) ValidateLocked(w, rc);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return FALSE;
  if (rc) *rc = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool pending = false;
  const DWORD me = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return FALSE;
    pending = w->invalid && IsVisibleLocked(w) && w->thread == me;
  }
  // WindowLock is not recursive, and the procedure will normally call BeginPaint, which takes it.
  // The call must therefore stay outside the block above.
  if (pending) CallProc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN region, UINT flags) {
  RECT box{};
  // An explicit rectangle wins; the region's bounding box is used only without one.
  if (!rc && region && GetRgnBox(region, &box) != ERROR) rc = &box;
  std::vector<DWORD> wake;
  std::vector<HWND> roots;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (hwnd && hwnd != DesktopHandle() && !FindLocked(hwnd)) {
      SetLastError(kErrorInvalidWindow);
      return FALSE;
    }
    std::vector<Window*> targets;
    CollectTopsLocked(hwnd, targets);
    const bool all = !hwnd || hwnd == DesktopHandle();
    for (Window* w : targets) {
      // Handles are kept instead of pointers, because the procedures called below may destroy any
      // of these windows.
      roots.push_back(w->handle);
      if (flags & RDW_INVALIDATE)
        InvalidateLocked(w, all ? nullptr : rc, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0, wake);
      if (flags & RDW_VALIDATE) ValidateLocked(w, all ? nullptr : rc);
    }
  }
  for (DWORD t : wake) win32::detail::WakeThread(t);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    for (HWND h : roots) {
      // Immediate painting is limited to windows of the calling thread; the others are left to the
      // threads woken above.
      if (OwnerThreadOf(h) != GetCurrentThreadId()) continue;
      if (flags & RDW_ALLCHILDREN)
        PaintPendingTree(h);
      else
        UpdateWindow(h);
    }
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *ps = PAINTSTRUCT{};
  RECT paint{};
  bool erase = false;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return nullptr;
    // The invalid area is taken and cleared before any drawing, so whatever is invalidated during
    // painting counts as new work. If nothing was invalid, paint stays empty and the DC clips
    // everything away.
    if (w->invalid) paint = w->invalidRect;
    erase = w->erase;
    w->invalid = false;
    w->erase = false;
  }
  RECT dirty{};
  HDC dc = MakeWindowDc(hwnd, paint, &dirty);
  if (!dc) return nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    DcsLocked()[dc] = DcRecord{hwnd, dirty, nullptr};
  }
  ps->hdc = dc;
  ps->rcPaint = paint;
  // The DC is already recorded, so the procedure can use it with WindowFromDC. fErase becomes TRUE
  // when the procedure returns 0, which leaves the erasing to the painter.
  if (erase && !IsEmptyRect(paint)) ps->fErase = CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  return ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd || hwnd == DesktopHandle()) {
    // For measuring text and making compatible DCs: a surface that records
    // nothing anyone sees, with the screen's size.
    const SIZE screen = Display().ScreenSize();
    cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(s);
    HDC dc = win32::gdi::CreateDcForCairo(cr, screen.cx, screen.cy);
    cairo_destroy(cr);
    std::lock_guard<std::mutex> lock(WindowLock());
    // The record takes over the surface reference, which ReleaseDC drops later; that is why it is
    // not destroyed here.
    DcsLocked()[dc] = DcRecord{nullptr, RECT{}, s};
    return dc;
  }
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return nullptr;
  RECT dirty{};
  HDC dc = MakeWindowDc(hwnd, client, &dirty);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> lock(WindowLock());
  // The visible part of the client area is recorded as dirty up front, so ReleaseDC presents all
  // of it however little was drawn.
  DcsLocked()[dc] = DcRecord{hwnd, dirty, nullptr};
  return dc;
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

// Works from the record alone and ignores the window argument. The record is removed under the
// lock first, so releasing a DC twice returns 0 the second time and deletes nothing.
int ReleaseDC(HWND, HDC dc) {
  DcRecord rec;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    auto it = DcsLocked().find(dc);
    if (it == DcsLocked().end()) return 0;
    rec = it->second;
    DcsLocked().erase(it);
  }
  win32::gdi::DeleteDcForCairo(dc);
  if (rec.own) cairo_surface_destroy(rec.own);
  // ShowDrawn takes WindowLock, so it has to follow the locked block. Screen DCs have no window
  // and present nothing.
  if (rec.hwnd) ShowDrawn(rec.hwnd, rec.dirtyInTop);
  return 1;
}

// Returns null for the screen DC as well as for a DC that is not recorded.
HWND WindowFromDC(HDC dc) {
  std::lock_guard<std::mutex> lock(WindowLock());
  auto it = DcsLocked().find(dc);
  return it == DcsLocked().end() ? nullptr : it->second.hwnd;
}
