// CResultPump: the loop step of the two result pumps. It routes one finished
// item at a time and flushes the pages' payloads after every eleventh routed
// item and whenever the result queue runs dry.
#pragma once

#include "app/AtRequestItem.h"
#include "app/AtRequestQueue.h"

// Where a result pump hands its items: the result dispatcher.
class IResultRouter {
 public:
  virtual ~IResultRouter() = default;
  virtual void Route(const CAtRequestItem& item) = 0;
  virtual void Flush() = 0;
};

class CResultPump {
 public:
  // More routed items than this make a flush.
  static constexpr int kFlushAfter = 10;

  // Routes the next item: true. With the queue empty, flushes what was routed
  // since the last flush: false.
  bool PumpOnce(CAtRequestQueue& queue, IResultRouter& router);

 private:
  int routedSinceFlush_ = 0;
};
