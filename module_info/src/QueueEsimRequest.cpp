/*
 * Builds a request tagged with the eSIM page id and a command index, and pushes it to the main AT
 * queue, optionally with a trailing number.
 */
#include "module_info/QueueEsimRequest.h"

#include "app/AtRequestItem.h"
#include "app/ComThread_Process.h"

void QueueEsimRequest(int cmdIndex, const CStringW& command) {
  CAtRequestItem item;
  item.m_nPageId = kEsimPageId;
  item.m_nCmdIndex = cmdIndex;
  item.m_strCommand = command;
  // The queue appends "\r\n" under its own lock.
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}

void QueueEsimRequestNumbered(int cmdIndex, const CStringW& command, int number) {
  CAtRequestItem item;
  item.m_nPageId = kEsimPageId;
  item.m_nCmdIndex = cmdIndex;
  item.m_strCommand = command;
  // The number travels beside the command; the command text stays unchanged.
  item.m_nTrailingValue = number;
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}
