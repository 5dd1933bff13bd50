/*
 * Turns AT command texts into request items and queues them on the GNSS port, singly or as a
 * batch, with front passed on as 1 or 0.
 */
#include "gnss/GnssRequests.h"

#include <list>

#include "app/AtRequestItem.h"
#include "app/ComThread_Process.h"

void QueueGnssRequest(int pageId, int commandIndex, const CStringW& command, bool front) {
  CAtRequestItem item;
  item.m_nPageId = pageId;
  item.m_nCmdIndex = commandIndex;
  item.m_strCommand = command;
  ComThread_Process::GetInstance()->GnssPortQueue().Push(item, front ? 1 : 0);
}

void QueueGnssBatch(int pageId, std::initializer_list<std::pair<int, CStringW>> requests, bool front) {
  std::list<CAtRequestItem> batch;
  for (const auto& [index, command] : requests) {
    CAtRequestItem item;
    item.m_nPageId = pageId;
    item.m_nCmdIndex = index;
    item.m_strCommand = command;
    batch.push_back(item);
  }
  // The batch keeps the caller's order and is handed over in one call, not item by item.
  ComThread_Process::GetInstance()->GnssPortQueue().PushList(batch, front ? 1 : 0);
}
