// Wide text to narrow text in the ANSI code page.
#pragma once

#include <string>

#include "mfc/cstring.h"

std::string WideToAnsiString(const CStringW& text);
