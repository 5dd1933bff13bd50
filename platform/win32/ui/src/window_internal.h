// Internal state of the window layer shared by the window*.cpp, input*.cpp,
// display*.cpp files: window classes, window objects, the per-thread UI state
// (raw input, mouse tracking) and timers.
//
// All of it is guarded by WindowLock(). Window procedures are always called
// with the lock released. The kernel's queue lock may call back into the
// window layer (hwnd filters), so nothing here posts or wakes a thread while
// holding WindowLock: collect what to do, unlock, then post. For the same
// reason GetCurrentThreadId (which registers a thread on its first call) is
// called before the lock is taken.
#pragma once

#include <cairo.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/detail/kernel_object.h"
#include "win32/detail/message_queue.h"
#include "win32/window.h"

namespace win32::ui {

// Error codes of the window layer.
constexpr DWORD kErrorInvalidWindow = 1400;          // ERROR_INVALID_WINDOW_HANDLE
constexpr DWORD kErrorTlwWithChild = 1406;           // ERROR_TLW_WITH_WSCHILD
constexpr DWORD kErrorCannotFindClass = 1407;        // ERROR_CANNOT_FIND_WND_CLASS
constexpr DWORD kErrorWindowOfOtherThread = 1408;    // ERROR_WINDOW_OF_OTHER_THREAD
constexpr DWORD kErrorClassAlreadyExists = 1410;     // ERROR_CLASS_ALREADY_EXISTS
constexpr DWORD kErrorClassDoesNotExist = 1411;      // ERROR_CLASS_DOES_NOT_EXIST
constexpr DWORD kErrorClassHasWindows = 1412;        // ERROR_CLASS_HAS_WINDOWS
constexpr DWORD kErrorInvalidIndex = 1413;           // ERROR_INVALID_INDEX
constexpr DWORD kErrorClipboardNotOpen = 1418;       // ERROR_CLIPBOARD_NOT_OPEN
constexpr DWORD kErrorResourceNameNotFound = 1814;   // ERROR_RESOURCE_NAME_NOT_FOUND

std::mutex& WindowLock();

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  int windows = 0;  // live windows of the class
};

struct Window {
  HWND handle = nullptr;
  DWORD thread = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::wstring text;
  HWND parent = nullptr;          // WS_CHILD windows only
  HWND owner = nullptr;           // top-level windows only
  std::vector<HWND> children;     // Z order, top first
  RECT rect{};                    // parent client coordinates; screen for top-level windows
  std::vector<BYTE> extra;        // cbWndExtra bytes
  bool minimized = false;
  bool maximized = false;
  RECT normalRect{};              // rectangle before minimise / maximise
  bool destroying = false;
  bool dead = false;              // WM_NCDESTROY done, out of the table
  // Paint state: the bounding rectangle of what needs painting.
  bool invalid = false;
  RECT invalidRect{};
  bool erase = false;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  HRGN region = nullptr;
  // Top-level windows: the backing surface (touched only by the owner thread
  // while painting; the pointer itself is guarded) and what the display must
  // be shown again (an exposure).
  cairo_surface_t* surface = nullptr;
  std::optional<RECT> pendingPresent;
  bool shownOnDisplay = false;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

// ---- table (call with WindowLock held) ----
Window* FindLocked(HWND hwnd);
// FindLocked for a call on a window: a handle that names no window sets
// ERROR_INVALID_WINDOW_HANDLE and answers null.
Window* FindOrFailLocked(HWND hwnd);
std::shared_ptr<Window> FindShared(HWND hwnd);  // takes the lock
// Top-level windows in Z order, top first.
std::vector<HWND>& TopLevelsLocked();
std::unordered_map<HWND, std::shared_ptr<Window>>& TableLocked();
HWND NewHandleLocked();
HWND DesktopHandle();

Window* RootLocked(Window* w);
// The window's client origin in its top-level window's client coordinates.
POINT OriginInRootLocked(const Window* w);
// The window's client origin on the screen.
POINT ScreenOriginLocked(const Window* w);
bool IsVisibleLocked(const Window* w);
bool IsEnabledLocked(const Window* w);  // itself and its ancestors
bool IsSelfOrDescendantLocked(HWND ancestor, HWND hwnd);
// The deepest visible, enabled child of `top` under a point of its client area.
HWND ChildAtLocked(Window* top, POINT ptInTop);
std::vector<HWND>* SiblingsLocked(Window* w);

// The owner thread of a window, 0 when it does not exist.
DWORD OwnerThreadOf(HWND hwnd);
WNDPROC ProcOf(HWND hwnd);

// ---- calls into window procedures ----
// Calls the window's procedure on the calling thread (which must own it).
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage semantics; `timeoutMs` INFINITE for a plain send.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs `work` on the owner thread of `hwnd` (directly when it is the calling
// thread) and waits for it; false when the window or its thread is gone.
bool RunOnOwner(HWND hwnd, const std::function<void()>& work, DWORD timeoutMs = INFINITE);

// ---- rectangles ----
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
bool IsEmptyRect(const RECT& r);
RECT OffsetRectBy(RECT r, int dx, int dy);

// ---- per-thread UI state ----
enum class RawKind { Mouse, Key, Char, Configure, Activate, Deactivate, Leave };
enum class MouseEvent { Move, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, Wheel };

struct RawInput {
  RawKind kind = RawKind::Mouse;
  HWND top = nullptr;
  POINT pt{};         // top-level client coordinates
  POINT screen{};
  MouseEvent mouse = MouseEvent::Move;
  int wheel = 0;
  UINT vk = 0;
  bool down = false;
  UINT scan = 0;
  bool extended = false;
  std::wstring text;  // the characters the key types, when the display says
  wchar_t ch = 0;     // RawKind::Char
  RECT rect{};        // RawKind::Configure (screen)
  DWORD time = 0;
  std::uint64_t seq = 0;  // set when queued
};

class ThreadUi;
// The calling thread's UI state, installed as its queue hooks on first use.
std::shared_ptr<ThreadUi> EnsureThreadUi();
// Queues raw input for the thread owning `hwnd`'s top-level window and wakes
// it. Takes the lock itself.
bool QueueRawInput(RawInput input);

// ---- timers (WindowLock held) ----
struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  DWORD thread = 0;
  UINT period = 1;
  TIMERPROC proc = nullptr;
  win32::detail::Clock::time_point due;  // on the timer clock
};
// The timer clock: the monotonic clock moved on by the tick count's test
// offset, so that timers follow GetTickCount.
win32::detail::Clock::time_point TimerNow();
// A point of the timer clock on the monotonic clock (for waiting).
win32::detail::Clock::time_point FromTimerClock(win32::detail::Clock::time_point due);
std::vector<Timer>& TimersLocked();
void KillWindowTimersLocked(HWND hwnd);
// A registered TIMERPROC of (hwnd, id): DispatchMessage only calls those.
bool IsTimerProcLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc);

// ---- input state (WindowLock held) ----
struct InputState {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND mouseWindow = nullptr;    // window under the pointer at the last mouse message
  HWND trackWindow = nullptr;    // TrackMouseEvent
  DWORD trackFlags = 0;
  DWORD hoverTime = 400;
  win32::detail::Clock::time_point hoverDue;
  POINT hoverPoint{};
  POINT cursor{};                // screen
  HCURSOR currentCursor = nullptr;
  BYTE keys[256] = {};           // as of retrieved messages: 0x80 down, 0x01 toggled
  BYTE asyncKeys[256] = {};      // as input arrives
  // Double clicks: the last button press.
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  DWORD lastClickTime = 0;
  POINT lastClickPoint{};
};
InputState& InputLocked();
void UpdateKeyStateLocked(BYTE* keys, UINT vk, bool down);
WPARAM MouseKeyFlagsLocked();
// Clears focus, capture, activation and tracking that refer to a dying window.
void ForgetWindowLocked(HWND hwnd);

// ---- painting (paint.cpp) ----
// Adds to the window's invalid rectangle (client coordinates; null: all) and
// to its children's unless it clips them. Returns the threads to wake.
void InvalidateLocked(Window* w, const RECT* rc, bool erase, bool allChildren, std::vector<DWORD>& wake);
// The first window of the thread that needs painting (parents before
// children), matching `filter` (null: any).
HWND NextPaintWindowLocked(DWORD thread, HWND filter);
// Paints every pending window of the tree under `hwnd` now (owner thread).
void PaintPendingTree(HWND hwnd);
// Shows a surface area again on the display (exposures), owner thread.
void PresentPending(DWORD thread);
cairo_surface_t* SurfaceOfTopLocked(Window* top);
void FreeSurfaceLocked(Window* top);

// ---- showing and activation (window_show.cpp) ----
// Owner thread. `fromDisplay`: the display already made it the active one.
void ActivateWindow(HWND top, WORD how, bool fromDisplay = false);
void DeactivateIfActive(HWND top);
// Sends WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED and applies the change.
// `fromDisplay`: the display already has this geometry.
BOOL ApplyWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool fromDisplay);

// ---- last message of the thread (GetMessagePos / GetMessageTime) ----
void NoteRetrieved(const MSG& msg);
DWORD Now();  // GetTickCount

}  // namespace win32::ui
