/*
 * Holds AT requests for threads that produce and consume them, using one list under one critical
 * section. Pushing, popping, clearing and trimming change the list under the lock, then bring the
 * event in line with it, so the event is set while items wait and reset when none do. Items
 * dropped by a capacity limit leave the lock in a local list, and the first drop is logged after
 * the lock is released.
 */
#include "app/AtRequestQueue.h"

#include <utility>

#include "app/AppLog.h"
#include "win32/handles.h"

namespace {

constexpr const wchar_t* kTerminator = L"\r\n";

class QueueLock {
 public:
  explicit QueueLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~QueueLock() { LeaveCriticalSection(&cs_); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

}  // namespace

CAtRequestQueue::CAtRequestQueue() {
  InitializeCriticalSection(&cs_);
  // Manual reset, so a successful wait does not use up the signal; it starts unset to match the
  // empty list.
  event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CAtRequestQueue::~CAtRequestQueue() {
  items_.clear();
  if (event_) CloseHandle(event_);
  DeleteCriticalSection(&cs_);
}

void CAtRequestQueue::SignalLocked() {
  if (items_.empty())
    ResetEvent(event_);
  else
    SetEvent(event_);
}

// Drops from the end opposite the push: with capacity 3 and five items, keepFront false removes
// the first two, true the last two. Capacity 0 means no limit. Returns true only for the first
// drop since SetCapacity, which keeps the log to one note.
bool CAtRequestQueue::TrimLocked(bool keepFront, std::list<CAtRequestItem>& dropped) {
  if (capacity_ == 0 || items_.size() <= capacity_) return false;
  while (items_.size() > capacity_) {
    if (keepFront)
      dropped.splice(dropped.end(), items_, std::prev(items_.end()));
    else
      dropped.splice(dropped.end(), items_, items_.begin());
  }
  const bool first = !dropped_;
  dropped_ = true;
  return first;
}

void CAtRequestQueue::NoteDrop(bool first) {
  if (!first) return;
  std::string note;
  {
    QueueLock lock(cs_);
    note = dropNote_;
  }
  if (!note.empty()) CAppLog::GetInstance()->WriteA(3, note.c_str());
}

void CAtRequestQueue::SetCapacity(std::size_t maxItems, std::string dropNote) {
  std::list<CAtRequestItem> dropped;
  bool first = false;
  {
    QueueLock lock(cs_);
    capacity_ = maxItems;
    dropNote_ = std::move(dropNote);
    dropped_ = false;
    first = TrimLocked(false, dropped);
    SignalLocked();
  }
  NoteDrop(first);
}

// The line end is added to the caller's own item, so pushing the same object twice would send it
// with two.
void CAtRequestQueue::Push(CAtRequestItem& item, int front) {
  std::list<CAtRequestItem> dropped;  // destroyed after the lock is released
  bool first = false;
  {
    QueueLock lock(cs_);
    item.m_strCommand += kTerminator;
    if (front == 1)
      items_.push_front(item);
    else
      items_.push_back(item);
    first = TrimLocked(front == 1, dropped);
    SignalLocked();
  }
  NoteDrop(first);
}

// Works on a copy, so the caller's items stay without line ends. A front push keeps the batch
// order: A, B before X gives A, B, X.
void CAtRequestQueue::PushList(std::list<CAtRequestItem>& items, int front) {
  if (items.empty()) return;
  std::list<CAtRequestItem> batch(items);
  for (CAtRequestItem& copy : batch) copy.m_strCommand += kTerminator;
  std::list<CAtRequestItem> dropped;
  bool first = false;
  {
    QueueLock lock(cs_);
    if (front == 1)
      items_.splice(items_.begin(), batch);
    else
      items_.splice(items_.end(), batch);
    first = TrimLocked(front == 1, dropped);
    SignalLocked();
  }
  NoteDrop(first);
}

int CAtRequestQueue::PopFront(CAtRequestItem& item) {
  QueueLock lock(cs_);
  if (items_.empty()) return 0;
  item = std::move(items_.front());
  items_.pop_front();
  SignalLocked();
  return 1;
}

void CAtRequestQueue::Clear() {
  std::list<CAtRequestItem> dropped;
  {
    QueueLock lock(cs_);
    dropped.swap(items_);
    SignalLocked();
  }
  // The dropped items are destroyed here, outside the lock.
}

int CAtRequestQueue::GetCount() {
  QueueLock lock(cs_);
  return static_cast<int>(items_.size());
}

// Takes nothing: another consumer may empty the queue first, so PopFront can still return 0 after
// this succeeds.
bool CAtRequestQueue::WaitForItem(DWORD milliseconds) {
  return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0;
}
