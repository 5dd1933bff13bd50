/*
 * Queues a page's field commands on the main AT queue and interprets the items that come back. The
 * page id and command index set here identify the answer, which SetWasRefused and CommandAsSent
 * then examine.
 */
#include "module_info/FieldRequests.h"

#include <list>
#include <string>
#include <string_view>

#include "app/AtResultLine.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"

void QueueFieldRequest(int pageId, int cmdIndex, const CStringW& command) {
  CAtRequestItem item;
  item.m_nPageId = pageId;
  item.m_nCmdIndex = cmdIndex;
  item.m_strCommand = command;
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}

void QueueFieldBatch(int pageId, std::initializer_list<FieldQuery> queries) {
  std::list<CAtRequestItem> batch;
  for (const FieldQuery& q : queries) {
    CAtRequestItem item;
    item.m_nPageId = pageId;
    item.m_nCmdIndex = q.cmdIndex;
    item.m_strCommand = q.command;
    batch.push_back(item);
  }
  // Handed over as one list in the order given, not as single pushes.
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 0);
}

bool SetWasRefused(const CAtRequestItem& item) {
  // Judged by the reply's result lines ("ERROR", "+CME ERROR: n", "+CMS
  // ERROR: n"), not by the letters inside a value.
  const std::string reply = CTextTools::GetInstance()->WideToStdString(item.m_strResponse.GetString());
  std::size_t start = 0;
  for (std::size_t i = 0; i <= reply.size(); ++i) {
    // The end of the text (i == size) also ends a line, so a last line without a line end is still
    // classified.
    if (i < reply.size() && reply[i] != '\r' && reply[i] != '\n') continue;
    if (i > start && ClassifyResultLine(std::string_view(reply).substr(start, i - start)) == AtFinalResult::kError)
      return true;
    start = i + 1;
  }
  return false;
}

CStringW CommandAsSent(const CAtRequestItem& item) {
  CStringW command = item.m_strCommand;
  while (command.GetLength() >= 2 && command.Right(2) == L"\r\n") command = command.Left(command.GetLength() - 2);
  // Only whole CR LF pairs at the end are removed: "AT+X\r\n\r\n" gives "AT+X".
  return command;
}
