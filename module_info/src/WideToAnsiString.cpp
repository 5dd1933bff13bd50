/*
 * Turns wide text into a UTF-8 std::string through win32::WideToUtf8.
 */
#include "module_info/WideToAnsiString.h"

#include "win32/text.h"

std::string WideToAnsiString(const CStringW& text) { return win32::WideToUtf8(text.str()); }
