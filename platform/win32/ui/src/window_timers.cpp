// Window and thread timers. A timer is only a deadline: its owner thread's
// message retrieval makes WM_TIMER when it is due, and sleeps until the next
// deadline otherwise.
#include <algorithm>

#include "thread_ui.h"
#include "win32/errors.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace win32::ui {

namespace {

UINT_PTR g_nextThreadTimer = 0x7F00;  // guarded by WindowLock

}  // namespace

win32::detail::Clock::time_point TimerNow() {
  return win32::detail::Clock::now() + std::chrono::milliseconds(win32::TickOffsetForTesting());
}

win32::detail::Clock::time_point FromTimerClock(win32::detail::Clock::time_point due) {
  return due - std::chrono::milliseconds(win32::TickOffsetForTesting());
}

std::vector<Timer>& TimersLocked() {
  static auto* t = new std::vector<Timer>;
  return *t;
}

void KillWindowTimersLocked(HWND hwnd) {
  auto& t = TimersLocked();
  t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

bool IsTimerProcLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  for (const Timer& t : TimersLocked())
    if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
  return false;
}

}  // namespace win32::ui

using namespace win32::ui;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (elapse == 0) elapse = 1;
  if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
  DWORD thread = GetCurrentThreadId();
  if (!hwnd) EnsureThreadUi();
  UINT_PTR result = 0;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (hwnd) {
      Window* w = FindOrFailLocked(hwnd);
      if (!w) return 0;
      thread = w->thread;  // the timer belongs to the window's thread
    }
    auto& timers = TimersLocked();
    const auto due = TimerNow() + std::chrono::milliseconds(elapse);
    if (!hwnd) {
      // A thread timer: a given id that is one of the thread's resets it,
      // otherwise a new id is made.
      auto it = std::find_if(timers.begin(), timers.end(),
                             [&](const Timer& t) { return !t.hwnd && t.id == id && id && t.thread == thread; });
      if (it != timers.end()) {
        it->period = elapse;
        it->proc = proc;
        it->due = due;
        result = id;
      } else {
        do {
          result = ++g_nextThreadTimer;
        } while (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == result; }));
        timers.push_back(Timer{nullptr, result, thread, elapse, proc, due});
      }
    } else {
      auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
      if (it != timers.end()) {
        it->period = elapse;
        it->proc = proc;
        it->due = due;
      } else {
        timers.push_back(Timer{hwnd, id, thread, elapse, proc, due});
      }
      result = id ? id : 1;
    }
  }
  // The owner may be asleep until a later deadline.
  win32::detail::WakeThread(thread);
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  const DWORD me = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(WindowLock());
  auto& timers = TimersLocked();
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
    return t.hwnd == hwnd && t.id == id && (hwnd || t.thread == me);
  });
  if (it == timers.end()) {
    SetLastError(1440);  // ERROR_INVALID_TIMER_HANDLE
    return FALSE;
  }
  timers.erase(it);
  return TRUE;
}
