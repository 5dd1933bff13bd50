// How the field pages talk to the module: requests of a page queued at the
// back of the command engine's main AT queue, one at a time or as a batch in
// order, and the set-and-confirm rule for the replies to set commands.
#pragma once

#include <initializer_list>

#include "app/AtRequestItem.h"
#include "mfc/cstring.h"

struct FieldQuery {
  int cmdIndex;
  const wchar_t* command;
};

// Queues one request; the command is sent as given (an empty one as a bare
// line end).
void QueueFieldRequest(int pageId, int cmdIndex, const CStringW& command);
// Queues the queries as one batch at the back of the queue, in order.
void QueueFieldBatch(int pageId, std::initializer_list<FieldQuery> queries);

// True when the reply to a set command ends in an error result (the module
// refused it): the page then leaves the shown value alone.
bool SetWasRefused(const CAtRequestItem& item);

// The command of a finished item as the page sent it, without the line ends
// that the queues appended.
CStringW CommandAsSent(const CAtRequestItem& item);
