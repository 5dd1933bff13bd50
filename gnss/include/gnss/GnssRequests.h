// Requests of the GNSS pages: every one goes to the command engine's
// GNSS-port queue, never to the main AT queue or over MBIM.
#pragma once

#include <initializer_list>
#include <utility>

#include "mfc/cstring.h"

// Queues one request; `front` puts it ahead of everything waiting.
void QueueGnssRequest(int pageId, int commandIndex, const CStringW& command, bool front);
// Queues the requests as one batch in their order, at the front or the back.
void QueueGnssBatch(int pageId, std::initializer_list<std::pair<int, CStringW>> requests, bool front);
