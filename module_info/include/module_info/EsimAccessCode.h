// The access code of the module's security unlock, kept in "esim_unlock.ini"
// in the program folder: [Unlock] AccessCode=0x12, 0x34, ... with eight byte
// values written exactly as they go into the command.
#pragma once

#include "mfc/cstring.h"

inline constexpr const wchar_t* kEsimUnlockFile = L"esim_unlock.ini";

// The eight values as the command carries them ("0x12, 0x34, ..."), from
// the file's text; false when the value is missing or malformed.
bool ParseEsimAccessCode(const CStringW& value, CStringW& code);
// Reads the file in the program folder.
bool ReadEsimAccessCode(CStringW& code);
