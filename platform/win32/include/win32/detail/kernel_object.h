// The kernel-object core shared by every waitable thing of the layer (events,
// mutexes, semaphores, threads, processes, change notifications, message
// queues). All signal state is guarded by one process-wide lock, so a wait on
// several objects sees a consistent picture and never busy-waits: a waiter
// registers itself on each object and sleeps on its own condition variable
// until one of them changes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "win32/types.h"

namespace win32::detail {

std::mutex& KernelLock();

struct Waiter {
  std::condition_variable cv;
};

class KernelObject {
 public:
  virtual ~KernelObject() = default;

  // Both are called with KernelLock held. `tid` is the waiting thread's id.
  virtual bool IsSignaledLocked(DWORD tid) const = 0;
  // Side effect of a satisfied wait (an auto-reset event resets, a mutex is
  // taken). Returns true when the wait was satisfied by abandonment.
  virtual bool ConsumeLocked(DWORD /*tid*/) { return false; }

  // Wakes every thread waiting on this object. Call with KernelLock held
  // after changing the signal state.
  void NotifyLocked();

 private:
  friend class WaitRegistration;
  std::vector<Waiter*> waiters_;
};

// Handle table. Every handle value is one reference; CloseHandle drops it.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(LookupHandle(h));
}
bool RemoveHandle(HANDLE h);

using Clock = std::chrono::steady_clock;

// Waits, with KernelLock held (the calling thread's identity must already
// exist: call GetCurrentThreadId before taking the lock) through `lock`, until one (or, with waitAll,
// every) object is signaled, consuming the signal as a satisfied wait does.
// Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_TIMEOUT. `extra`,
// when given, is checked like one more object placed after the others but is
// never consumed (the message-queue wake of MsgWaitForMultipleObjects).
DWORD WaitLocked(std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<KernelObject>>& objects,
                 bool waitAll, DWORD milliseconds, KernelObject* extra = nullptr);

}  // namespace win32::detail
