// Telling the user something in a message box, from the UI thread.
#pragma once

#include "mfc/cstring.h"

// Shows the text to the user through the handler set with
// SetUserMessageHandler; the text is also written to the program log.
void ShowUserMessage(const CStringW& text);

using UserMessageHandler = void (*)(const CStringW& text);
// Sets the function that shows the texts (null: the program log only).
void SetUserMessageHandler(UserMessageHandler handler);
