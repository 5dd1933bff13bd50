/*
 * Translates between band names, band mask texts and RAT codes through lookup tables that are
 * built on first use and then stay unchanged. The mask maps and their inverses come from the same
 * band arrays and SarBandBitmask, so the two directions agree. A caller picks a name table by RAT
 * code with SarBandTableOfCode and looks a name up with SarFind; both answer with a null pointer
 * when there is no match. Separate lists name the low bands.
 */
#include "module_info/sar/SarBandTables.h"

#include <initializer_list>

namespace {

// A band added here appears in both LTE directions; the low band lists further down are kept by
// hand.
constexpr int kLteBands[] = {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20,
                             25, 26, 28, 30, 34, 38, 39, 40, 41, 42, 43, 48, 66, 71};
// Known by name only: a mask of these bands names no band.
constexpr int kLteNameOnlyBands[] = {29, 32, 46};
constexpr int kNrBands[] = {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79, 80, 81, 82, 83, 84};

struct WcdmaBand {
  const char* name;
  int number;
};
constexpr WcdmaBand kWcdmaBands[] = {{"WCDMA_I_IMT_2000", 1},
                                     {"WCDMA_II_PCS_1900", 2},
                                     {"WCDMA_IV_1700", 4},
                                     {"WCDMA_V_850", 5},
                                     {"WCDMA_VIII_900", 8}};

std::vector<CStringW> MakeList(std::initializer_list<const wchar_t*> names) {
  std::vector<CStringW> list;
  for (const wchar_t* name : names) list.emplace_back(name);
  return list;
}

}  // namespace

// Builds the hex text of a mask with bit band - 1 set. Band 7 is bit 6: 6 % 4 = 2 gives the digit
// 4 and 6 / 4 = 1 gives one zero, so "0x40". Working on text also covers band 71, whose bit 70
// would not fit a 64-bit integer.
std::string SarBandBitmask(int band) {
  if (band < 1) return kSarNA;
  const int bit = band - 1;
  std::string mask = "0x";
  // One hex digit holds four bits, so a single set bit is always 1, 2, 4 or 8.
  mask += static_cast<char>('0' + (1 << (bit % 4)));
  mask.append(static_cast<size_t>(bit / 4), '0');
  return mask;
}

const SarTextMap& WCDMA_ValueMap2Band() {
  static const SarTextMap map = [] {
    SarTextMap m;
    for (const WcdmaBand& b : kWcdmaBands) m[SarBandBitmask(b.number)] = b.name;
    return m;
  }();
  return map;
}

const SarTextMap& WCDMA_Band2ValueMap() {
  static const SarTextMap map = [] {
    SarTextMap m;
    for (const WcdmaBand& b : kWcdmaBands) m[b.name] = SarBandBitmask(b.number);
    return m;
  }();
  return map;
}

const SarTextMap& LTE_ValueMap2Band() {
  static const SarTextMap map = [] {
    SarTextMap m;
    for (int n : kLteBands) m[SarBandBitmask(n)] = "Band" + std::to_string(n);
    return m;
  }();
  return map;
}

const SarTextMap& LTE_Band2ValueMap() {
  static const SarTextMap map = [] {
    SarTextMap m;
    // Lookups are case sensitive, so both spellings, "BAND7" and "Band7", are entered with the
    // same mask.
    auto add = [&m](int n) {
      m["BAND" + std::to_string(n)] = SarBandBitmask(n);
      m["Band" + std::to_string(n)] = SarBandBitmask(n);
    };
    for (int n : kLteBands) add(n);
    for (int n : kLteNameOnlyBands) add(n);
    return m;
  }();
  return map;
}

const SarTextMap& NR_ValueMap2Band() {
  static const SarTextMap map = [] {
    SarTextMap m;
    for (int n : kNrBands) m[SarBandBitmask(n)] = "N" + std::to_string(n);
    return m;
  }();
  return map;
}

const SarTextMap& NR_Band2ValueMap() {
  static const SarTextMap map = [] {
    SarTextMap m;
    for (int n : kNrBands) {
      // The inverse map yields the capital form only: "n78" and "N78" share a mask, which reads
      // back as "N78".
      m["N" + std::to_string(n)] = SarBandBitmask(n);
      m["n" + std::to_string(n)] = SarBandBitmask(n);
    }
    return m;
  }();
  return map;
}

const SarTextMap& RAT_Name2ValueMap() {
  // Three names share code 3, so the way back loses detail: "ENDC-LTE" becomes "3", and "3"
  // becomes "ENDC".
  static const SarTextMap map = {{"WCDMA", "0"}, {"LTE", "1"},      {"NR", "2"},
                                 {"ENDC", "3"},  {"ENDC-LTE", "3"}, {"ENDC-NR", "3"}};
  return map;
}

const SarTextMap& RAT_Value2NameMap() {
  static const SarTextMap map = {{"0", "WCDMA"}, {"1", "LTE"}, {"2", "NR"}, {"3", "ENDC"}};
  return map;
}

const std::vector<CStringW>& WCDMA_LowBandList() {
  static const std::vector<CStringW> list = MakeList({L"WCDMA_V_850", L"WCDMA_VIII_900"});
  return list;
}

const std::vector<CStringW>& LTE_Band5Band8List() {
  static const std::vector<CStringW> list = MakeList({L"Band5", L"Band8"});
  return list;
}

const std::vector<CStringW>& LTE_LowBandList() {
  static const std::vector<CStringW> list =
      MakeList({L"Band5", L"Band8", L"Band12", L"Band13", L"Band14", L"Band17", L"Band18", L"Band19", L"Band20",
                L"Band26", L"Band28", L"Band71"});
  return list;
}

const std::vector<CStringW>& NR_LowBandList() {
  static const std::vector<CStringW> list = MakeList({L"N5", L"N8", L"N20", L"N28", L"N71"});
  return list;
}

// Code "3" has no table of its own and gives null like an unknown code, so callers must check the
// result.
const SarTextMap* SarBandTableOfCode(const std::string& code) {
  if (code == "0") return &WCDMA_Band2ValueMap();
  if (code == "1") return &LTE_Band2ValueMap();
  if (code == "2") return &NR_Band2ValueMap();
  return nullptr;
}

// The pointer refers into the map and stays valid as long as that entry does; for the static
// tables above that is until the program ends.
const std::string* SarFind(const SarTextMap& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

bool SarListHolds(const std::vector<CStringW>& list, const CStringW& text) {
  for (const CStringW& entry : list)
    if (entry == text) return true;
  return false;
}
