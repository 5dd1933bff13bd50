#include "app/AtResultDispatcher.h"

#include "app/AppMessages.h"
#include "win32/window.h"

CAtResultDispatcher* CAtResultDispatcher::GetInstance() {
  // Never destroyed: the result pumps may route while the process ends.
  static CAtResultDispatcher* const instance = new CAtResultDispatcher();
  return instance;
}

void CAtResultDispatcher::Route(CAtRequestItem item) {
  {
    std::lock_guard<std::mutex> guard(pendingLock_);
    pendingPages_.insert(item.m_nPageId);
  }
  if (item.m_nPageId == kAtConsolePageId) {
    const HWND owner = owner_.load();
    auto* copy = new CAtRequestItem(std::move(item));
    if (!owner || !PostMessageW(owner, UM_AT_CONSOLE_REPLY, reinterpret_cast<WPARAM>(copy), 0)) delete copy;
  }
  // The pages' reply handlers join here as the pages are built.
}

void CAtResultDispatcher::FlushPageShow() {
  std::set<int> pending;
  {
    std::lock_guard<std::mutex> guard(pendingLock_);
    if (pendingPages_.empty()) return;
    pending.swap(pendingPages_);
  }
  // The pages' "pageshow" payloads join here as the pages are built.
}
