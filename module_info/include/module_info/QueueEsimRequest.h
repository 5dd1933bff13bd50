// The one road by which the eSIM page, its reply handling and the profile
// assistant's AT translation queue AT requests: page 115, the command index,
// the text with "\r\n" appended, at the back of the command engine's main AT
// queue. Safe from any thread.
#pragma once

#include "mfc/cstring.h"

inline constexpr int kEsimPageId = 115;

void QueueEsimRequest(int cmdIndex, const CStringW& command);

// The same with a number the engine carries along untouched to the reply
// (the item's trailing value): the AT translation's card commands.
void QueueEsimRequestNumbered(int cmdIndex, const CStringW& command, int number);
