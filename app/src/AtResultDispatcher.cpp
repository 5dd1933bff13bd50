/*
 * Hands finished AT requests to the page that asked for them, looked up by page id. Route delivers
 * each reply and notes its page id; FlushPageShow later tells each noted page once to show its
 * results, however many replies it had. One mutex guards both the page map and the noted ids.
 */
#include "app/AtResultDispatcher.h"

#include "app/AppMessages.h"
#include "win32/window.h"

CAtResultDispatcher* CAtResultDispatcher::GetInstance() {
  // Never destroyed: the result pumps may route while the process ends.
  static CAtResultDispatcher* const instance = new CAtResultDispatcher();
  return instance;
}

void CAtResultDispatcher::RegisterPage(int pageId, IRoutedPage* page) {
  std::lock_guard<std::mutex> guard(routeLock_);
  if (page)
    pages_[pageId] = page;
  else
    pages_.erase(pageId);
}

IRoutedPage* CAtResultDispatcher::FindPageLocked(int pageId) const {
  const auto it = pages_.find(pageId);
  return it == pages_.end() ? nullptr : it->second;
}

void CAtResultDispatcher::Route(CAtRequestItem item) {
  {
    // The page is called under the lock, so unregistering it waits for a running delivery. The
    // mutex is not recursive: OnRoutedReply must not call back into RegisterPage, Route or
    // FlushPageShow on the same thread.
    std::lock_guard<std::mutex> guard(routeLock_);
    pendingPages_.insert(item.m_nPageId);
    if (item.m_nPageId != kAtConsolePageId)
      if (IRoutedPage* page = FindPageLocked(item.m_nPageId)) page->OnRoutedReply(item);
  }
  if (item.m_nPageId == kAtConsolePageId) {
    const HWND owner = owner_.load();
    // A posted copy belongs to the receiving window; without an owner, or when posting fails, it
    // is deleted here.
    auto* copy = new CAtRequestItem(std::move(item));
    if (!owner || !PostMessageW(owner, UM_AT_CONSOLE_REPLY, reinterpret_cast<WPARAM>(copy), 0)) delete copy;
  }
}

void CAtResultDispatcher::FlushPageShow() {
  std::lock_guard<std::mutex> guard(routeLock_);
  if (pendingPages_.empty()) return;
  for (const int pageId : pendingPages_) {  // ascending
    if (pageId == kAtConsolePageId) continue;
    if (IRoutedPage* page = FindPageLocked(pageId)) page->PostPageShow();
  }
  pendingPages_.clear();
}
