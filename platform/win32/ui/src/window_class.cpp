// Window classes: registration by name (compared without regard to case) or
// atom, lookup and class data.
#include <algorithm>
#include <cwctype>

#include "window_class_registry.h"
#include "win32/errors.h"
#include "win32/gdi.h"

namespace win32::ui {

namespace {

// The class list and atom counter of the process. Functions ending in Locked expect WindowLock to
// be held already; the public ones take it themselves.
struct Registry {
  std::vector<std::shared_ptr<WindowClass>> classes;
  // The counter only moves forward on registration; unregistering a class does not give its atom
  // back.
  ATOM nextAtom = 0xC100;
};

// Created on first use and never deleted, so it stays usable by code that still runs while static
// objects are being destroyed.
Registry& TheRegistry() {
  static auto* r = new Registry;
  return *r;
}

// Testing b[i] first keeps the loop from reading past a shorter b. The final test rejects a longer
// one: "Edit" does not match "EditBox".
bool SameName(const std::wstring& a, LPCWSTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (!b[i] || std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return b[i] == 0;
}

}  // namespace

std::vector<std::shared_ptr<WindowClass>>& TheClassesLocked() { return TheRegistry().classes; }

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom) {
  if (!nameOrAtom) return nullptr;
  auto& r = TheRegistry();
  // An atom travels as a pointer with only its low 16 bits set, so this must be settled before the
  // argument is read as a string.
  if (IS_INTRESOURCE(nameOrAtom)) {
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
    for (auto& c : r.classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  for (auto& c : r.classes)
    if (SameName(c->name, nameOrAtom)) return c;
  return nullptr;
}

ATOM RegisterClassLocked(const WindowClass& wc) {
  if (wc.name.empty() || !wc.proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lookup ignores case, so "BUTTON" collides with "Button".
  if (FindClassLocked(wc.name.c_str())) {
    SetLastError(kErrorClassAlreadyExists);
    return 0;
  }
  auto& r = TheRegistry();
  auto c = std::make_shared<WindowClass>(wc);
  // The atom and window count are set on the copy, whatever the caller's wc held. CreateWindowExW
  // and RemoveWindow keep the count, which UnregisterLocked relies on.
  c->atom = r.nextAtom++;
  c->windows = 0;
  r.classes.push_back(c);
  return c->atom;
}

namespace {

// Copies the name into an owned string, so the caller's buffer may go away afterwards. The name
// must be a real string here, neither null nor an atom.
WindowClass FromEx(const WNDCLASSEXW& wc) {
  WindowClass c;
  c.name = wc.lpszClassName;
  c.style = wc.style;
  c.proc = wc.lpfnWndProc;
  c.clsExtra = wc.cbClsExtra;
  c.wndExtra = wc.cbWndExtra;
  c.instance = wc.hInstance;
  c.icon = wc.hIcon;
  c.iconSmall = wc.hIconSm;
  c.cursor = wc.hCursor;
  c.background = wc.hbrBackground;
  return c;
}

}  // namespace

ATOM RegisterBuiltInClass(const WNDCLASSEXW& wc) {
  std::lock_guard<std::mutex> lock(WindowLock());
  // Registering the same built-in class again returns the first atom instead of an error.
  if (auto existing = FindClassLocked(wc.lpszClassName)) return existing->atom;
  return RegisterClassLocked(FromEx(wc));
}

}  // namespace win32::ui

using namespace win32::ui;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || wc->cbWndExtra < 0 ||
      wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Must come before the lock: RegisterBuiltInClass takes WindowLock, and a std::mutex cannot be
  // locked twice by one thread. Coming first also reserves the built-in names.
  EnsureBuiltInClasses();
  std::lock_guard<std::mutex> lock(WindowLock());
  return RegisterClassLocked(FromEx(*wc));
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The values are positional and must follow the member order of WNDCLASSEXW. The last one, the
  // small icon, does not exist in WNDCLASSW.
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,   wc->lpfnWndProc,   wc->cbClsExtra,   wc->cbWndExtra, wc->hInstance,
                 wc->hIcon,           wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  // Carries the brush out of the locked block, so that DeleteObject runs without WindowLock.
  HBRUSH brush = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (!UnregisterLocked(className, brush)) return FALSE;
  }
  // The class owns its background brush (a system colour index is no brush).
  if (reinterpret_cast<ULONG_PTR>(brush) > 31) DeleteObject(brush);
  return TRUE;
}

namespace win32::ui {

// Sets brush only on success. On failure the class stays registered and keeps its brush.
bool UnregisterLocked(LPCWSTR className, HBRUSH& brush) {
  auto c = FindClassLocked(className);
  if (!c) {
    SetLastError(kErrorClassDoesNotExist);
    return false;
  }
  // Windows still use the procedure, cursor and brush of their class, so it can go only after the
  // last of them.
  if (c->windows > 0) {
    SetLastError(kErrorClassHasWindows);
    return false;
  }
  brush = c->background;
  auto& v = TheClassesLocked();
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (*it == c) {
      v.erase(it);
      break;
    }
  }
  return true;
}

}  // namespace win32::ui

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, LPWNDCLASSEXW wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EnsureBuiltInClasses();
  std::lock_guard<std::mutex> lock(WindowLock());
  auto c = FindClassLocked(className);
  if (!c) {
    SetLastError(kErrorClassDoesNotExist);
    return FALSE;
  }
  wc->cbSize = sizeof(WNDCLASSEXW);
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = c->name.c_str();  // lives as long as the class
  wc->hIconSm = c->iconSmall;
  // Atoms start at 0xC100, so the result doubles as TRUE.
  return c->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  if (!w || !buffer || size <= 0) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : kErrorInvalidWindow);
    return 0;
  }
  // One place is kept for the terminator: with size 5, "Button" becomes "Butt" and the result is
  // 4.
  const int n = std::min<int>(size - 1, static_cast<int>(w->cls->name.size()));
  std::copy_n(w->cls->name.c_str(), n, buffer);
  buffer[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return 0;
  switch (index) {
    case GCL_STYLE:
      return w->cls->style;
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(w->cls->background);
    default:
      SetLastError(kErrorInvalidIndex);
      return 0;
  }
}

// Writes to the WindowClass shared by all windows of the class, not just to this one. The previous
// value is returned, and a replaced cursor or brush is not freed here.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return 0;
  ULONG_PTR old = 0;
  switch (index) {
    case GCL_STYLE:
      old = w->cls->style;
      w->cls->style = static_cast<UINT>(value);
      return old;
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(w->cls->cursor);
      w->cls->cursor = reinterpret_cast<HCURSOR>(value);
      return old;
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(w->cls->background);
      w->cls->background = reinterpret_cast<HBRUSH>(value);
      return old;
    default:
      SetLastError(kErrorInvalidIndex);
      return 0;
  }
}
