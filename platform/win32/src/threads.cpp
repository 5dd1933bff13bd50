/*
 * Runs Win32 threads as detached std::threads, each with a ThreadObject for its state and a
 * MessageQueue found by thread id. CreateThread registers both before the thread starts; RunThread
 * then makes them the thread's own, waits out a suspended start, calls the routine and marks the
 * end. A thread started elsewhere gets its identity the first time it asks for one. KernelLock
 * guards the registry and the changing thread state.
 */
#include "win32/threads.h"

#include <atomic>
#include <thread>
#include <unordered_map>

#include "win32/detail/message_queue.h"
#include "win32/detail/thread_state.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace win32::detail {

namespace {

// Ids go up in steps of four: 0x1000, 0x1004 and so on. Being atomic, it needs no KernelLock.
std::atomic<DWORD> g_nextThreadId{0x1000};

// Signaled once the thread has finished, and it stays so, since finished is never set back.
class ThreadObject final : public KernelObject {
 public:
  explicit ThreadObject(DWORD tid) : tid(tid) {}
  bool IsSignaledLocked(DWORD) const override { return finished; }

  // Constant from construction, so GetThreadId can read it without the lock.
  const DWORD tid;
  // Guarded by KernelLock.
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
  // Holds back only the start: RunThread checks it before calling the routine and not again.
  DWORD suspendCount = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  Waiter resumed;
};

struct Registry {
  std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
};

// Never destroyed, so a thread-local Current that ends late in the process can still erase its
// entry.
Registry& Threads() {
  static auto* r = new Registry;
  return *r;
}

// The calling thread's identity. For a foreign thread it is made on first use
// and its end is marked when the thread's storage is destroyed.
struct Current {
  std::shared_ptr<ThreadObject> object;
  std::shared_ptr<MessageQueue> queue;
  bool foreign = false;

  // Acts only for foreign threads. For those from CreateThread, RunThread has already marked the
  // end and stored the real exit code, which this would replace with 0.
  ~Current() {
    if (!foreign || !object) return;
    std::lock_guard<std::mutex> lock(KernelLock());
    Threads().queues.erase(object->tid);
    object->finished = true;
    object->exitCode = 0;
    object->NotifyLocked();
  }
};

thread_local Current t_current;

void Register(const std::shared_ptr<ThreadObject>& object, const std::shared_ptr<MessageQueue>& queue) {
  std::lock_guard<std::mutex> lock(KernelLock());
  Threads().queues[object->tid] = queue;
}

// In a thread from CreateThread the object is already set, so the branch is skipped. Only the
// calling thread touches t_current, so the test needs no lock.
Current& EnsureCurrent() {
  if (!t_current.object) {
    t_current.object = std::make_shared<ThreadObject>(g_nextThreadId.fetch_add(4));
    t_current.queue = std::make_shared<MessageQueue>(t_current.object->tid);
    t_current.foreign = true;
    Register(t_current.object, t_current.queue);
  }
  return t_current;
}

}  // namespace

std::shared_ptr<KernelObject> CurrentThreadObject() { return EnsureCurrent().object; }

// The caller must hold KernelLock, which guards finished. An object that is not a thread gives
// false.
bool ThreadObjectFinishedLocked(const KernelObject& thread) {
  const auto* t = dynamic_cast<const ThreadObject*>(&thread);
  return t && t->finished;
}

std::shared_ptr<MessageQueue> CurrentQueue() { return EnsureCurrent().queue; }

// The shared pointer keeps the queue usable after the lock is released, even if its thread ends
// meanwhile.
std::shared_ptr<MessageQueue> QueueOf(DWORD threadId) {
  std::lock_guard<std::mutex> lock(KernelLock());
  auto it = Threads().queues.find(threadId);
  return it == Threads().queues.end() ? nullptr : it->second;
}

namespace {

void RunThread(std::shared_ptr<ThreadObject> self, std::shared_ptr<MessageQueue> queue, LPTHREAD_START_ROUTINE start,
               LPVOID param) {
  // Must come before the routine runs; otherwise GetCurrentThreadId inside it would make a second,
  // foreign identity with another id.
  t_current.object = self;
  t_current.queue = queue;
  {
    // The wait lets go of KernelLock, so ResumeThread can take it. The scope ends before the
    // routine is called, because the routine may itself use functions that need the lock.
    std::unique_lock<std::mutex> lock(KernelLock());
    while (self->suspendCount > 0) self->resumed.cv.wait(lock);
  }
  const DWORD code = start(param);
  // The queue's removal, the exit code and the finished flag change under one lock, so nobody sees
  // a finished thread without its code.
  std::lock_guard<std::mutex> lock(KernelLock());
  Threads().queues.erase(self->tid);
  self->exitCode = code;
  self->finished = true;
  self->NotifyLocked();
}

}  // namespace

}  // namespace win32::detail

using namespace win32::detail;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>(g_nextThreadId.fetch_add(4));
  auto queue = std::make_shared<MessageQueue>(object->tid);
  object->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  // Done before the thread starts, so QueueOf finds the queue as soon as the caller has the id.
  Register(object, queue);
  HANDLE h = InsertHandle(object);
  try {
    std::thread(RunThread, object, queue, start, param).detach();
  } catch (const std::system_error&) {
    {
      // Without a running thread nobody else would remove the queue entry, so it is undone here,
      // as is the handle below.
      std::lock_guard<std::mutex> lock(KernelLock());
      Threads().queues.erase(object->tid);
    }
    RemoveHandle(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = object->tid;
  return h;
}

std::uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* arg, unsigned flags,
                              unsigned* threadId) {
  DWORD tid = 0;
  // The routine's signature differs only in its integer type.
  HANDLE h = CreateThread(nullptr, stackSize, reinterpret_cast<LPTHREAD_START_ROUTINE>(start), arg, flags, &tid);
  // After a failed CreateThread tid is still 0, and that is what the caller gets.
  if (threadId) *threadId = tid;
  return reinterpret_cast<std::uintptr_t>(h);
}

// Returns the count from before the call: 1 for a thread created suspended, which then starts, and
// 0 on a second call, which changes nothing.
DWORD ResumeThread(HANDLE h) {
  auto t = LookupHandleAs<ThreadObject>(h);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  const DWORD previous = t->suspendCount;
  if (t->suspendCount > 0 && --t->suspendCount == 0) t->resumed.cv.notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode) {
  auto t = LookupHandleAs<ThreadObject>(h);
  if (!t || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  *exitCode = t->finished ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD GetThreadId(HANDLE h) {
  auto t = LookupHandleAs<ThreadObject>(h);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return t->tid;
}

DWORD GetCurrentThreadId() { return EnsureCurrent().object->tid; }

// The same fixed value in whichever thread calls it; no handle is inserted for it.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(-2)); }

BOOL SetThreadPriority(HANDLE h, int priority) {
  auto t = LookupHandleAs<ThreadObject>(h);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  t->priority = priority;  // recorded only: scheduling is left to the host
  return TRUE;
}

int GetThreadPriority(HANDLE h) {
  auto t = LookupHandleAs<ThreadObject>(h);
  if (!t) return 0x7fffffff;  // THREAD_PRIORITY_ERROR_RETURN
  std::lock_guard<std::mutex> lock(KernelLock());
  return t->priority;
}
