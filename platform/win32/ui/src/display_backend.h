// The interface between the window layer and a display backend (X11 or
// headless). Calls come from a window's owner thread without WindowLock held;
// a backend reports input through QueueRawInput and exposures through
// NoteExposed.
#pragma once

#include <cairo.h>

#include <string>

#include "win32/display.h"
#include "window_internal.h"

namespace win32::ui {

struct TopLevelInfo {
  RECT rect{};  // screen
  std::wstring title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  // The window's WM_GETMINMAXINFO track sizes; 0: no limit.
  SIZE minTrack{0, 0};
  SIZE maxTrack{0, 0};
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual win32::display::Kind kind() const = 0;
  virtual SIZE ScreenSize() = 0;
  virtual RECT WorkArea() = 0;
  virtual void Show(HWND, const TopLevelInfo&) {}
  virtual void Hide(HWND) {}
  virtual void Geometry(HWND, const RECT&) {}
  // The sizes a user may give the window (WM_GETMINMAXINFO); 0: no limit.
  virtual void SizeLimits(HWND, SIZE /*minTrack*/, SIZE /*maxTrack*/) {}
  virtual void Destroyed(HWND) {}
  virtual void Title(HWND, const std::wstring&) {}
  // Copies the dirty rectangle (window coordinates) of the surface to the screen.
  virtual void Present(HWND, cairo_surface_t*, const RECT&) {}
  virtual void Cursor(HWND, int /*shape*/) {}
  virtual void Minimize(HWND) {}
  virtual void Restore(HWND) {}
  virtual void Activate(HWND) {}
  // Whether a report that the window gained (or lost) the display's input
  // focus still holds now; a display that cannot tell trusts the report.
  virtual bool FocusReportHolds(HWND, bool /*gained*/) { return true; }
  // The user drags the window by its caption from this screen point.
  virtual void BeginMove(HWND, POINT) {}
  virtual bool Capture(HWND, const RECT& /*screenRect*/, const std::string&) { return false; }
};

// The backend in use, chosen on first call.
DisplayBackend& Display();
std::unique_ptr<DisplayBackend> MakeHeadlessBackend();
// Null when no X server answers.
std::unique_ptr<DisplayBackend> MakeX11Backend();

// A part of a top-level window must be shown again (window coordinates):
// the owner thread copies it from the surface at its next retrieval.
void NoteExposed(HWND top, const RECT& rc);

// The window manager closes a top-level window (its close box): the window
// gets WM_SYSCOMMAND SC_CLOSE, as from the caption's close button.
void NoteCloseRequested(HWND top);

// The track sizes the window's procedure gives in WM_GETMINMAXINFO (owner
// thread); 0: no limit.
void TrackSizesOf(HWND top, SIZE& minTrack, SIZE& maxTrack);

// Shows a top-level window on the display / hides it, keeping the window's
// display state (shownOnDisplay) in step. Owner thread.
void SyncDisplayVisibility(HWND top);

}  // namespace win32::ui
