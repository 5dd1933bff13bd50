// Finding the module's COM ports among the present devices by the kind their
// friendly name tells ("AT", "GNSS").
#pragma once

#include "mfc/cstring.h"

// 1 with *portNumber set when a present device of an accepted vendor has a
// friendly name holding the kind (compared upper-cased) and "(COMn)"; 0 when
// none has; E_FAIL when the devices cannot be listed.
int SearchCommPort(const CStringW& kind, int* portNumber);

// The same without writing to the log, for a look-up that repeats.
int SearchCommPortQuietly(const CStringW& kind, int* portNumber);
