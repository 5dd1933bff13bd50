// The forced-TX panel's per-band tables: the default channel key of a band,
// the bandwidths a band offers, the NR resource-block limits and the channel
// or frequency range a start must lie inside. Constant after static
// initialisation; a lookup never adds a key.
#pragma once

#include <map>

#include "mfc/cstring.h"
#include "mfc/cstring_array.h"

// Band number text ("3") -> "Band_3_17475" / "N_78_35500".
extern const std::map<CStringW, CStringW> g_UmtsDefaultChannelKey;
extern const std::map<CStringW, CStringW> g_LteDefaultChannelKey;
extern const std::map<CStringW, CStringW> g_NrDefaultChannelKey;
// LTE band number text -> "5MHz,10MHz,15MHz,20MHz".
extern const std::map<CStringW, CStringW> g_LteBandwidthList;
// "N78-30KHz" -> bandwidth list.
extern const std::map<CStringW, CStringW> g_NrBandwidthList;
// "20MHz-15KHz-DFT" -> the largest number of RBs (0: no RB choice).
extern const std::map<CStringW, int> g_NrMaxRb;
// "UMTS_1", "LTE_3", "NR-RAN_78" -> "9612-9888" / "1710000-1785000kHz".
extern const std::map<CStringW, CStringW> g_BandChannelRange;

// The items of a comma-separated bandwidth list, in order.
CStringArray SplitBandwidthList(const CStringW& list);

// Whether value lies strictly inside a range text: both bounds are outside.
bool InsideChannelRange(const CStringW& range, long long value);
