// The window tree: parents, owners, children in Z order, enumeration and
// windows under a point.
#include <algorithm>
#include <cwctype>

#include "win32/errors.h"
#include "window_internal.h"

using namespace win32::ui;

namespace {

// Answers questions about the window tree and changes it, working on window records and on lists
// of handles kept front to back. Each function that reads the tree takes WindowLock itself, so one
// that already holds the lock must not call another. A child hangs in its parent's list and any
// other window in the top-level list, and SetParent moves a window between the two. The
// enumerations copy handles under the lock and run the callbacks after releasing it. SameText
// serves FindWindowW's match on class names, ignoring case.
bool SameText(const std::wstring& a, LPCWSTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i)
    if (!b[i] || std::towlower(a[i]) != std::towlower(b[i])) return false;
  return b[i] == 0;
}

}  // namespace

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return nullptr;
  return w->IsChild() ? w->parent : w->owner;
}

// Validates both handles and the new position before touching anything, so a refused call leaves
// the tree as it was. The previous parent is returned, or the desktop handle for a window that was
// not a child.
HWND SetParent(HWND child, HWND newParent) {
  std::vector<DWORD> wake;
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindLocked(child);
    Window* p = newParent ? FindLocked(newParent) : nullptr;
    if (!w || (newParent && !p)) {
      SetLastError(kErrorInvalidWindow);
      return nullptr;
    }
    // Hanging a window below itself or one of its own descendants would close a loop in the tree,
    // and walks along parents or children would not end.
    if (p && IsSelfOrDescendantLocked(child, newParent)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = w->IsChild() ? w->parent : DesktopHandle();
    // Has to come before the style and parent change, because the sibling list is looked up from
    // the window's present state.
    if (std::vector<HWND>* sib = SiblingsLocked(w)) sib->erase(std::remove(sib->begin(), sib->end(), child), sib->end());
    if (p) {
      w->style |= WS_CHILD;
      w->style &= ~WS_POPUP;
      w->parent = newParent;
      w->owner = nullptr;
      // The front of the list is the top of the Z order, so the window arrives above its new
      // siblings.
      p->children.insert(p->children.begin(), child);
      InvalidateLocked(w, nullptr, true, true, wake);
    } else {
      w->style &= ~WS_CHILD;
      w->parent = nullptr;
      TopLevelsLocked().insert(TopLevelsLocked().begin(), child);
    }
  }
  // The threads collected during invalidation are woken only after the lock is released.
  for (DWORD t : wake) win32::detail::WakeThread(t);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->IsChild() ? w->parent : DesktopHandle();
    case GA_ROOT:
      return RootLocked(w)->handle;
    case GA_ROOTOWNER: {
      Window* r = RootLocked(w);
      // Climbs in turns from a root to its owner and from there to the owner's root. The limit of
      // 64 steps ends the walk even if owners form a ring.
      for (int i = 0; i < 64 && r->owner; ++i) {
        Window* o = FindLocked(r->owner);
        if (!o) break;
        r = RootLocked(o);
      }
      return r->handle;
    }
    default:
      return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->IsChild() ? nullptr : w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  std::vector<HWND>* sib = SiblingsLocked(w);
  if (!sib || sib->empty()) return nullptr;
  // The result may be the end iterator, so the next and previous cases test for that before they
  // step.
  auto it = std::find(sib->begin(), sib->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return sib->front();
    case GW_HWNDLAST: return sib->back();
    case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib->end() || it == sib->begin()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    std::lock_guard<std::mutex> lock(WindowLock());
    return TopLevelsLocked().empty() ? nullptr : TopLevelsLocked().front();
  }
  // GetWindow locks for itself, which is why the lock above is confined to the null case.
  return GetWindow(hwnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  if (parent == hwnd) return FALSE;
  Window* w = FindLocked(hwnd);
  if (!w || !w->IsChild()) return FALSE;
  // Starting at the window's parent makes direct children and deeper descendants both count.
  return IsSelfOrDescendantLocked(parent, w->parent) ? TRUE : FALSE;
}

HWND GetDesktopWindow() { return DesktopHandle(); }

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    std::vector<HWND> stack;
    if (!parent || parent == DesktopHandle()) {
      stack = TopLevelsLocked();
    } else if (Window* p = FindLocked(parent)) {
      stack = p->children;
    }
    // Depth first, in Z order.
    std::reverse(stack.begin(), stack.end());
    // Children are pushed back to front, so the frontmost is popped next. With top-levels A, B and
    // A's children A1, A2, the order is A, A1, A2, B.
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      Window* w = FindLocked(h);
      if (!w) continue;
      all.push_back(h);
      for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
  }
  // Callbacks may open, close or query windows, which needs the lock free. A window destroyed by
  // an earlier callback is skipped, and one created meanwhile is not visited.
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> tops;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    tops = TopLevelsLocked();
  }
  for (HWND h : tops)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  std::lock_guard<std::mutex> lock(WindowLock());
  for (HWND h : TopLevelsLocked()) {
    Window* w = FindLocked(h);
    if (!w) continue;
    // A null class or title matches anything. The class may be a name or an atom carried in the
    // pointer value, which must not be read as a string. Titles must match exactly, including
    // case.
    if (className && !IS_INTRESOURCE(className) && !SameText(w->cls->name, className)) continue;
    if (className && IS_INTRESOURCE(className) && w->cls->atom != reinterpret_cast<ULONG_PTR>(className)) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

HWND WindowFromPoint(POINT pt) {
  std::lock_guard<std::mutex> lock(WindowLock());
  for (HWND h : TopLevelsLocked()) {
    Window* w = FindLocked(h);
    if (!w || !(w->style & WS_VISIBLE) || w->minimized) continue;
    // Right and bottom edges lie outside the window, so adjacent windows never both claim a point.
    // The search below gets window-relative coordinates: x 130 in a window whose left is 100
    // becomes 30.
    if (pt.x >= w->rect.left && pt.x < w->rect.right && pt.y >= w->rect.top && pt.y < w->rect.bottom)
      return ChildAtLocked(w, POINT{pt.x - w->rect.left, pt.y - w->rect.top});
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* p = FindLocked(parent);
  if (!p) return nullptr;
  if (pt.x < 0 || pt.y < 0 || pt.x >= p->Width() || pt.y >= p->Height()) return nullptr;
  // The first hit in Z order wins, and hidden children count too. Only direct children are tested,
  // and a point on none of them yields the parent itself.
  for (HWND c : p->children) {
    Window* cw = FindLocked(c);
    if (cw && pt.x >= cw->rect.left && pt.x < cw->rect.right && pt.y >= cw->rect.top && pt.y < cw->rect.bottom)
      return c;
  }
  return parent;
}
