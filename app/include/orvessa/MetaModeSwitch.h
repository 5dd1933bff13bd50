// The META mode switch of the connection panel: the module is switched into
// the chip vendor's META test mode through the META library, bound by
// ordinal, on a COM port, and back to normal mode. UI thread only; each
// switch blocks for as long as the library takes (its calls' time-outs).
#pragma once

#include "mfc/cstring.h"

// The last error text of the META library, replaced at each failure of the
// two switches (UI thread).
extern CStringA g_strMetaError;

// The two callbacks installed on the handle. The status callback looks the
// code's text up and has no other effect; the second does nothing.
void MetaStatusCallback(int status);
void MetaEmptyCallback(const void* data, int length);
// The status callback's text of a code (empty for a code it does not know).
const char* MetaStatusText(int status);

// Called by the switch back to normal mode before the handle is released:
// waits for META calls still running on other threads (the META RF page's
// actions), so none uses a released handle. UI thread.
void SetMetaLeaveWaiter(void (*waiter)());
