// CAtResultDispatcher: hands each finished request item to the page that
// asked, on the result pump's thread, and sends the pending pages' values to
// the UI thread as "pageshow" payloads when flushed.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "app/AtRequestItem.h"
#include "app/RoutedPage.h"
#include "win32/types.h"

class CAtResultDispatcher {
 public:
  // The one dispatcher, created on first use and kept until the process ends.
  static CAtResultDispatcher* GetInstance();

  CAtResultDispatcher() = default;
  CAtResultDispatcher(const CAtResultDispatcher&) = delete;
  CAtResultDispatcher& operator=(const CAtResultDispatcher&) = delete;

  // Marks the item's page pending and passes the item to the page's reply
  // handler; an AT console item (page id 10000) goes to the owner window as
  // UM_AT_CONSOLE_REPLY.
  void Route(CAtRequestItem item);
  // Sends a payload to every pending page, in ascending page id order, and
  // empties the pending set.
  void FlushPageShow();

  // The pages that take replies, by page id (null removes the page). Once a
  // page is removed, no handler of it runs any more, so a page can go away
  // while the result pumps still run.
  void RegisterPage(int pageId, IRoutedPage* page);

  // The page shown now: written by the main window, read by the NMEA worker.
  void SetCurrentPageId(int pageId) { currentPageId_.store(pageId); }
  int GetCurrentPageId() const { return currentPageId_.load(); }

  // The main window, which receives the AT console replies.
  void SetOwnerWindow(HWND owner) { owner_.store(owner); }
  HWND GetOwnerWindow() const { return owner_.load(); }

 private:
  IRoutedPage* FindPageLocked(int pageId) const;

  // Both result pumps route and flush and may run together. One lock keeps
  // the pending set, the reply handlers and the payload snapshots in step: a
  // reply is applied and its page marked pending as one step, so a flush on
  // the other pump never takes the mark before the values are in the slots.
  std::mutex routeLock_;
  std::set<int> pendingPages_;
  std::map<int, IRoutedPage*> pages_;
  std::atomic<int> currentPageId_{-1};
  std::atomic<HWND> owner_{nullptr};
};
