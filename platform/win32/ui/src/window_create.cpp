// Creating and destroying windows.
#include <algorithm>

#include "display_backend.h"
#include "win32/gdi.h"
#include "thread_ui.h"
#include "win32/errors.h"
#include "win32/threads.h"
#include "window_class_registry.h"

namespace win32::ui {

namespace {

// The largest value a signed 16-bit half of an LPARAM can hold, which is how WM_SIZE carries the
// extent.
constexpr int kMaxExtent = 32767;

int ClampExtent(int v) { return std::clamp(v, 0, kMaxExtent); }

// Unlinks a window from the tree and the table once WM_NCDESTROY is done.
void RemoveWindow(HWND hwnd) {
  // These are noted under the lock and acted on after it, so DeleteObject and the display are
  // called without WindowLock.
  bool wasTop = false;
  HRGN region = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    auto& table = TableLocked();
    auto it = table.find(hwnd);
    if (it == table.end()) return;
    Window* w = it->second.get();
    KillWindowTimersLocked(hwnd);
    ForgetWindowLocked(hwnd);
    if (std::vector<HWND>* sib = SiblingsLocked(w)) sib->erase(std::remove(sib->begin(), sib->end(), hwnd), sib->end());
    // Children still linked here become parentless, since the handle they hold is about to leave
    // the table.
    for (HWND c : w->children)
      if (Window* cw = FindLocked(c)) cw->parent = nullptr;
    w->children.clear();
    wasTop = !w->IsChild();
    // Balances the increment in CreateWindowExW; at zero the class can be unregistered.
    w->cls->windows--;
    w->dead = true;
    region = w->region;
    w->region = nullptr;
    FreeSurfaceLocked(w);
    // May free the Window, so w must not be used after this.
    table.erase(it);
  }
  if (region) DeleteObject(region);
  if (wasTop) Display().Destroyed(hwnd);
}

// Puts each parent before its children; DestroyWindow also walks the list backwards to get
// children first.
void CollectPreOrderLocked(Window* w, std::vector<HWND>& out) {
  out.push_back(w->handle);
  for (HWND c : w->children)
    if (Window* cw = FindLocked(c)) CollectPreOrderLocked(cw, out);
}

}  // namespace

}  // namespace win32::ui

using namespace win32::ui;

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureBuiltInClasses();
  if (!EnsureThreadUi()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A message-only window is created as a top-level window without an owner.
  if (parent == HWND_MESSAGE) parent = nullptr;
  const DWORD me = GetCurrentThreadId();  // before WindowLock: it may take the kernel lock
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    auto cls = FindClassLocked(className);
    if (!cls) {
      SetLastError(kErrorCannotFindClass);
      return nullptr;
    }
    Window* parentWindow = FindLocked(parent);
    if (parent && !parentWindow) {
      SetLastError(kErrorInvalidWindow);
      return nullptr;
    }
    if ((style & WS_CHILD) && !parentWindow) {
      SetLastError(kErrorTlwWithChild);
      return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->handle = hwnd = NewHandleLocked();
    w->thread = me;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE;  // set when the window is shown below
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    // A default x overrides y as well, and a default width below overrides height: a top-level
    // window gets 640 by 480, a child 0 by 0.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = (style & WS_CHILD) ? 0 : 640;
      height = (style & WS_CHILD) ? 0 : 480;
    }
    // A negative extent becomes zero: x = 10 with width -5 gives left and right both 10.
    w->rect = RECT{x, y, x + ClampExtent(width), y + ClampExtent(height)};
    w->normalRect = w->rect;
    if (style & WS_CHILD) {
      w->parent = parent;
      // For a child the menu argument is its control id.
      w->id = reinterpret_cast<LONG_PTR>(menu);
      parentWindow->children.push_back(hwnd);  // new children go to the bottom of the Z order
    } else {
      // Only top-level windows can be owners, so a child passed as parent is replaced by its root.
      w->owner = parentWindow ? RootLocked(parentWindow)->handle : nullptr;
      auto& tops = TopLevelsLocked();
      auto pos = tops.begin();
      // Topmost windows form the front of the list. A normal window is inserted right behind them,
      // so with two topmost windows it lands at index 2; a topmost one goes to the very front.
      if (!(exStyle & WS_EX_TOPMOST)) {
        while (pos != tops.end()) {
          Window* t = FindLocked(*pos);
          if (!t || !(t->exStyle & WS_EX_TOPMOST)) break;
          ++pos;
        }
      }
      tops.insert(pos, hwnd);
    }
    // The whole client area needs painting from the start.
    w->invalid = true;
    w->invalidRect = RECT{0, 0, w->Width(), w->Height()};
    w->erase = true;
    cls->windows++;
    // The window must be in the table before the first message, because its procedure may already
    // call functions that look the handle up. w is empty after the move.
    TableLocked().emplace(hwnd, std::move(w));
  }

  // The structure lists height before width and y before x. Default positions and sizes are
  // already filled in, and style still includes WS_VISIBLE.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // Called without the lock, since the procedure may use window functions that take it. A refusal
  // here leads to WM_NCDESTROY only, without WM_DESTROY; a handler may also have destroyed the
  // window itself, hence IsWindow.
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) {
      CallProc(hwnd, WM_NCDESTROY, 0, 0);
      RemoveWindow(hwnd);
    }
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  // From WM_CREATE on, failure takes the full DestroyWindow path, including WM_DESTROY.
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (Window* w = FindLocked(hwnd)) rc = w->rect;
  }
  CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
  if (IsWindow(hwnd) && (style & WS_VISIBLE)) {
    // Later tests win: minimized beats maximized, and a child or non-activating window beats both
    // with SW_SHOWNA.
    int cmd = SW_SHOW;
    if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    if ((style & WS_CHILD) || (exStyle & WS_EX_NOACTIVATE)) cmd = SW_SHOWNA;
    ShowWindow(hwnd, cmd);
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  const DWORD me = GetCurrentThreadId();
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return FALSE;
    if (w->thread != me) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls DestroyWindow again for the same window ends here instead of starting
    // over.
    if (w->destroying) return TRUE;
    w->destroying = true;
    if (!w->IsChild()) {
      // Collected first and destroyed after the lock is released, because each call takes the lock
      // and changes this list. Windows of other threads are left out, as the thread check above
      // would refuse them.
      for (HWND t : TopLevelsLocked()) {
        Window* tw = FindLocked(t);
        if (tw && tw->owner == hwnd && tw->thread == w->thread) owned.push_back(t);
      }
    }
  }
  for (HWND o : owned) DestroyWindow(o);

  // Hidden first, without activating anything else yet.
  HWND owner = nullptr;
  bool wasActive = false;
  bool wasTop = false;
  std::vector<DWORD> wake;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindLocked(hwnd);
    // Handlers of the owned windows have run meanwhile and may have removed this one.
    if (!w) return TRUE;
    wasTop = !w->IsChild();
    owner = w->owner;
    wasActive = InputLocked().active == hwnd;
    if ((w->style & WS_VISIBLE) && w->IsChild()) {
      // The parent has to repaint the area the child covered. The threads to wake are gathered
      // here and woken once the lock is released.
      if (Window* p = FindLocked(w->parent)) {
        RECT area = w->rect;
        InvalidateLocked(p, &area, true, false, wake);
      }
    }
    w->style &= ~WS_VISIBLE;
  }
  for (DWORD t : wake) win32::detail::WakeThread(t);
  if (wasTop) SyncDisplayVisibility(hwnd);

  std::vector<HWND> order;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (Window* w = FindLocked(hwnd)) CollectPreOrderLocked(w, order);
    // Marks the whole subtree, so a handler that destroys one of its children does not start a
    // second teardown.
    for (HWND h : order)
      if (Window* w = FindLocked(h)) w->destroying = true;
  }
  for (HWND h : order)
    if (IsWindow(h)) CallProc(h, WM_DESTROY, 0, 0);
  // WM_DESTROY went from parent to child; WM_NCDESTROY goes from child to parent, so each window
  // is removed after the descendants in the list.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (!IsWindow(*it)) continue;
    CallProc(*it, WM_NCDESTROY, 0, 0);
    RemoveWindow(*it);
  }
  // The owner is checked again because handlers ran in between and may have destroyed, hidden or
  // disabled it.
  if (wasTop && wasActive && owner && IsWindow(owner) && IsWindowVisible(owner) && IsWindowEnabled(owner))
    ActivateWindow(owner, WA_ACTIVE);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  return w && !w->dead ? TRUE : FALSE;
}
