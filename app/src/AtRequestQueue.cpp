#include "app/AtRequestQueue.h"

#include <utility>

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

void CAtRequestQueue::Push(CAtRequestItem& item, int front) {
  QueueLock lock(cs_);
  item.m_strCommand += kTerminator;
  if (front == 1)
    items_.push_front(item);
  else
    items_.push_back(item);
  SignalLocked();
}

void CAtRequestQueue::PushList(std::list<CAtRequestItem>& items, int front) {
  if (items.empty()) return;
  std::list<CAtRequestItem> batch(items);
  for (CAtRequestItem& copy : batch) copy.m_strCommand += kTerminator;
  QueueLock lock(cs_);
  if (front == 1)
    items_.splice(items_.begin(), batch);
  else
    items_.splice(items_.end(), batch);
  SignalLocked();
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

bool CAtRequestQueue::WaitForItem(DWORD milliseconds) {
  return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0;
}
