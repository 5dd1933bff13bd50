// The META RF page's constant tables: the META tool's error codes with their
// messages, and the band tables its combos, range checks and band numbers
// come from. Keys are compared exactly: "BAND 3" (continuous RX and push TX),
// "Band 3" (LTE APT) and "N 3" (NR APT) are different families. Built during
// static initialisation and only read afterwards.
#pragma once

#include <map>

#include "mfc/cstring.h"

struct MetaErrorRow {
  int code;
  int severity;  // 0, 1 or 2
  const char* message;
  const char* hint;
};

// The 24 rows, codes unique.
const MetaErrorRow* MetaErrorTable();
int MetaErrorTableSize();
// The row of a code, null when none has it.
const MetaErrorRow* FindMetaError(int code);
// Its message, or the empty text.
const char* MetaErrorMessage(int code);

using MetaTextMap = std::map<CStringW, CStringW>;
using MetaNumberMap = std::map<CStringW, int>;

const MetaTextMap& RxBandRouteTypeMap();      // "3" -> "Type1,Type2"
const MetaTextMap& RxCompRouteMap();          // "Band 3_Type1" -> component routes
const MetaTextMap& RouteTypeCalTypeMap();     // "Type2" -> CAL types
const MetaNumberMap& RxBandNumberMap();       // "BAND 3" -> 3
const MetaTextMap& RxBandDlRangeMap();        // "BAND 1" -> "2110000-2170000kHz"
const MetaTextMap& TxBandRouteMap();          // "BAND 3" -> push TX routes
const MetaTextMap& TxBandUlRangeMap();        // "BAND 1" -> "1920000-1980000kHz"
const MetaTextMap& TxBandRbListMap();         // "BAND 3" -> "6 RB,15 RB,..."
const MetaNumberMap& RbBandwidthIndexMap();   // "6 RB" -> 0 ... "100 RB" -> 5
const MetaTextMap& LteAptBandRouteMap();      // "Band 3" -> APT routes
const MetaTextMap& LteAptBandBwMap();         // "Band 3" -> "BW0,BW1"
const MetaNumberMap& g_APTProfile_LTE_BAND_INDEX_MAP_TO_BAND();  // "Band 3" -> 3
const MetaTextMap& NrAptBandRouteMap();       // "N 3" -> APT routes
const MetaTextMap& NrAptBandBwMap();          // "N 3" -> "BW0,BW1"
const MetaNumberMap& g_APTProfile_NR_BAND_INDEX_MAP_TO_BAND();   // "N 3" -> 3

// Find: true with the value when the text is a key.
bool FindMetaValue(const MetaTextMap& map, const CStringW& key, CStringW& value);
// Value-or-default: the value, or the empty text / 0 for a text that is no key.
CStringW MetaValueOr(const MetaTextMap& map, const CStringW& key);
int MetaValueOr(const MetaNumberMap& map, const CStringW& key);
