// The network page's code tables: RAT modes, preferred RATs, modulation and
// bandwidth codes, and the small functions that turn codes into texts. The
// tables are constant and built before any page exists.
#pragma once

#include <map>

#include "mfc/cstring.h"

const std::map<int, CStringW>& RatModeNames();
const std::map<int, CStringW>& PreferredRatNames();
const std::map<CStringW, CStringW>& ModulationNames();
const std::map<CStringW, CStringW>& BandwidthNames();

// The bandwidth text of a code (looked up untrimmed), "NULL" when unknown.
CStringW LookupBandwidthText(const CStringW& code);
// "1" to "4", else "N/A" (also for anything holding "255").
CStringW NormalizeMimoLayers(const CStringW& layers);
// The preferred RATs a RAT mode implies; unknown modes leave both as they are.
void DefaultPreferredRats(const CStringW& mode, CStringW& preferred1, CStringW& preferred2);

// The C library's decimal reading (leading blanks skipped, stops at the first
// non-digit, 0 without digits), saturated at the int range.
int TextToInt(const CStringW& text);
int TextToInt(const char* text);
