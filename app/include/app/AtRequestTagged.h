// Building request items that carry a tag (text 2) for the page's reply handler.
#pragma once

#include <list>

#include "app/AtRequestItem.h"
#include "mfc/cstring.h"

// Builds the item and pushes it onto the engine's main AT queue.
void PushAtRequestTagged(int pageId, int cmdIndex, const CStringW& command, const CStringA& tag, int front);
// Appends the item to the caller's batch, to be queued with PushList.
void AppendAtRequestTagged(std::list<CAtRequestItem>& batch, int pageId, int cmdIndex, const CStringW& command,
                           const CStringA& tag);
