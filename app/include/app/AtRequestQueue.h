// CAtRequestQueue: a first-in first-out list of request items shared between
// threads, guarded by its own critical section. Its event is signalled while
// it holds items, so a consumer can wait for work instead of polling.
#pragma once

#include <list>

#include "app/AtRequestItem.h"
#include "win32/sync.h"

class CAtRequestQueue {
 public:
  CAtRequestQueue();
  ~CAtRequestQueue();
  CAtRequestQueue(const CAtRequestQueue&) = delete;
  CAtRequestQueue& operator=(const CAtRequestQueue&) = delete;

  // Appends "\r\n" to the caller's item, then queues a copy at the front when
  // front is 1, at the back for any other value.
  void Push(CAtRequestItem& item, int front);
  // Queues a copy of every item, each copy's command with "\r\n" appended; at
  // the front (the batch in its own order, ahead of what was queued) when
  // front is 1, else at the back in list order.
  void PushList(std::list<CAtRequestItem>& items, int front);
  // Moves the first item into `item`: 1 when there was one, 0 when empty
  // (`item` is then left as it was).
  int PopFront(CAtRequestItem& item);
  void Clear();
  int GetCount();

  // Manual-reset event, signalled while the queue holds items.
  HANDLE ItemEvent() const { return event_; }
  // Waits up to `milliseconds` for the queue to hold an item.
  bool WaitForItem(DWORD milliseconds);

 private:
  void SignalLocked();

  CRITICAL_SECTION cs_;
  HANDLE event_ = nullptr;
  std::list<CAtRequestItem> items_;
};
