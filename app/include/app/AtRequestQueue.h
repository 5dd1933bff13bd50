// CAtRequestQueue: a first-in first-out list of request items shared between
// threads, guarded by its own critical section. Its event is signalled while
// it holds items, so a consumer can wait for work instead of polling.
#pragma once

#include <cstddef>
#include <list>
#include <string>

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

  // Holds at most `maxItems` (0: no bound). A push beyond it drops the item
  // at the other end from the one just queued (the oldest, for a push at the
  // back); the first drop after this call writes `dropNote` to the program
  // log. Items beyond a new bound are dropped at once.
  void SetCapacity(std::size_t maxItems, std::string dropNote);

  // Manual-reset event, signalled while the queue holds items.
  HANDLE ItemEvent() const { return event_; }
  // Waits up to `milliseconds` for the queue to hold an item.
  bool WaitForItem(DWORD milliseconds);

 private:
  void SignalLocked();
  // Drops what lies beyond the bound into `dropped`; true when this is the
  // first drop since the bound was set.
  bool TrimLocked(bool keepFront, std::list<CAtRequestItem>& dropped);
  void NoteDrop(bool first);

  CRITICAL_SECTION cs_;
  HANDLE event_ = nullptr;
  std::list<CAtRequestItem> items_;
  std::size_t capacity_ = 0;
  bool dropped_ = false;
  std::string dropNote_;
};
