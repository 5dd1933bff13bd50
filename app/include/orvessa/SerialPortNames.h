// The module's serial ports as the connection list shows them.
#pragma once

#include "mfc/cstring.h"
#include "mfc/cstring_array.h"

// Empties the array, then adds every present device whose friendly name holds
// "AT", or "META" and "MD": the name when it holds "(COM"; for a modem also
// the name with its upper-cased "PortName" in parentheses. Entries that would
// switch to META mode are left out while that mode is not available.
void EnumSerialPortNames(CStringArray& names);

// The number after a leading "COM", else the number between "(COM" and the
// ")" after it, else 0.
int ParseComPortNumber(const CStringW& text);
