/*
 * Carries messages and queued work between threads, and lets a thread look for its own input or
 * sleep until some comes. Senders find the target thread's queue, change it under KernelLock,
 * count the change and notify. The receiving thread looks in a fixed order: sent work is run,
 * posted messages are searched, the quit flag is checked, and the hooks are asked last, outside
 * the lock. The blocking read repeats that look and compares change counts before it sleeps, so
 * input that arrives during a look is not slept through.
 */
#include "win32/messages.h"

#include <vector>

#include "win32/detail/message_queue.h"
#include "win32/detail/thread_state.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace win32::detail {

// The caller holds KernelLock. A full queue refuses the message and leaves the change count alone,
// so no waiter is woken for it.
bool MessageQueue::PostLocked(const MSG& msg) {
  if (posted.size() >= kPostLimit) return false;
  posted.push_back(msg);
  ++changes_;
  NotifyLocked();
  return true;
}

void MessageQueue::AddSentWorkLocked(std::function<void()> work) {
  sent.push_back(std::move(work));
  ++changes_;
  NotifyLocked();
}

// Counts a change without queueing anything, so a GetMessageW that is between its look and its
// sleep looks again.
void MessageQueue::WakeLocked() {
  ++changes_;
  NotifyLocked();
}

bool PostToThread(DWORD threadId, const MSG& msg) {
  auto q = QueueOf(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  if (!q->PostLocked(msg)) {
    SetLastError(1816);  // ERROR_NOT_ENOUGH_QUOTA
    return false;
  }
  return true;
}

// Unlike PostToThread, a missing queue is reported by the result alone; the last error is not set.
bool PostSentWork(DWORD threadId, std::function<void()> work) {
  auto q = QueueOf(threadId);
  if (!q) return false;
  std::lock_guard<std::mutex> lock(KernelLock());
  q->AddSentWorkLocked(std::move(work));
  return true;
}

// Runs the calling thread's sent work in order. Each item is taken off the queue before it runs
// and the lock is dropped first, so work may itself post, or call back in here, without deadlock
// or running twice. Items added meanwhile are run too, before this returns.
void RunSentWork() {
  auto q = CurrentQueue();
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(KernelLock());
      if (q->sent.empty()) return;
      work = std::move(q->sent.front());
      q->sent.pop_front();
    }
    work();
  }
}

void WakeThread(DWORD threadId) {
  if (auto q = QueueOf(threadId)) {
    std::lock_guard<std::mutex> lock(KernelLock());
    q->WakeLocked();
  }
}

// The first hooks installed stay. A later caller gets those back and must use the result, not the
// object it passed in.
std::shared_ptr<QueueHooks> InstallQueueHooks(std::shared_ptr<QueueHooks> hooks) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(KernelLock());
  if (!q->hooks) q->hooks = std::move(hooks);
  return q->hooks;
}

}  // namespace win32::detail

using namespace win32::detail;

namespace {

const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// Both bounds zero means no filter. Otherwise the ends are included: 0 to 0x10 accepts 0x10 but
// not 0x11.
bool InRange(UINT msg, UINT minMsg, UINT maxMsg) {
  return (minMsg == 0 && maxMsg == 0) || (msg >= minMsg && msg <= maxMsg);
}

bool Matches(const MSG& m, HWND filter, UINT minMsg, UINT maxMsg, QueueHooks* hooks) {
  if (!InRange(m.message, minMsg, maxMsg)) return false;
  if (!filter) return true;
  if (filter == kThreadOnly) return m.hwnd == nullptr;
  // A thread message has no window, so it never passes a window filter. Without hooks only the
  // exact handle matches.
  return m.hwnd && (hooks ? hooks->MatchesWindow(filter, m.hwnd) : m.hwnd == filter);
}

enum class Found { kNone, kMessage, kQuit };

// One look at the queue: sent work first, then posted messages, then WM_QUIT,
// then what the hooks make (timers, paint). `changes` receives the queue's
// change count as seen before the hooks were asked.
Found LookOnce(MessageQueue& q, MSG* out, HWND filter, UINT minMsg, UINT maxMsg, bool remove,
               std::uint64_t* changes) {
  // Must come before the lock is taken: RunSentWork locks the same non-recursive mutex.
  RunSentWork();
  std::shared_ptr<QueueHooks> hooks;
  {
    std::lock_guard<std::mutex> lock(KernelLock());
    q.MarkSeenLocked();
    if (changes) *changes = q.ChangesLocked();
    hooks = q.hooks;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (Matches(*it, filter, minMsg, maxMsg, hooks.get())) {
        *out = *it;
        if (remove) q.posted.erase(it);
        return out->message == WM_QUIT ? Found::kQuit : Found::kMessage;
      }
    }
    // Reached only when no posted message matched, so posted messages are delivered ahead of quit.
    // The window filter is not applied here, and a range that leaves out WM_QUIT keeps the flag
    // set for a later look.
    if (q.quit && InRange(WM_QUIT, minMsg, maxMsg)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {0, 0}};
      if (remove) q.quit = false;
      return Found::kQuit;
    }
  }
  // Asked with the lock released; the local shared pointer keeps the hooks alive through the call.
  if (hooks && hooks->Synthesize(*out, filter == kThreadOnly ? nullptr : filter, minMsg, maxMsg, remove))
    return Found::kMessage;
  return Found::kNone;
}

// Milliseconds to wait until the hooks' next deadline (INFINITE without one).
DWORD WaitBudget(MessageQueue& q) {
  std::shared_ptr<QueueHooks> hooks;
  {
    std::lock_guard<std::mutex> lock(KernelLock());
    hooks = q.hooks;
  }
  if (!hooks) return INFINITE;
  auto deadline = hooks->NextDeadline();
  if (!deadline) return INFINITE;
  // Rounded up so the wait does not end just short of the deadline: 0.3 ms left gives 1, not 0,
  // which would make the caller spin. A deadline already past gives 0.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(left);
}

BOOL Post(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostToThread(threadId, MSG{nullptr, msg, wParam, lParam, GetTickCount(), {0, 0}}) ? TRUE : FALSE;
}

}  // namespace

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Post(threadId, msg, wParam, lParam);
}
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Post(threadId, msg, wParam, lParam);
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg, UINT removeFlags) {
  if (!msg) return FALSE;
  auto q = CurrentQueue();
  return LookOnce(*q, msg, hwnd, minMsg, maxMsg, (removeFlags & PM_REMOVE) != 0, nullptr) != Found::kNone;
}
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg, UINT removeFlags) {
  return PeekMessageW(msg, hwnd, minMsg, maxMsg, removeFlags);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto q = CurrentQueue();
  for (;;) {
    std::uint64_t changes = 0;
    switch (LookOnce(*q, msg, hwnd, minMsg, maxMsg, true, &changes)) {
      case Found::kMessage:
        return TRUE;
      case Found::kQuit:
        return FALSE;
      case Found::kNone:
        break;
    }
    const DWORD budget = WaitBudget(*q);
    std::unique_lock<std::mutex> lock(KernelLock());
    // If the look saw count 7 and a post made it 8 meanwhile, sleeping now would miss that
    // message. The lock is held from this test into the wait.
    if (q->ChangesLocked() != changes) continue;  // something came while the hooks were asked
    q->MarkSeenLocked();
    // The result is not needed: input and a due deadline both lead back to another look.
    WaitLocked(lock, {}, false, budget, q.get());
  }
}
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg) { return GetMessageW(msg, hwnd, minMsg, maxMsg); }

// Sets a flag rather than posting a message. A second call before the flag is taken replaces the
// exit code.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(KernelLock());
  q->quit = true;
  q->quitCode = exitCode;
  q->WakeLocked();
}

BOOL WaitMessage() {
  return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT) == WAIT_FAILED ? FALSE : TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD) {
  // One slot below the maximum is kept free because the result WAIT_OBJECT_0 + count stands for
  // input.
  if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Holding the objects here keeps them alive for the whole wait.
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto o = LookupHandle(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  auto q = CurrentQueue();
  const auto start = Clock::now();
  for (;;) {
    // A due timer counts as input, so the wait is cut at the next deadline.
    DWORD budget = milliseconds;
    if (milliseconds != INFINITE) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      budget = spent >= milliseconds ? 0 : milliseconds - static_cast<DWORD>(spent);
    }
    const DWORD timerBudget = WaitBudget(*q);
    // With 500 ms asked and a timer due in 120, the wait lasts at most 120 and running out is
    // reported as input. On a tie the caller's timeout wins.
    const bool timerFirst = timerBudget != INFINITE && (budget == INFINITE || timerBudget < budget);
    std::unique_lock<std::mutex> lock(KernelLock());
    DWORD r = WaitLocked(lock, objects, waitAll != FALSE, timerFirst ? timerBudget : budget, q.get());
    if (r != WAIT_TIMEOUT) return r;
    if (timerFirst) return WAIT_OBJECT_0 + count;
    return WAIT_TIMEOUT;
  }
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  constexpr DWORD MWMO_WAITALL = 0x0001;
  return MsgWaitForMultipleObjects(count, handles, (flags & MWMO_WAITALL) ? TRUE : FALSE, milliseconds, wakeMask);
}
