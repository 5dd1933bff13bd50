/*
 * Builds AT requests that carry a page id, a command index and a tag, the tag travelling in
 * m_strText2. A request either goes straight to the engine's main queue or joins a caller's batch,
 * still without the line end that queueing adds.
 */
#include "app/AtRequestTagged.h"

#include "app/ComThread_Process.h"

namespace {

CAtRequestItem TaggedItem(int pageId, int cmdIndex, const CStringW& command, const CStringA& tag) {
  CAtRequestItem item;
  item.m_nPageId = pageId;
  item.m_nCmdIndex = cmdIndex;
  item.m_strCommand = command;
  item.m_strText2 = tag;
  return item;
}

}  // namespace

void PushAtRequestTagged(int pageId, int cmdIndex, const CStringW& command, const CStringA& tag, int front) {
  CAtRequestItem item = TaggedItem(pageId, cmdIndex, command, tag);
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, front);
}

void AppendAtRequestTagged(std::list<CAtRequestItem>& batch, int pageId, int cmdIndex, const CStringW& command,
                           const CStringA& tag) {
  batch.push_back(TaggedItem(pageId, cmdIndex, command, tag));
}
