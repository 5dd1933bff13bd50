// Window data: the window longs (procedure, user data, style, id, owner, the
// class's extra bytes), the window text and ids.
#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "win32/handles.h"
#include "window_internal.h"

using namespace win32::ui;

namespace {

// Reads and replaces per-window data: the values selected by index, the extra bytes, the text and
// the control ids. The index functions work directly on the Window under WindowLock; named indexes
// pick a field, and other indexes are taken as byte offsets into the extra storage once the range
// check here passes. Text instead travels as messages through SendMessageW with no lock held, so
// the window's own procedure answers on its owner thread. Ids set through SetWindowLongPtrW are
// the ones GetDlgItem searches for.
bool ExtraInRange(const Window* w, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= w->extra.size();
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // One index serves two fields: a child answers with its parent, a top-level window with its
    // owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      break;
  }
  // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 passes and 9
  // fails. Unrecognised negative indexes fail here too.
  if (!ExtraInRange(w, index, sizeof(LONG_PTR))) {
    SetLastError(kErrorInvalidIndex);
    return 0;
  }
  LONG_PTR v = 0;
  // Copied bytewise because the offset need not be aligned for a LONG_PTR.
  std::memcpy(&v, w->extra.data() + index, sizeof(v));
  return v;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // Refusing null keeps the current procedure in place.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // Takes effect with the next message; a call already running has its own copy of the old
      // pointer.
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT: {
      // For a top-level window this sets the owner, as on Windows.
      if (w->IsChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      Window* o = FindLocked(reinterpret_cast<HWND>(value));
      // A child given as owner is replaced by its top-level window, and a null or unknown handle
      // clears the owner.
      w->owner = o ? RootLocked(o)->handle : nullptr;
      // Naming one of the window's own descendants resolves to the window itself, which must not
      // own itself.
      if (w->owner == hwnd) w->owner = nullptr;
      return old;
    }
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE: {
      old = static_cast<LONG_PTR>(w->style);
      // Visibility and the child bit change only through ShowWindow and
      // SetParent, which keep the tree and the display consistent.
      const DWORD keep = WS_VISIBLE | WS_CHILD;
      // Writing 0 to a visible child leaves exactly WS_VISIBLE and WS_CHILD set.
      w->style = (static_cast<DWORD>(value) & ~keep) | (w->style & keep);
      return old;
    }
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default:
      break;
  }
  if (!ExtraInRange(w, index, sizeof(LONG_PTR))) {
    SetLastError(kErrorInvalidIndex);
    return 0;
  }
  // The old bytes are saved before the write, since they are the return value.
  std::memcpy(&old, w->extra.data() + index, sizeof(old));
  std::memcpy(w->extra.data() + index, &value, sizeof(value));
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindow);
    return FALSE;
  }
  // Null text becomes an empty string, so the handler gets a valid pointer. The send waits for the
  // handler, so the caller's buffer need only live through this call.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Terminated before the checks that can fail, so a caller that ignores the result still reads an
  // empty string.
  buffer[0] = 0;
  if (!IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindow);
    return 0;
  }
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindow);
    return 0;
  }
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return 0;
  // The id field is reported for children; a top-level window gives 0 without an error.
  return w->IsChild() ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* d = FindOrFailLocked(dialog);
  if (!d) return nullptr;
  // Looks at direct children, topmost first, so among duplicate ids the highest in Z order wins.
  for (HWND c : d->children) {
    Window* cw = FindLocked(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindOrFailLocked(hwnd);
  if (!w) return 0;
  // Written after the lookup succeeds, so the caller's variable is untouched for an unknown
  // window.
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}
