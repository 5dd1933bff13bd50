// Message synthesis for a UI thread: after the posted messages, its message
// retrieval takes raw input (hit testing, activation, cursor, double clicks,
// capture, focus), then mouse hover, then WM_PAINT for windows with something
// to paint (parents before children), then due timers.
#include "thread_ui.h"

#include <cstdlib>

#include "display_backend.h"
#include "win32/detail/message_queue.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace win32::ui {

namespace {

// Maps a thread id to its ThreadUi; the caller holds WindowLock. The map is not destroyed at exit,
// so threads still running then can look themselves up.
std::unordered_map<DWORD, std::shared_ptr<ThreadUi>>& UiMapLocked() {
  static auto* m = new std::unordered_map<DWORD, std::shared_ptr<ThreadUi>>;
  return *m;
}

std::uint64_t g_nextSeq = 1;  // guarded by WindowLock

// The characters belonging to the last key press taken from the queue, kept with the message it
// became. KeyInput fills it and TakeTypedText hands it out; being per thread, it needs no lock.
struct TypedText {
  bool valid = false;
  MSG msg{};
  std::wstring text;
};
thread_local TypedText t_typed;

// Both bounds are inclusive, and 0 with 0 means no filter, as for PeekMessage.
bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

bool FilterMatchesLocked(HWND filter, HWND hwnd) { return !filter || IsSelfOrDescendantLocked(filter, hwnd); }

bool IsButtonDown(MouseEvent e) {
  return e == MouseEvent::LeftDown || e == MouseEvent::RightDown || e == MouseEvent::MiddleDown;
}

UINT ClientMessage(MouseEvent e) {
  switch (e) {
    case MouseEvent::Move: return WM_MOUSEMOVE;
    case MouseEvent::LeftDown: return WM_LBUTTONDOWN;
    case MouseEvent::LeftUp: return WM_LBUTTONUP;
    case MouseEvent::RightDown: return WM_RBUTTONDOWN;
    case MouseEvent::RightUp: return WM_RBUTTONUP;
    case MouseEvent::MiddleDown: return WM_MBUTTONDOWN;
    case MouseEvent::MiddleUp: return WM_MBUTTONUP;
    case MouseEvent::Wheel: return WM_MOUSEWHEEL;
  }
  return 0;
}

// The wheel has no non-client form, so it maps to the same message here as in ClientMessage.
UINT NonClientMessage(MouseEvent e) {
  switch (e) {
    case MouseEvent::Move: return WM_NCMOUSEMOVE;
    case MouseEvent::LeftDown: return WM_NCLBUTTONDOWN;
    case MouseEvent::LeftUp: return WM_NCLBUTTONUP;
    case MouseEvent::RightDown: return WM_NCRBUTTONDOWN;
    case MouseEvent::RightUp: return WM_NCRBUTTONUP;
    case MouseEvent::MiddleDown: return WM_NCMBUTTONDOWN;
    case MouseEvent::MiddleUp: return WM_NCMBUTTONUP;
    case MouseEvent::Wheel: return WM_MOUSEWHEEL;
  }
  return 0;
}

// WM_LBUTTONDOWN -> WM_LBUTTONDBLCLK and the same for the other buttons, client
// and non-client alike (the double-click message is always down + 2).
UINT DoubleClickOf(UINT down) { return down + 2; }

// Moves and the wheel give 0, which callers test to leave the key state alone.
UINT ButtonKey(MouseEvent e) {
  switch (e) {
    case MouseEvent::LeftDown:
    case MouseEvent::LeftUp: return VK_LBUTTON;
    case MouseEvent::RightDown:
    case MouseEvent::RightUp: return VK_RBUTTON;
    case MouseEvent::MiddleDown:
    case MouseEvent::MiddleUp: return VK_MBUTTON;
    default: return 0;
  }
}

}  // namespace

std::shared_ptr<ThreadUi> ThreadUiOfLocked(DWORD thread) {
  auto& m = UiMapLocked();
  auto it = m.find(thread);
  return it == m.end() ? nullptr : it->second;
}

// Must run on the UI thread itself, since the id and the hooks are those of the current thread.
// WindowLock is released during InstallQueueHooks. What gets registered is the object the queue
// returns, not necessarily the one just made; if that is no ThreadUi, nothing is registered and
// the result is null.
std::shared_ptr<ThreadUi> EnsureThreadUi() {
  const DWORD tid = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (auto ui = ThreadUiOfLocked(tid)) return ui;
  }
  auto installed = std::dynamic_pointer_cast<ThreadUi>(
      win32::detail::InstallQueueHooks(std::make_shared<ThreadUi>(tid)));
  std::lock_guard<std::mutex> lock(WindowLock());
  if (installed) UiMapLocked()[tid] = installed;
  return installed;
}

// Files an event from the display under the thread that owns its window. False means the window is
// gone or its thread has no ThreadUi yet, and the event is dropped.
bool QueueRawInput(RawInput ev) {
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* top = FindLocked(ev.top);
    if (!top) return false;
    // Events are kept under their top-level window, so the comparisons with ev.top here and in
    // NextInput can use plain handles.
    top = RootLocked(top);
    ev.top = top->handle;
    thread = top->thread;
    auto ui = ThreadUiOfLocked(thread);
    if (!ui) return false;
    InputState& in = InputLocked();
    if (ev.kind == RawKind::Mouse) {
      // The point arrives relative to the top-level window: with the window at 100, 50 the point
      // 20, 30 becomes 120, 80 on the screen.
      ev.screen = POINT{top->rect.left + ev.pt.x, top->rect.top + ev.pt.y};
      in.cursor = ev.screen;
      // asyncKeys changes as soon as the event arrives, whereas keys changes when the thread takes
      // the event out. The two differ while input is waiting.
      if (UINT vk = ButtonKey(ev.mouse)) UpdateKeyStateLocked(in.asyncKeys, vk, IsButtonDown(ev.mouse));
      // Moves are coalesced: only the newest position matters.
      if (ev.mouse == MouseEvent::Move && !ui->input.empty()) {
        // Just the newest entry is looked at, so a move is not merged across a click or a key and
        // the order of input stays intact. The merged move keeps the old number and place; no wake
        // is needed because the entry was already waiting.
        RawInput& last = ui->input.back();
        if (last.kind == RawKind::Mouse && last.mouse == MouseEvent::Move && last.top == ev.top) {
          ev.seq = last.seq;
          last = ev;
          return true;
        }
      }
    } else if (ev.kind == RawKind::Key) {
      UpdateKeyStateLocked(in.asyncKeys, ev.vk, ev.down);
    }
    if (!ev.time) ev.time = Now();
    ev.seq = g_nextSeq++;
    ui->input.push_back(std::move(ev));
  }
  // The lock is released first, so the woken thread does not run straight into it.
  win32::detail::WakeThread(thread);
  return true;
}

// All five fields must agree, so the text goes out with the very key message it was typed by. It
// is handed out once: a second call for the same message returns false and cannot type the text
// twice. A mismatch leaves the text stored.
bool TakeTypedText(const MSG& keyMsg, std::wstring& text) {
  if (!t_typed.valid) return false;
  const MSG& m = t_typed.msg;
  if (m.hwnd != keyMsg.hwnd || m.message != keyMsg.message || m.wParam != keyMsg.wParam || m.lParam != keyMsg.lParam ||
      m.time != keyMsg.time)
    return false;
  text = t_typed.text;
  t_typed.valid = false;
  return true;
}

// Takes WindowLock itself, so it must not be called with that lock held: std::mutex is not
// recursive.
bool ThreadUi::MatchesWindow(HWND filter, HWND hwnd) {
  std::lock_guard<std::mutex> lock(WindowLock());
  return IsSelfOrDescendantLocked(filter, hwnd);
}

// Tries the sources in order of priority and stops at the first that yields a message. An event
// may be used up without giving one, such as a resize, and then the next is tried; the limit of
// 256 keeps a flood of these from holding back hover, paint and timers. kNone covers both an empty
// queue and a first event that the filter rejects. That event stays in front, so later input does
// not overtake it.
bool ThreadUi::Synthesize(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) {
  PresentPending(thread_);
  for (int guard = 0; guard < 256; ++guard) {
    const Step s = NextInput(out, filter, minMsg, maxMsg, remove);
    if (s == Step::kMessage) {
      NoteRetrieved(out);
      return true;
    }
    if (s == Step::kNone) break;
  }
  if (Hover(out, filter, minMsg, maxMsg, remove) || Paint(out, filter, minMsg, maxMsg) ||
      TimerMessage(out, filter, minMsg, maxMsg, remove)) {
    NoteRetrieved(out);
    return true;
  }
  return false;
}

namespace {

// Removes the event if it is still the first (a window procedure called while
// it was being handled may have taken it already).
void PopIfFirst(ThreadUi& ui, std::uint64_t seq) {
  std::lock_guard<std::mutex> lock(WindowLock());
  if (!ui.input.empty() && ui.input.front().seq == seq) ui.input.pop_front();
}

}  // namespace

// Works on a copy of the first event, because the handlers release the lock and call window
// procedures that may change the queue. The event's seq later tells whether it is still the first.
ThreadUi::Step ThreadUi::NextInput(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) {
  RawInput ev;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (input.empty()) return Step::kNone;
    ev = input.front();
  }
  switch (ev.kind) {
    case RawKind::Mouse:
      return MouseInput(ev, out, filter, minMsg, maxMsg, remove);
    case RawKind::Key:
    case RawKind::Char:
      return KeyInput(ev, out, filter, minMsg, maxMsg, remove);
    case RawKind::Leave: {
      HWND tracked = nullptr;
      POINT cursor{};
      {
        std::lock_guard<std::mutex> lock(WindowLock());
        InputState& in = InputLocked();
        Window* tw = FindLocked(in.trackWindow);
        // WM_MOUSELEAVE is due when a window asked for it, no window has the capture and the
        // pointer left that window's own top-level window.
        if (tw && (in.trackFlags & TME_LEAVE) && !in.capture && RootLocked(tw)->handle == ev.top) tracked = tw->handle;
        cursor = in.cursor;
        // With nobody to tell, the event is dropped even on a peek. Otherwise a peek leaves event
        // and tracking as they are, so the removing call produces the same message.
        if (remove || !tracked) {
          if (!input.empty() && input.front().seq == ev.seq) input.pop_front();
          if (tracked) {
            in.trackWindow = nullptr;
            in.trackFlags = 0;
          }
          in.mouseWindow = nullptr;
        }
      }
      if (!tracked) return Step::kConsumed;
      out = MSG{tracked, WM_MOUSELEAVE, 0, 0, ev.time, cursor};
      return Step::kMessage;
    }
    default:
      // Popped before it is handled: moving or activating calls window procedures, and one that
      // retrieves messages would otherwise meet the same event again. The message filter has no
      // say over these events.
      PopIfFirst(*this, ev.seq);
      InternalInput(ev);
      return Step::kConsumed;
  }
}

void ThreadUi::InternalInput(const RawInput& ev) {
  switch (ev.kind) {
    case RawKind::Configure:
      // The rectangle holds edges, while ApplyWindowPos takes a size: 10, 20, 210, 120 means 200 x
      // 100 at 10, 20.
      ApplyWindowPos(ev.top, nullptr, ev.rect.left, ev.rect.top, ev.rect.right - ev.rect.left,
                     ev.rect.bottom - ev.rect.top, SWP_NOZORDER | SWP_NOACTIVATE, true);
      break;
    // The display reports focus changes after the fact, also one that the
    // program's own later activation has undone already: after a message
    // box, the first click activates the main window and then a combo's
    // list, and the main window's late focus report would take the
    // activation back and close the list. A report counts only while the
    // display's focus is still as it says.
    case RawKind::Activate:
      if (Display().FocusReportHolds(ev.top, true)) ActivateWindow(ev.top, WA_ACTIVE, true);
      break;
    case RawKind::Deactivate:
      if (Display().FocusReportHolds(ev.top, false)) DeactivateIfActive(ev.top);
      break;
    default:
      break;
  }
}

// Works in three stages: choose the target under the lock, call its procedure for hit test,
// activation and cursor without the lock, then lock again and build the message. Without remove
// the middle stage is skipped and the hit counts as client, so a peek has no side effects on the
// window.
ThreadUi::Step ThreadUi::MouseInput(const RawInput& ev, MSG& out, HWND filter, UINT minMsg, UINT maxMsg,
                                    bool remove) {
  HWND target = nullptr;
  HWND top = nullptr;
  HWND leaveWindow = nullptr;
  bool captured = false;
  bool topActive = false;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* tw = FindLocked(ev.top);
    InputState& in = InputLocked();
    if (!tw) {
      if (!input.empty() && input.front().seq == ev.seq) input.pop_front();
      return Step::kConsumed;
    }
    top = tw->handle;
    topActive = in.active == top;
    Window* cap = FindLocked(in.capture);
    captured = cap != nullptr;
    Window* t = nullptr;
    // A window with the capture gets the mouse wherever it is; child lookup, the disabled checks
    // and the hit test are all left out for it.
    if (captured) {
      t = cap;
    } else {
      t = FindLocked(ChildAtLocked(tw, ev.pt));
      // A disabled child passes the mouse to its parent; a disabled window
      // as a whole (a modal box's owner) gets nothing.
      while (t && (t->style & WS_DISABLED) && t->IsChild()) t = FindLocked(t->parent);
      if (t && !IsEnabledLocked(t)) t = nullptr;
    }
    // Windows of another thread are not served from this queue, so the event is dropped.
    if (t && t->thread != thread_) t = nullptr;
    if (!t) {
      if (!input.empty() && input.front().seq == ev.seq) input.pop_front();
      return Step::kConsumed;
    }
    target = t->handle;
    if (remove) in.mouseWindow = target;  // WM_SETCURSOR's SetCursor shows on this window
    // When the pointer has moved from the tracked window to another, the old one hears
    // WM_MOUSELEAVE first. The mouse event stays queued; as tracking is now cleared, the next
    // retrieval delivers it to the new target.
    if (in.trackWindow && (in.trackFlags & TME_LEAVE) && in.trackWindow != target) leaveWindow = in.trackWindow;
    if (filter && !FilterMatchesLocked(filter, leaveWindow ? leaveWindow : target)) return Step::kNone;
    if (leaveWindow) {
      if (!InRange(WM_MOUSELEAVE, minMsg, maxMsg)) return Step::kNone;
      if (remove) {
        in.trackWindow = nullptr;
        in.trackFlags = 0;
      }
      out = MSG{leaveWindow, WM_MOUSELEAVE, 0, 0, ev.time, ev.screen};
      return Step::kMessage;
    }
    // The hit test has not run yet, so it is unknown which of the two messages this will be. The
    // event is left waiting when neither fits the range.
    if (!InRange(ClientMessage(ev.mouse), minMsg, maxMsg) && !InRange(NonClientMessage(ev.mouse), minMsg, maxMsg))
      return Step::kNone;
  }

  LRESULT hit = HTCLIENT;
  const UINT clientId = ClientMessage(ev.mouse);
  if (remove && !captured && ev.mouse != MouseEvent::Wheel) {
    hit = CallProc(target, WM_NCHITTEST, 0, MAKELPARAM(ev.screen.x, ev.screen.y));
    // HTTRANSPARENT passes the question to the parent, up to 64 levels. A top-level window that
    // answers so has no parent to ask, and the hit becomes HTNOWHERE.
    for (int depth = 0; hit == HTTRANSPARENT && depth < 64; ++depth) {
      HWND parent = nullptr;
      {
        std::lock_guard<std::mutex> lock(WindowLock());
        Window* w = FindLocked(target);
        if (w && w->IsChild()) parent = w->parent;
      }
      if (!parent) {
        hit = HTNOWHERE;
        break;
      }
      target = parent;
      hit = CallProc(target, WM_NCHITTEST, 0, MAKELPARAM(ev.screen.x, ev.screen.y));
    }
  }
  const bool client = captured || hit == HTCLIENT || ev.mouse == MouseEvent::Wheel;
  UINT id = client ? clientId : NonClientMessage(ev.mouse);

  if (remove) {
    if (IsButtonDown(ev.mouse) && !topActive) {
      // The answer decides two things apart: whether the window is activated and whether the click
      // is delivered. MA_ACTIVATEANDEAT activates and drops the click, MA_NOACTIVATE delivers it
      // without activating, MA_NOACTIVATEANDEAT does neither.
      const LRESULT r = CallProc(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, id));
      if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) ActivateWindow(top, WA_CLICKACTIVE);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) {
        std::lock_guard<std::mutex> lock(WindowLock());
        // A swallowed click returns before the normal update below, so the button is marked as
        // down here.
        UpdateKeyStateLocked(InputLocked().keys, ButtonKey(ev.mouse), true);
        if (!input.empty() && input.front().seq == ev.seq) input.pop_front();
        return Step::kConsumed;
      }
    }
    // Comes after activation, whose handlers may have destroyed the target, hence the IsWindow
    // check. While the mouse is captured the cursor is not asked for.
    if (!captured && ev.mouse != MouseEvent::Wheel && IsWindow(target))
      CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, id));
  }

  std::lock_guard<std::mutex> lock(WindowLock());
  // Looked up again by handle, since the procedures called without the lock may have destroyed the
  // window and a pointer from the first stage would dangle.
  Window* t = FindLocked(target);
  InputState& in = InputLocked();
  if (!t) {
    if (!input.empty() && input.front().seq == ev.seq) input.pop_front();
    return Step::kConsumed;
  }
  if (IsButtonDown(ev.mouse)) {
    // Needs CS_DBLCLKS, the same window and the same button message, and a second press close in
    // time and place. With a size of 4 the reach is 2: after a click at 100, 100 one at 102, 99
    // counts and one at 103, 100 does not.
    const bool dbl = (t->cls->style & CS_DBLCLKS) && in.lastClickWindow == target && in.lastClickMessage == id &&
                     ev.time - in.lastClickTime <= GetDoubleClickTime() &&
                     std::abs(ev.screen.x - in.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(ev.screen.y - in.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (remove) {
      if (dbl) {
        // Forgetting the window makes a third quick press a plain button-down that can start a new
        // pair.
        in.lastClickWindow = nullptr;
      } else {
        in.lastClickWindow = target;
        in.lastClickMessage = id;
        in.lastClickTime = ev.time;
        in.lastClickPoint = ev.screen;
      }
    }
    if (dbl) id = DoubleClickOf(id);
  }
  if (remove) {
    if (UINT vk = ButtonKey(ev.mouse)) UpdateKeyStateLocked(in.keys, vk, IsButtonDown(ev.mouse));
    in.mouseWindow = target;
    if (in.trackWindow == target && (in.trackFlags & TME_HOVER) && ev.mouse == MouseEvent::Move) {
      // Small jitter does not restart the hover wait: from 50, 50 a move to 52, 51 keeps the
      // deadline, while 53, 50 sets a new point and a full new wait.
      if (std::abs(ev.screen.x - in.hoverPoint.x) > 2 || std::abs(ev.screen.y - in.hoverPoint.y) > 2) {
        in.hoverPoint = ev.screen;
        in.hoverDue = win32::detail::Clock::now() + std::chrono::milliseconds(in.hoverTime);
      }
    }
  }
  const POINT origin = ScreenOriginLocked(t);
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  if (ev.mouse == MouseEvent::Wheel) {
    // The cast through short keeps the direction: -120 goes into the high word as 0xFF88. Wheel
    // and non-client messages carry screen coordinates, client messages ones relative to the
    // window's origin.
    wParam = MAKEWPARAM(MouseKeyFlagsLocked(), static_cast<WORD>(static_cast<short>(ev.wheel)));
    lParam = MAKELPARAM(ev.screen.x, ev.screen.y);
  } else if (client) {
    wParam = MouseKeyFlagsLocked();
    lParam = MAKELPARAM(ev.screen.x - origin.x, ev.screen.y - origin.y);
  } else {
    wParam = static_cast<WPARAM>(hit);
    lParam = MAKELPARAM(ev.screen.x, ev.screen.y);
  }
  out = MSG{target, id, wParam, lParam, ev.time, ev.screen};
  if (remove && !input.empty() && input.front().seq == ev.seq) input.pop_front();
  return Step::kMessage;
}

// Keys go to the focus window, or to the active window when the focus is missing or in another
// thread; with neither in this thread the event is dropped. No window procedure is called, so one
// lock covers the whole method.
ThreadUi::Step ThreadUi::KeyInput(const RawInput& ev, MSG& out, HWND filter, UINT minMsg, UINT maxMsg,
                                  bool remove) {
  std::lock_guard<std::mutex> lock(WindowLock());
  InputState& in = InputLocked();
  Window* t = FindLocked(in.focus);
  if (!t || t->thread != thread_) t = FindLocked(in.active);
  if (!t || t->thread != thread_) {
    if (!input.empty() && input.front().seq == ev.seq) input.pop_front();
    return Step::kConsumed;
  }
  UINT id = WM_CHAR;
  WPARAM wParam = ev.ch;
  LPARAM lParam = 1;
  if (ev.kind == RawKind::Key) {
    // keys still shows the state before this event. A press of Alt is therefore added by hand,
    // while its release still finds Alt down and becomes WM_SYSKEYUP. Ctrl together with Alt gives
    // ordinary key messages; F10 is a system key either way.
    const bool alt = (in.keys[VK_MENU] & 0x80) != 0 || (ev.vk == VK_MENU && ev.down);
    const bool ctrl = (in.keys[VK_CONTROL] & 0x80) != 0;
    const bool sys = (alt && !ctrl) || ev.vk == VK_F10;
    id = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    wParam = ev.vk;
    const bool wasDown = (in.keys[ev.vk & 0xFF] & 0x80) != 0;
    // The standard key lParam: repeat count 1, scan code from bit 16, previous state in bit 30,
    // release in bit 31. Scan code 0x1E gives 0x001E0001 on the first press, 0x401E0001 on a
    // repeat and 0xC01E0001 on release.
    DWORD bits = 1 | ((ev.scan & 0xFF) << 16);
    if (ev.extended) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    if (ev.down ? wasDown : true) bits |= 1u << 30;
    if (!ev.down) bits |= 1u << 31;
    lParam = static_cast<LPARAM>(bits);
  }
  if (!InRange(id, minMsg, maxMsg) || !FilterMatchesLocked(filter, t->handle)) return Step::kNone;
  out = MSG{t->handle, id, wParam, lParam, ev.time, in.cursor};
  if (remove) {
    if (ev.kind == RawKind::Key) {
      // Must follow the reading of wasDown and alt above, or a first press would look like a
      // repeat.
      UpdateKeyStateLocked(in.keys, ev.vk, ev.down);
      // Each key event removed replaces the stored text, and a release or a key without text
      // clears it. The text must be fetched before the next key is taken.
      t_typed.valid = ev.down && !ev.text.empty();
      if (t_typed.valid) {
        t_typed.msg = out;
        t_typed.text = ev.text;
      }
    }
    if (!input.empty() && input.front().seq == ev.seq) input.pop_front();
  }
  return Step::kMessage;
}

// Fires once the deadline set by MouseInput has passed, with the current pointer position. Removal
// clears just the hover flag, so a pending leave request survives.
bool ThreadUi::Hover(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) {
  std::lock_guard<std::mutex> lock(WindowLock());
  InputState& in = InputLocked();
  if (!(in.trackFlags & TME_HOVER)) return false;
  Window* t = FindLocked(in.trackWindow);
  if (!t || t->thread != thread_ || win32::detail::Clock::now() < in.hoverDue) return false;
  if (!InRange(WM_MOUSEHOVER, minMsg, maxMsg) || !FilterMatchesLocked(filter, t->handle)) return false;
  const POINT origin = ScreenOriginLocked(t);
  out = MSG{t->handle, WM_MOUSEHOVER, MouseKeyFlagsLocked(),
            MAKELPARAM(in.cursor.x - origin.x, in.cursor.y - origin.y), Now(), in.cursor};
  if (remove) in.trackFlags &= ~TME_HOVER;
  return true;
}

// Takes no remove flag because nothing is used up here: the same window is reported again for as
// long as NextPaintWindowLocked names it.
bool ThreadUi::Paint(MSG& out, HWND filter, UINT minMsg, UINT maxMsg) {
  if (!InRange(WM_PAINT, minMsg, maxMsg)) return false;
  std::lock_guard<std::mutex> lock(WindowLock());
  HWND h = NextPaintWindowLocked(thread_, filter);
  if (!h) return false;
  out = MSG{h, WM_PAINT, 0, 0, Now(), InputLocked().cursor};
  return true;
}

// Picks the most overdue timer of this thread, the first in the list on a tie. Timers without a
// window are passed over when a window filter is given.
bool ThreadUi::TimerMessage(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) {
  if (!InRange(WM_TIMER, minMsg, maxMsg)) return false;
  const auto now = TimerNow();
  std::lock_guard<std::mutex> lock(WindowLock());
  Timer* best = nullptr;
  for (Timer& t : TimersLocked()) {
    if (t.thread != thread_ || t.due > now) continue;
    if (filter && !(t.hwnd && IsSelfOrDescendantLocked(filter, t.hwnd))) continue;
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  // The message's time is the moment the deadline was checked, the one the
  // next deadline counts from: ticks are never closer than the period.
  const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(tick),
            InputLocked().cursor};
  // Counts from now, not from the old deadline, so missed ticks do not pile up: a 100 ms timer due
  // at 1000 but served at 1350 is next due at 1450.
  if (remove) best->due = now + std::chrono::milliseconds(best->period);
  return true;
}

// The earliest time at which a timer or the hover wait of this thread falls due; empty if there is
// neither. Timer deadlines are converted first, as they run on their own clock and could not be
// compared with hoverDue.
std::optional<win32::detail::Clock::time_point> ThreadUi::NextDeadline() {
  std::optional<win32::detail::Clock::time_point> next;
  std::lock_guard<std::mutex> lock(WindowLock());
  for (const Timer& t : TimersLocked()) {
    if (t.thread != thread_) continue;
    const auto due = FromTimerClock(t.due);
    if (!next || due < *next) next = due;
  }
  const InputState& in = InputLocked();
  if (in.trackFlags & TME_HOVER) {
    Window* t = FindLocked(in.trackWindow);
    if (t && t->thread == thread_ && (!next || in.hoverDue < *next)) next = in.hoverDue;
  }
  return next;
}

}  // namespace win32::ui
