// CAtResultDispatcher: hands each finished request item to the page that
// asked, on the result pump's thread, and sends the pending pages' values to
// the UI thread as "pageshow" payloads when flushed.
#pragma once

#include <atomic>
#include <mutex>
#include <set>

#include "app/AtRequestItem.h"
#include "win32/types.h"

class CAtResultDispatcher {
 public:
  // The one dispatcher, created on first use and kept until the process ends.
  static CAtResultDispatcher* GetInstance();

  // Marks the item's page pending and passes the item to the page's reply
  // handler; an AT console item (page id 10000) goes to the owner window as
  // UM_AT_CONSOLE_REPLY.
  void Route(CAtRequestItem item);
  // Sends a payload to every pending page and empties the pending set.
  void FlushPageShow();

  // The page shown now: written by the main window, read by the NMEA worker.
  void SetCurrentPageId(int pageId) { currentPageId_.store(pageId); }
  int GetCurrentPageId() const { return currentPageId_.load(); }

  // The main window, which receives the AT console replies.
  void SetOwnerWindow(HWND owner) { owner_.store(owner); }
  HWND GetOwnerWindow() const { return owner_.load(); }

 private:
  // Both result pumps route and flush; the pending set is theirs together.
  std::mutex pendingLock_;
  std::set<int> pendingPages_;
  std::atomic<int> currentPageId_{0};
  std::atomic<HWND> owner_{nullptr};
};
