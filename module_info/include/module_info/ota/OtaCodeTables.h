// The over-the-air RF page's code tables: the texts its combos and table
// cells show and the numbers or code texts the module's commands carry. Built
// during static initialisation, never changed afterwards, read from the UI
// thread and the result pumps without a lock. Look keys up with TableHas / TableFind;
// a lookup never adds a key.
#pragma once

#include <map>
#include <string>

#include "mfc/cstring.h"

// RX path RAT codes and masks ("AT+GTRXPATHEN=<rat>, <mask>").
extern const std::map<CStringW, int> g_RxPathRatCode;
extern const std::map<int, CStringW> g_RxPathRatName;
extern const std::map<CStringW, int> g_RxPathAntMask;
extern const std::map<int, CStringW> g_RxPathAntName;

// TX power table RAT code texts ("1" UMTS, "4" LTE, "7" NR-RAN).
extern const std::map<std::string, std::string> g_TxPwrRatCode;
extern const std::map<std::string, std::string> g_TxPwrRatName;
extern const std::map<std::string, CStringW> g_ForceTxRatName;
extern const char* const g_TxPwrRatCodeUmts;
extern const char* const g_TxPwrRatCodeLte;
extern const char* const g_TxPwrRatCodeNr;

// TX power table band names per RAT: name -> number text and back. The LTE
// name table lacks bands 29, 32 and 46.
extern const std::map<std::string, std::string> g_TxPwrUmtsBandNumber;
extern const std::map<std::string, std::string> g_TxPwrUmtsBandName;
extern const std::map<std::string, std::string> g_TxPwrLteBandNumber;
extern const std::map<std::string, std::string> g_TxPwrLteBandName;
extern const std::map<std::string, std::string> g_TxPwrNrBandNumber;
extern const std::map<std::string, std::string> g_TxPwrNrBandName;

// The band of each of the 55 default-power read slots (22, 24 and 32 have
// none).
extern const std::map<int, std::string> g_MaxPwrBandBySlot;
inline constexpr int kMaxPwrSlotCount = 55;
inline constexpr int kMaxPwrLastUmtsSlot = 4;
inline constexpr int kMaxPwrLastLteSlot = 35;

// Forced-TX and RF test mode codes; kNotApplicable marks a field that does
// not apply.
inline constexpr int kNotApplicable = 2147483647;
extern const std::map<std::string, int> g_NrModulationCode;
extern const std::map<std::string, int> g_LteModulationCode;
extern const std::map<std::string, int> g_BandwidthKhz;
extern const std::map<std::string, int> g_LteBandwidthCode;
extern const std::map<std::string, int> g_ScsCode;

// TX antenna codes: the forced-TX / test-mode encoding ("M" "0", "M2" "2",
// "M1" "3", "D/G" "4") and the NR antenna-state encoding ("M2" 0, "M" 2,
// "M1" 3, "D/G" 4).
extern const std::map<std::string, std::string> g_TxAntCodeText;
extern const std::map<std::string, int> g_TxAntCode;
extern const std::map<int, std::string> g_TxAntName;

// NR bands with an antenna state, to their band codes (41 12, 77 16, 78 17,
// 79 18).
extern const std::map<int, int> g_NrAntStateBand;

template <class Map, class Key>
bool TableHas(const Map& map, const Key& key) {
  return map.find(key) != map.end();
}

// The value of a key, or `fallback` when it has no row.
template <class Map, class Key>
typename Map::mapped_type TableFind(const Map& map, const Key& key, typename Map::mapped_type fallback = {}) {
  const auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}
