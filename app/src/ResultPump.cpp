/*
 * Routes one queued item per call and flushes after a long run of items or once the queue is
 * empty.
 */
#include "app/ResultPump.h"

bool CResultPump::PumpOnce(CAtRequestQueue& queue, IResultRouter& router) {
  CAtRequestItem item;
  if (queue.PopFront(item)) {
    router.Route(item);
    if (++routedSinceFlush_ > kFlushAfter) {
      router.Flush();
      routedSinceFlush_ = 0;
    }
    return true;
  }
  if (routedSinceFlush_ > 0) {
    router.Flush();
    routedSinceFlush_ = 0;
  }
  return false;
}
