// The SAR vocabulary shared by the SAR pages: the "NA" marker, the RAT names
// and codes, and the band tables that map band names to band bitmasks and
// back. A band bitmask is "0x" and the hexadecimal digits of 2^(n-1) for band
// n (up to 84 bits wide), so masks are kept and compared as texts. The tables
// are built once on first use and only read afterwards, from any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mfc/cstring.h"

inline constexpr const char* kSarNA = "NA";

using SarTextMap = std::map<std::string, std::string>;

const SarTextMap& WCDMA_ValueMap2Band();
const SarTextMap& WCDMA_Band2ValueMap();
const SarTextMap& LTE_ValueMap2Band();
const SarTextMap& LTE_Band2ValueMap();
const SarTextMap& NR_ValueMap2Band();
const SarTextMap& NR_Band2ValueMap();
const SarTextMap& RAT_Name2ValueMap();
const SarTextMap& RAT_Value2NameMap();

// Bands below 1 GHz, walked in order by the read-table parser.
const std::vector<CStringW>& WCDMA_LowBandList();
const std::vector<CStringW>& LTE_Band5Band8List();
const std::vector<CStringW>& LTE_LowBandList();
const std::vector<CStringW>& NR_LowBandList();

// The bitmask text of band number n (1 to 84).
std::string SarBandBitmask(int band);

// The band-name-to-mask table of a RAT code ("0" WCDMA, "1" LTE, "2" NR),
// or null for any other code.
const SarTextMap* SarBandTableOfCode(const std::string& code);

// The value of a key, or null when the map lacks it: a lookup never adds.
const std::string* SarFind(const SarTextMap& map, const std::string& key);

// Whether the list holds exactly the text.
bool SarListHolds(const std::vector<CStringW>& list, const CStringW& text);
