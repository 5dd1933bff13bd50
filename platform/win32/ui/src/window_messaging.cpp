// Posting, sending and dispatching window messages. A send to a window of
// the calling thread calls its procedure directly; a send from another
// thread is queued as sent work that the owner runs inside its message
// retrieval, while the sender keeps serving sends addressed to itself, so two
// threads sending to each other do not deadlock.
#include <algorithm>
#include <atomic>

#include "win32/detail/thread_state.h"
#include "win32/errors.h"
#include "win32/systime.h"
#include "win32/threads.h"
#include "window_internal.h"

namespace win32::ui {

namespace {

// Delivers messages to window procedures, either by a direct call on the owner thread or as work
// queued to it. The send functions compare the owner with the calling thread: a match goes
// straight to CallProc, otherwise CallOnThread queues the work and waits, while SendNotifyMessageW
// queues it and returns. Posted messages go to the owner's queue and reach CallProc through
// DispatchMessageW. This per-thread counter is above zero while queued work runs, which is what
// InSendMessage reports; being a count, it stays right when one such call is served inside
// another.
thread_local int t_inSend = 0;

// Completion of one cross-thread call, waitable with the kernel's waits.
class CallDone final : public win32::detail::KernelObject {
 public:
  bool IsSignaledLocked(DWORD) const override { return done; }
  bool done = false;
};

// kGone covers both an owner whose queue refused the work and one that ended while the caller
// waited.
enum class CallResult { kDone, kGone, kTimeout };

// Runs `work` on thread `owner` and waits for it, serving sends to the
// calling thread meanwhile. Checks every 100 ms that the owner still lives.
CallResult CallOnThread(DWORD owner, std::function<void()> work, DWORD timeoutMs) {
  using win32::detail::Clock;
  auto done = std::make_shared<CallDone>();
  // Shared with the queued work, which may be reached after the caller has given up. It is tested
  // once before the work starts: work not yet begun is skipped, but work under way runs to its
  // end.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  const bool queued = win32::detail::PostSentWork(owner, [done, cancelled, work = std::move(work)] {
    if (!cancelled->load()) {
      ++t_inSend;
      work();
      --t_inSend;
    }
    // The flag is set under the same lock the waiter holds while testing it, so completion cannot
    // slip between the waiter's test and its wait.
    std::lock_guard<std::mutex> lock(win32::detail::KernelLock());
    done->done = true;
    done->NotifyLocked();
  });
  if (!queued) return CallResult::kGone;
  GetCurrentThreadId();  // the waiter's identity must exist before the lock is taken
  auto queue = win32::detail::CurrentQueue();
  const auto start = Clock::now();
  for (;;) {
    // Serving incoming sends first lets the owner finish if its work is itself waiting for a send
    // to this thread.
    win32::detail::RunSentWork();
    {
      std::unique_lock<std::mutex> lock(win32::detail::KernelLock());
      if (done->done) return CallResult::kDone;
      // A send that arrived since the last round must be served before sleeping.
      if (!queue->sent.empty()) continue;
      DWORD slice = 100;
      if (timeoutMs != INFINITE) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // A timeout of 0 gives up here on the first pass if the work is not done and no send is
        // waiting.
        if (spent >= timeoutMs) {
          cancelled->store(true);
          return CallResult::kTimeout;
        }
        // The last wait is cut to the time left: with a limit of 5000 ms and 4950 spent, it is 50
        // ms instead of 100.
        slice = std::min<DWORD>(slice, timeoutMs - static_cast<DWORD>(spent));
      }
      queue->MarkSeenLocked();
      win32::detail::WaitLocked(lock, {done}, false, slice, queue.get());
      if (done->done) return CallResult::kDone;
    }
    if (!win32::detail::QueueOf(owner)) {
      cancelled->store(true);
      return CallResult::kGone;
    }
  }
}

}  // namespace

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> keep;
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    auto& table = TableLocked();
    auto it = table.find(hwnd);
    if (it == table.end()) {
      SetLastError(kErrorInvalidWindow);
      return 0;
    }
    // Holds the Window object until the procedure returns, even if the procedure destroys the
    // window and it leaves the table.
    keep = it->second;
    proc = keep->proc;
  }
  // A window without a procedure of its own gets the default handling.
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

bool RunOnOwner(HWND hwnd, const std::function<void()>& work, DWORD timeoutMs) {
  const DWORD owner = OwnerThreadOf(hwnd);
  if (!owner) {
    SetLastError(kErrorInvalidWindow);
    return false;
  }
  if (owner == GetCurrentThreadId()) {
    work();
    return true;
  }
  // Timeout and a vanished owner both become false, and no error code is set for them here.
  return CallOnThread(owner, work, timeoutMs) == CallResult::kDone;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // The return value is ignored because result is zeroed at the start of the call, so a failed
  // send answers 0.
  SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
  return static_cast<LRESULT>(result);
}

}  // namespace win32::ui

using namespace win32::ui;

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  POINT cursor{};
  DWORD owner = 0;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    Window* w = FindOrFailLocked(hwnd);
    if (!w) return FALSE;
    // Owner and cursor are copied out under the lock, as w must not be used once it is released.
    owner = w->thread;
    cursor = InputLocked().cursor;
  }
  return win32::detail::PostToThread(owner, MSG{hwnd, msg, wParam, lParam, GetTickCount(), cursor}) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Send(hwnd, msg, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
  // Cleared first, so the failure paths leave 0 behind.
  if (result) *result = 0;
  const DWORD owner = OwnerThreadOf(hwnd);
  if (!owner) {
    SetLastError(kErrorInvalidWindow);
    return 0;
  }
  // A direct call is not subject to the timeout; it takes as long as the procedure does.
  if (owner == GetCurrentThreadId()) {
    const LRESULT r = CallProc(hwnd, msg, wParam, lParam);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
  }
  // The value lives on the heap, shared with the queued call: if the wait times out while the
  // procedure is running, its late result still has somewhere to go.
  auto value = std::make_shared<LRESULT>(0);
  const CallResult r = CallOnThread(
      owner, [hwnd, msg, wParam, lParam, value] { *value = CallProc(hwnd, msg, wParam, lParam); }, timeout);
  if (r != CallResult::kDone) {
    SetLastError(r == CallResult::kTimeout ? ERROR_TIMEOUT : kErrorInvalidWindow);
    return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(*value);
  return 1;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const DWORD owner = OwnerThreadOf(hwnd);
  if (!owner) {
    SetLastError(kErrorInvalidWindow);
    return FALSE;
  }
  if (owner == GetCurrentThreadId()) {
    CallProc(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  // TRUE means the message was queued, not that it was handled; the procedure's result is dropped.
  return win32::detail::PostSentWork(owner, [hwnd, msg, wParam, lParam] {
           ++t_inSend;
           CallProc(hwnd, msg, wParam, lParam);
           --t_inSend;
         })
             ? TRUE
             : FALSE;
}

BOOL InSendMessage() { return t_inSend > 0 ? TRUE : FALSE; }

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  NoteRetrieved(*msg);
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a TIMERPROC that SetTimer registered for this timer is called: a
    // posted WM_TIMER cannot make the program jump to an arbitrary address.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool known = false;
    {
      std::lock_guard<std::mutex> lock(WindowLock());
      known = IsTimerProcLocked(msg->hwnd, msg->wParam, proc);
    }
    // Called after the lock is released, so the callback can use the window and timer functions.
    if (known) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // A message posted to the thread rather than to a window has no procedure to go to.
  if (!msg->hwnd) return 0;
  const DWORD owner = OwnerThreadOf(msg->hwnd);
  if (!owner) {
    SetLastError(kErrorInvalidWindow);
    return 0;
  }
  // CallProc runs the procedure on the calling thread, so a message for another thread's window is
  // refused.
  if (owner != GetCurrentThreadId()) {
    SetLastError(kErrorWindowOfOtherThread);
    return 0;
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex m;
  static std::unordered_map<std::wstring, UINT> ids;
  std::wstring key(name);
  // Names differing in case share one id.
  for (auto& c : key) c = static_cast<wchar_t>(towlower(c));
  std::lock_guard<std::mutex> lock(m);
  auto it = ids.find(key);
  if (it != ids.end()) return it->second;
  // Entries are not removed, so the map size gives the next unused id: the first name gets 0xC000,
  // the third 0xC002. After 16384 names the range up to 0xFFFF is full and new names get 0, while
  // known names still resolve.
  const UINT id = 0xC000 + static_cast<UINT>(ids.size());
  if (id > 0xFFFF) return 0;
  ids.emplace(key, id);
  return id;
}
