// The window table: handles, lookups, the window tree and rectangle helpers.
#include <algorithm>

#include "win32/errors.h"
#include "window_internal.h"

namespace win32::ui {

namespace {

// Holds all windows by handle together with the front-to-back list of top-level windows, and
// answers questions about the tree they form. Children name their parent by handle, so walks up
// the tree look up each step and have to cope with a parent that is gone. Functions ending in
// Locked expect the caller to hold WindowLock; FindShared, OwnerThreadOf and ProcOf take it
// themselves and would deadlock if called with it held.
struct Table {
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevels;
  std::uintptr_t nextHandle = 0x10010;
};

Table& TheTable() {
  // Allocated once and not freed, so it stays usable for threads and destructors that run during
  // process exit.
  static auto* t = new Table;
  return *t;
}

}  // namespace

std::mutex& WindowLock() {
  static auto* m = new std::mutex;
  return *m;
}

std::unordered_map<HWND, std::shared_ptr<Window>>& TableLocked() { return TheTable().windows; }
std::vector<HWND>& TopLevelsLocked() { return TheTable().topLevels; }

// Handles are never reused, so a stale handle is recognised as invalid
// instead of reaching a newer window.
HWND NewHandleLocked() {
  auto& t = TheTable();
  // The first handle is 0x10014, which keeps the starting value 0x10010 free for DesktopHandle.
  t.nextHandle += 4;
  return reinterpret_cast<HWND>(t.nextHandle);
}

HWND DesktopHandle() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010)); }

// The pointer is valid only while the lock is held; use FindShared to keep a window beyond that.
Window* FindLocked(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& w = TheTable().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second.get();
}

Window* FindOrFailLocked(HWND hwnd) {
  Window* w = FindLocked(hwnd);
  if (!w) SetLastError(kErrorInvalidWindow);
  return w;
}

// The shared pointer keeps the Window alive after unlocking, even if it is removed from the table
// meanwhile.
std::shared_ptr<Window> FindShared(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  auto& w = TheTable().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second;
}

Window* RootLocked(Window* w) {
  while (w && w->IsChild()) {
    Window* p = FindLocked(w->parent);
    // With the parent missing, the last window found counts as the root, so a non-null argument
    // never gives null.
    if (!p) break;
    w = p;
  }
  return w;
}

// Adds up child offsets and leaves out the top-level window's own position. A child at (5,5)
// inside a child at (10,20) gives (15,25).
POINT OriginInRootLocked(const Window* w) {
  POINT p{0, 0};
  while (w && w->IsChild()) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    w = FindLocked(w->parent);
  }
  return p;
}

POINT ScreenOriginLocked(const Window* w) {
  POINT p{0, 0};
  while (w) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    if (!w->IsChild()) break;
    w = FindLocked(w->parent);
  }
  return p;
}

// Every window up to the top-level one must be visible; a child whose parent is missing counts as
// hidden.
bool IsVisibleLocked(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->IsChild()) return true;
    w = FindLocked(w->parent);
  }
  return false;
}

bool IsEnabledLocked(const Window* w) {
  while (w) {
    if (w->style & WS_DISABLED) return false;
    if (!w->IsChild()) return true;
    w = FindLocked(w->parent);
  }
  return false;
}

bool IsSelfOrDescendantLocked(HWND ancestor, HWND hwnd) {
  Window* w = FindLocked(hwnd);
  while (w) {
    if (w->handle == ancestor) return true;
    if (!w->IsChild()) return false;
    w = FindLocked(w->parent);
  }
  return false;
}

std::vector<HWND>* SiblingsLocked(Window* w) {
  if (!w->IsChild()) return &TheTable().topLevels;
  Window* p = FindLocked(w->parent);
  return p ? &p->children : nullptr;
}

// Descends from pt in the coordinates of top to the deepest visible child, or returns top itself.
// The first hit wins because children are listed front to back.
HWND ChildAtLocked(Window* top, POINT pt) {
  Window* w = top;
  for (;;) {
    Window* hit = nullptr;
    for (HWND c : w->children) {
      Window* cw = FindLocked(c);
      if (!cw || cw->dead || !(cw->style & WS_VISIBLE)) continue;
      if (pt.x >= cw->rect.left && pt.x < cw->rect.right && pt.y >= cw->rect.top && pt.y < cw->rect.bottom) {
        hit = cw;
        break;
      }
    }
    if (!hit) return w->handle;
    // The point is made relative to the child before its own children are tested: (30,30) in a
    // child at (20,10) becomes (10,20).
    pt.x -= hit->rect.left;
    pt.y -= hit->rect.top;
    w = hit;
  }
}

DWORD OwnerThreadOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  // An unknown window gives 0, which is no valid thread id and so never equals the caller's.
  return w ? w->thread : 0;
}

WNDPROC ProcOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  return w ? w->proc : nullptr;
}

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that only touch, such as (0,0,10,10) and (10,0,20,10), do not overlap and give the
  // zero rectangle.
  if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
  return r;
}

RECT UnionRects(const RECT& a, const RECT& b) {
  // Empty rectangles are skipped; otherwise a zero one would stretch (50,50,60,60) to (0,0,60,60).
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT OffsetRectBy(RECT r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

}  // namespace win32::ui
