/*
 * Implements events, mutexes, semaphores, waits and critical sections on top of the process's own
 * kernel objects. Each waitable class answers whether a thread may pass (IsSignaledLocked) and
 * what passing changes (ConsumeLocked), while its setters call NotifyLocked when a wait could now
 * succeed. The object state and the name table are shared and guarded by KernelLock, which the API
 * functions take before they touch either. Create and open calls turn objects into handles; the
 * other calls look the handle up first and then work on the object under the lock. Critical
 * sections stand apart and are plain recursive mutexes.
 */
#include "win32/sync.h"

#include <map>
#include <mutex>
#include <string>

#include "win32/detail/kernel_object.h"
#include "win32/errors.h"
#include "win32/text.h"
#include "win32/detail/thread_state.h"
#include "win32/threads.h"

using namespace win32::detail;

namespace {

class Event final : public KernelObject {
 public:
  Event(bool manual, bool initial) : manual_(manual), signaled_(initial) {}
  bool IsSignaledLocked(DWORD) const override { return signaled_; }
  // An auto-reset event is cleared by the wait that consumes it, so one SetEvent lets one waiter
  // through; a manual one stays set until Reset. The result says whether an abandoned object was
  // taken, which an event never is.
  bool ConsumeLocked(DWORD) override {
    if (!manual_) signaled_ = false;
    return false;
  }
  // Must run with KernelLock held, as SetEvent does.
  void Set() {
    signaled_ = true;
    NotifyLocked();
  }
  void Reset() { signaled_ = false; }

 private:
  bool manual_;
  bool signaled_;
};

class Mutex final : public KernelObject {
 public:
  // The owner itself may pass again, which makes the mutex recursive. Others pass when it is free
  // or when the owner thread has ended.
  bool IsSignaledLocked(DWORD tid) const override { return owner_ == 0 || owner_ == tid || !OwnerAlive(); }
  bool ConsumeLocked(DWORD tid) override {
    // Worked out before the owner is overwritten below, since afterwards the old owner can no
    // longer be told.
    bool abandoned = owner_ != 0 && owner_ != tid && !OwnerAlive();
    // A new owner starts from count 0, which also drops the count an ended thread left behind. For
    // the current owner only the count rises.
    if (owner_ != tid || abandoned) {
      owner_ = tid;
      count_ = 0;
      ownerThread_ = CurrentThreadObject();
    }
    ++count_;
    return abandoned;
  }
  // Each successful wait needs its own release: after two waits the first release leaves count 1
  // and the second frees the mutex and wakes waiters. A thread that is not the owner is refused.
  bool Release(DWORD tid) {
    if (owner_ != tid || count_ == 0) return false;
    if (--count_ == 0) {
      owner_ = 0;
      ownerThread_.reset();
      NotifyLocked();
    }
    return true;
  }

 private:
  // A mutex whose owner thread has ended is abandoned: the next waiter gets it.
  bool OwnerAlive() const {
    // The weak reference comes back empty when the thread object is gone, which counts as ended
    // just like a finished thread.
    auto t = ownerThread_.lock();
    return t && !ThreadObjectFinishedLocked(*t);
  }
  // Zero means that no thread owns the mutex.
  DWORD owner_ = 0;
  DWORD count_ = 0;
  std::weak_ptr<KernelObject> ownerThread_;
};

class Semaphore final : public KernelObject {
 public:
  Semaphore(LONG initial, LONG maximum) : count_(initial), max_(maximum) {}
  bool IsSignaledLocked(DWORD) const override { return count_ > 0; }
  // Takes one unit without checking, so it must only follow a positive IsSignaledLocked under the
  // same lock.
  bool ConsumeLocked(DWORD) override {
    --count_;
    return false;
  }
  bool Release(LONG n, LONG* previous) {
    // A release is done in full or not at all. With count 2 and maximum 5, releasing 4 is refused
    // and changes nothing, while releasing 3 gives 5 and reports 2 as the previous count.
    if (n <= 0 || count_ + n > max_) return false;
    if (previous) *previous = count_;
    count_ += n;
    NotifyLocked();
    return true;
  }

 private:
  LONG count_;
  LONG max_;
};

// Named objects of this process; the map holds weak references so a name
// disappears with its last handle.
std::map<std::wstring, std::weak_ptr<KernelObject>>& Names() {
  // Allocated once and not deleted, so names stay usable while other static objects are destroyed
  // at exit.
  static auto* names = new std::map<std::wstring, std::weak_ptr<KernelObject>>;
  return *names;
}

template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make) {
  // Cleared first because CreateMutexW reads the last error afterwards to tell a new object from
  // an existing one.
  SetLastError(ERROR_SUCCESS);
  if (!name || !*name) return InsertHandle(make());
  std::shared_ptr<KernelObject> object;
  bool existed = false;
  {
    // The lookup and the insertion share one lock, so two threads creating the same name end up
    // with the same object.
    std::lock_guard<std::mutex> lock(KernelLock());
    // A new name gets an empty slot here. That slot and one whose object has died both give null
    // from lock(), and both are filled below.
    auto& slot = Names()[name];
    object = slot.lock();
    existed = object != nullptr;
    // All object types share one set of names, so a name held by an event can't be used to create
    // a mutex.
    if (object && !std::dynamic_pointer_cast<T>(object)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (!object) {
      object = make();
      slot = object;
    }
  }
  HANDLE h = InsertHandle(object);
  if (existed) SetLastError(ERROR_ALREADY_EXISTS);
  return h;
}

template <class T>
HANDLE OpenNamed(LPCWSTR name) {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> lock(KernelLock());
    // Uses find so that a failed open adds no entry. A null name is looked up as the empty one,
    // which CreateNamed never stores.
    auto it = Names().find(name ? name : L"");
    if (it != Names().end()) object = it->second.lock();
  }
  // A name that belongs to another type of object is reported the same way as a missing one.
  if (!object || !std::dynamic_pointer_cast<T>(object)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return InsertHandle(std::move(object));
}

std::wstring Wide(LPCSTR s) { return s ? win32::Utf8ToWide(s) : std::wstring(); }

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  // The factory runs only when a new object is needed, so an event that already exists keeps its
  // own mode and state.
  return CreateNamed<Event>(name, [&] { return std::make_shared<Event>(manualReset != FALSE, initialState != FALSE); });
}
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCSTR name) {
  std::wstring w = Wide(name);
  // A null name must stay null; `w` only has to outlive this call.
  return CreateEventW(sa, manualReset, initialState, name ? w.c_str() : nullptr);
}
HANDLE CreateEventExW(LPSECURITY_ATTRIBUTES sa, LPCWSTR name, DWORD flags, DWORD) {
  return CreateEventW(sa, (flags & CREATE_EVENT_MANUAL_RESET) != 0, (flags & CREATE_EVENT_INITIAL_SET) != 0, name);
}
HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenNamed<Event>(name); }

BOOL SetEvent(HANDLE h) {
  auto e = LookupHandleAs<Event>(h);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  auto e = LookupHandleAs<Event>(h);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  e->Reset();
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  HANDLE h = CreateNamed<Mutex>(name, [] { return std::make_shared<Mutex>(); });
  // An existing mutex is not taken even when initialOwner is set. The caller sees
  // ERROR_ALREADY_EXISTS and has to wait for it.
  if (h && initialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
    // Saved because the wait may change the last error that the caller is going to read.
    DWORD saved = GetLastError();
    WaitForSingleObject(h, 0);
    SetLastError(saved);
  }
  return h;
}
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name) {
  std::wstring w = Wide(name);
  return CreateMutexW(sa, initialOwner, name ? w.c_str() : nullptr);
}
HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return OpenNamed<Mutex>(name); }

BOOL ReleaseMutex(HANDLE h) {
  auto m = LookupHandleAs<Mutex>(h);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  if (!m->Release(GetCurrentThreadId())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  // Checked before the name is looked up, so bad counts fail even when the semaphore already
  // exists.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed<Semaphore>(name, [&] { return std::make_shared<Semaphore>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LPLONG previousCount) {
  auto s = LookupHandleAs<Semaphore>(h);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  if (!s->Release(releaseCount, previousCount)) {
    SetLastError(ERROR_INVALID_PARAMETER);  // Windows: ERROR_TOO_MANY_POSTS
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) { return WaitForMultipleObjects(1, &h, FALSE, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Strong references keep the objects alive during the wait, even if another thread closes their
  // handles.
  std::vector<std::shared_ptr<KernelObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto o = LookupHandle(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  (void)GetCurrentThreadId();  // a foreign thread's identity is made before the lock is taken
  std::unique_lock<std::mutex> lock(KernelLock());
  return WaitLocked(lock, objects, waitAll != FALSE, milliseconds);
}

// The mutex is recursive, so the owning thread may enter again. This must run before any other
// call on the section, since those use `impl` unchecked.
void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }
// The spin count is ignored, and the call reports success whenever it returns.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}
// No thread may hold the section at this point. It has to be initialized again before its next
// use.
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}
// Must be called by the thread that entered, once for each successful enter.
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }
