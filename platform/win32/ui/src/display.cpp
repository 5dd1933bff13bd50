// Choosing the display backend, and the injection and picture API of
// win32/display.h.
#include "win32/display.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "display_backend.h"
#include "win32/threads.h"
#include "window_internal.h"

namespace win32::ui {

namespace {

// Picks one display backend for the whole process and lets a program drive and photograph its
// windows. Display makes the choice on first use and keeps it, so UseHeadless must come before
// anything that calls Display. The Inject functions turn requests into raw input records, or a
// close request, for a top-level window and return without waiting for them to be handled. The two
// picture functions run on the window's owner thread instead, because painting belongs there.
std::mutex g_choiceLock;
std::atomic<DisplayBackend*> g_backend{nullptr};
bool g_forceHeadless = false;  // guarded by g_choiceLock

// Called with g_choiceLock held, which guards g_forceHeadless.
DisplayBackend* Choose() {
  const char* wanted = std::getenv(win32::display::kDisplayVariable);
  // Only the exact word "headless" counts; with any other value DISPLAY decides.
  const bool headless = g_forceHeadless || (wanted && std::strcmp(wanted, "headless") == 0);
  const char* display = std::getenv("DISPLAY");
  if (!headless && display && *display) {
    // A null result means no X server answered, and the headless backend takes over.
    if (auto x11 = MakeX11Backend()) return x11.release();
  }
  return MakeHeadlessBackend().release();
}

}  // namespace

DisplayBackend& Display() {
  // The usual path takes no lock; the acquire load pairs with the release store below, so the
  // backend is seen fully built.
  if (DisplayBackend* b = g_backend.load(std::memory_order_acquire)) return *b;
  std::lock_guard<std::mutex> lock(g_choiceLock);
  // Checked again under the lock, as another thread may have chosen while this one waited.
  if (!g_backend.load()) g_backend.store(Choose(), std::memory_order_release);  // lives until the process ends
  return *g_backend.load();
}

}  // namespace win32::ui

namespace win32::display {

using namespace win32::ui;

bool UseHeadless() {
  std::lock_guard<std::mutex> lock(g_choiceLock);
  // Too late to choose: the result only tells whether the backend in use happens to be headless.
  if (DisplayBackend* b = g_backend.load()) return b->kind() == Kind::Headless;
  g_forceHeadless = true;
  return true;
}

Kind Current() { return Display().kind(); }

namespace {

bool QueueMouse(HWND top, int x, int y, MouseEvent e, int wheel = 0) {
  RawInput in;
  in.kind = RawKind::Mouse;
  in.top = top;
  in.pt = POINT{x, y};
  in.mouse = e;
  in.wheel = wheel;
  return QueueRawInput(in);
}

// Keys go to the top-level window that holds the focus, or else to the active one; null when there
// is neither.
HWND KeyboardTop() {
  std::lock_guard<std::mutex> lock(WindowLock());
  InputState& in = InputLocked();
  Window* w = FindLocked(in.focus);
  if (!w) w = FindLocked(in.active);
  w = RootLocked(w);
  return w ? w->handle : nullptr;
}

}  // namespace

// x and y go into the record unchanged. False means some event was not queued; those queued before
// it stay queued.
bool InjectMouse(HWND topLevel, int x, int y, MouseAction action, int wheelDelta) {
  Display();
  if (!IsWindow(topLevel)) return false;
  // The pointer moves to the point first, so a press never comes from a place the window has not
  // heard of.
  if (!QueueMouse(topLevel, x, y, MouseEvent::Move)) return false;
  switch (action) {
    case MouseAction::Move: return true;
    case MouseAction::LeftDown: return QueueMouse(topLevel, x, y, MouseEvent::LeftDown);
    case MouseAction::LeftUp: return QueueMouse(topLevel, x, y, MouseEvent::LeftUp);
    case MouseAction::LeftClick:
      return QueueMouse(topLevel, x, y, MouseEvent::LeftDown) && QueueMouse(topLevel, x, y, MouseEvent::LeftUp);
    case MouseAction::DoubleClick:
      // Queued as two plain clicks; no separate double-click event is made here.
      return QueueMouse(topLevel, x, y, MouseEvent::LeftDown) && QueueMouse(topLevel, x, y, MouseEvent::LeftUp) &&
             QueueMouse(topLevel, x, y, MouseEvent::LeftDown) && QueueMouse(topLevel, x, y, MouseEvent::LeftUp);
    case MouseAction::RightDown: return QueueMouse(topLevel, x, y, MouseEvent::RightDown);
    case MouseAction::RightUp: return QueueMouse(topLevel, x, y, MouseEvent::RightUp);
    case MouseAction::RightClick:
      return QueueMouse(topLevel, x, y, MouseEvent::RightDown) && QueueMouse(topLevel, x, y, MouseEvent::RightUp);
    case MouseAction::Wheel: return QueueMouse(topLevel, x, y, MouseEvent::Wheel, wheelDelta);
  }
  return false;
}

bool InjectKey(UINT virtualKey, bool down) {
  Display();
  HWND top = KeyboardTop();
  // Accepts codes 1 to 0xFE.
  if (!top || virtualKey == 0 || virtualKey > 0xFE) return false;
  RawInput in;
  in.kind = RawKind::Key;
  in.top = top;
  in.vk = virtualKey;
  in.down = down;
  return QueueRawInput(in);
}

// Sends characters without key presses, so a window sees no key down or up for them. Empty text
// succeeds if there is a window to type into.
bool InjectText(std::wstring_view text) {
  Display();
  HWND top = KeyboardTop();
  if (!top) return false;
  for (wchar_t c : text) {
    RawInput in;
    in.kind = RawKind::Char;
    in.top = top;
    in.ch = c;
    if (!QueueRawInput(in)) return false;
  }
  return true;
}

namespace {

bool IsTopLevel(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = FindLocked(hwnd);
  return w && !w->IsChild();
}

}  // namespace

bool InjectClose(HWND topLevel) {
  Display();
  if (!IsTopLevel(topLevel)) return false;
  // The window gets a request to close and may refuse it, so true does not mean that it is gone.
  NoteCloseRequested(topLevel);
  return true;
}

// Reports a new place and size as the display would after a user moved or resized the window.
bool InjectGeometry(HWND topLevel, const RECT& screenRect) {
  Display();
  if (!IsTopLevel(topLevel) || IsEmptyRect(screenRect)) return false;
  RawInput in;
  in.kind = RawKind::Configure;
  in.top = topLevel;
  in.rect = screenRect;
  return QueueRawInput(in);
}

namespace {

HWND RootOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  Window* w = RootLocked(FindLocked(hwnd));
  return w ? w->handle : nullptr;
}

}  // namespace

// Takes the picture from the window's own surface, so it works on each backend. A child handle
// gives its whole top-level window.
bool WritePng(HWND topLevel, const std::string& path) {
  HWND top = RootOf(topLevel);
  if (!top) return false;
  bool ok = false;
  RunOnOwner(
      top,
      [&] {
        // Pending paints run first, or the picture would show old content.
        PaintPendingTree(top);
        cairo_surface_t* s = nullptr;
        {
          std::lock_guard<std::mutex> lock(WindowLock());
          Window* w = FindLocked(top);
          if (!w) return;
          // The reference taken under the lock keeps the surface alive while the file is written
          // without the lock.
          s = cairo_surface_reference(SurfaceOfTopLocked(w));
        }
        if (!s) return;
        cairo_surface_flush(s);
        ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
      },
      5000);
  return ok;
}

bool CaptureScreenPng(HWND topLevel, const std::string& path) {
  HWND top = RootOf(topLevel);
  // Only X11 has a real screen to read back.
  if (!top || Display().kind() != Kind::X11) return false;
  bool ok = false;
  RunOnOwner(
      top,
      [&] {
        PaintPendingTree(top);
        // Painting reaches only the surface; this copies it to the screen, which Capture then
        // reads.
        PresentPending(GetCurrentThreadId());
        RECT rc{};
        if (!GetWindowRect(top, &rc)) return;
        ok = Display().Capture(top, rc, path);
      },
      5000);
  return ok;
}

}  // namespace win32::display
