/*
 * Holds the process-wide handle table and the wait logic for kernel objects. Handles map to shared
 * pointers, so an object outlives its handle while something else still refers to it. A wait tests
 * its objects, and if nothing is ready registers a Waiter with them and sleeps; NotifyLocked wakes
 * it to test again. The table and the objects' signal state are used under one plain mutex, so
 * code that holds it must not call the handle functions, which take it themselves.
 */
#include "win32/detail/kernel_object.h"

#include <algorithm>
#include <unordered_map>

#include <unistd.h>

#include "win32/detail/thread_state.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace win32::detail {

std::mutex& KernelLock() {
  static std::mutex* lock = new std::mutex;  // never destroyed: used during static teardown
  return *lock;
}

// Waking a waiter promises nothing: it runs its own test again and sleeps on if another thread was
// faster. notify_one is enough, as a Waiter belongs to a single thread in WaitLocked.
void KernelObject::NotifyLocked() {
  for (Waiter* w : waiters_) w->cv.notify_one();
}

// Adds a waiter to a set of objects for the duration of one wait.
class WaitRegistration {
 public:
  // Construction and destruction both need the lock held, and the objects vector must outlive the
  // registration, which keeps a reference. An object listed twice gets two entries, and each
  // Remove takes out one.
  WaitRegistration(Waiter& w, const std::vector<std::shared_ptr<KernelObject>>& objects, KernelObject* extra)
      : waiter_(w), objects_(objects), extra_(extra) {
    for (const auto& o : objects_) o->waiters_.push_back(&waiter_);
    if (extra_) extra_->waiters_.push_back(&waiter_);
  }
  ~WaitRegistration() {
    for (const auto& o : objects_) Remove(*o);
    if (extra_) Remove(*extra_);
  }

 private:
  void Remove(KernelObject& o) {
    auto it = std::find(o.waiters_.begin(), o.waiters_.end(), &waiter_);
    if (it != o.waiters_.end()) o.waiters_.erase(it);
  }
  Waiter& waiter_;
  const std::vector<std::shared_ptr<KernelObject>>& objects_;
  KernelObject* extra_;
};

namespace {

struct HandleTable {
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> map;
  // Values rise by 4 (0x100, 0x104, ...) and a closed one is not handed out again, so a stale
  // handle does not come to mean a newer object.
  std::uintptr_t next = 0x100;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

constexpr auto kPseudoProcess = static_cast<std::uintptr_t>(-1);
constexpr auto kPseudoThread = static_cast<std::uintptr_t>(-2);

// Tries to satisfy the wait once; returns a WAIT_* value or WAIT_TIMEOUT when
// nothing is ready yet.
DWORD TryOnce(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, KernelObject* extra, DWORD tid) {
  if (waitAll && !objects.empty()) {
    // Nothing is consumed until every object is signaled, so a failed attempt changes no state.
    // The extra object is reported as the index after the last one, 3 for three objects, and is
    // not consumed.
    for (const auto& o : objects)
      if (!o->IsSignaledLocked(tid)) return extra && extra->IsSignaledLocked(tid) ? WAIT_OBJECT_0 + objects.size() : WAIT_TIMEOUT;
    bool abandoned = false;
    for (const auto& o : objects) abandoned |= o->ConsumeLocked(tid);
    return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
  }
  // The lowest signaled index wins and just that object is consumed. An abandoned object at index
  // 1 gives WAIT_ABANDONED_0 + 1.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignaledLocked(tid)) {
      bool abandoned = objects[i]->ConsumeLocked(tid);
      return static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
    }
  }
  if (extra && extra->IsSignaledLocked(tid)) return static_cast<DWORD>(WAIT_OBJECT_0 + objects.size());
  return WAIT_TIMEOUT;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(KernelLock());
  auto& t = Table();
  std::uintptr_t value = t.next;
  t.next += 4;
  t.map.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
  const auto value = reinterpret_cast<std::uintptr_t>(h);
  // The pseudo handle has no entry in the table; it means whichever thread is asking.
  if (value == kPseudoThread) return CurrentThreadObject();
  std::lock_guard<std::mutex> lock(KernelLock());
  auto& t = Table();
  auto it = t.map.find(value);
  return it == t.map.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE h) {
  // Declared before the guard, since locals are destroyed in reverse order: the mutex is released
  // first, then the last reference may go.
  std::shared_ptr<KernelObject> dropped;  // destroyed outside the lock
  std::lock_guard<std::mutex> lock(KernelLock());
  auto& t = Table();
  auto it = t.map.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == t.map.end()) return false;
  dropped = std::move(it->second);
  t.map.erase(it);
  return true;
}

// The caller holds the lock on entry and again on return; it is released only while sleeping. A
// timeout of 0 tests once without registering.
DWORD WaitLocked(std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<KernelObject>>& objects,
                 bool waitAll, DWORD milliseconds, KernelObject* extra) {
  const DWORD tid = GetCurrentThreadId();
  DWORD r = TryOnce(objects, waitAll, extra, tid);
  if (r != WAIT_TIMEOUT || milliseconds == 0) return r;

  Waiter waiter;
  WaitRegistration reg(waiter, objects, extra);
  const bool forever = milliseconds == INFINITE;
  // Fixed once, so that wakeups that find nothing ready do not lengthen the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (forever) {
      waiter.cv.wait(lock);
    } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last test, as an object may have been signaled between the timeout and getting the
      // lock back.
      return TryOnce(objects, waitAll, extra, tid);
    }
    r = TryOnce(objects, waitAll, extra, tid);
    if (r != WAIT_TIMEOUT) return r;
  }
}

}  // namespace win32::detail

using namespace win32::detail;

BOOL CloseHandle(HANDLE h) {
  if (!RemoveHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
  // Looking the source up first turns the current-thread pseudo handle into a real one that other
  // threads can use.
  auto object = LookupHandle(source);
  if (!object || !target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *target = InsertHandle(std::move(object));
  if (options & DUPLICATE_CLOSE_SOURCE) RemoveHandle(source);
  return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(kPseudoProcess); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
