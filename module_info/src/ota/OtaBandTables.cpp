/*
 * Builds the lookup maps for the forced-TX panel: default channels, bandwidth lists, RB maxima and
 * frequency or channel ranges. Small builders expand compact rows into one entry per text key
 * while static objects are initialized, so static initializers in other source files must not
 * depend on them. After that the maps are const and need no lock. The keys must match, character
 * for character, the texts that the choice lists assemble from their combos. Two helpers at the
 * end take the stored texts apart again, one for bandwidth lists and one for ranges.
 */
#include "module_info/ota/OtaBandTables.h"

#include <cwchar>
#include <initializer_list>
#include <string>

#include "module_info/NetworkCodeTables.h"

namespace {

// An initializer_list does not own its elements, so a row is valid only within the expression that
// creates it. ByBand copies what it needs into the map before that ends.
struct BandList {
  std::initializer_list<int> bands;
  const wchar_t* list;
};

std::map<CStringW, CStringW> ByBand(std::initializer_list<BandList> rows, const wchar_t* prefix = L"",
                                     const wchar_t* suffix = L"") {
  std::map<CStringW, CStringW> out;
  for (const BandList& row : rows)
    for (int b : row.bands) out.emplace(CStringW(prefix) + std::to_wstring(b).c_str() + suffix, row.list);
  return out;
}

// Band -> "<prefix>_<band>_<channel>".
std::map<CStringW, CStringW> ChannelKeys(const wchar_t* prefix, std::initializer_list<std::pair<int, int>> rows) {
  std::map<CStringW, CStringW> out;
  for (const auto& [band, channel] : rows) {
    CStringW key;
    // Prefix "Band" with {5, 4182} gives "Band_5_4182", stored under "5". ReadForcedTxPanel
    // accepts only texts of exactly three parts, so the prefix must not contain an underscore.
    key.Format(L"%ls_%d_%d", prefix, band, channel);
    out.emplace(std::to_wstring(band).c_str(), key);
  }
  return out;
}

std::map<CStringW, CStringW> NrBandwidths() {
  std::map<CStringW, CStringW> out;
  // Adds up to three entries per band, one for each spacing. A nullptr means that the band gets no
  // entry for that spacing: band 30 yields "N30-15KHz" and "N30-30KHz" but no "N30-60KHz", and
  // UpdateBandwidthCombo relies on the key being absent.
  const auto add = [&out](std::initializer_list<int> bands, const wchar_t* scs15, const wchar_t* scs30,
                          const wchar_t* scs60) {
    for (int b : bands) {
      const CStringW n = CStringW(L"N") + std::to_wstring(b).c_str();
      if (scs15) out.emplace(n + L"-15KHz", scs15);
      if (scs30) out.emplace(n + L"-30KHz", scs30);
      if (scs60) out.emplace(n + L"-60KHz", scs60);
    }
  };
  add({1, 2, 7, 25, 38}, L"5MHz,10MHz,15MHz,20MHz", L"10MHz,15MHz,20MHz", L"10MHz,15MHz,20MHz");
  add({3}, L"5MHz,10MHz,15MHz,20MHz,25MHz,30MHz", L"10MHz,15MHz,20MHz,25MHz,30MHz", L"10MHz,15MHz,20MHz,25MHz,30MHz");
  add({5, 8, 20, 71}, L"5MHz,10MHz,15MHz,20MHz", L"10MHz,15MHz,20MHz", nullptr);
  add({28}, L"5MHz,10MHz,15MHz,20MHz,30MHz", L"10MHz,15MHz,20MHz,30MHz", nullptr);
  add({30}, L"5MHz,10MHz", L"10MHz", nullptr);
  add({40}, L"5MHz,10MHz,15MHz,20MHz,25MHz,30MHz,40MHz,50MHz",
      L"10MHz,15MHz,20MHz,25MHz,30MHz,40MHz,50MHz,60MHz,80MHz", L"10MHz,15MHz,20MHz,25MHz,30MHz,40MHz,50MHz,60MHz,80MHz");
  add({41, 78}, L"10MHz,15MHz,20MHz,30MHz,40MHz,50MHz", L"10MHz,15MHz,20MHz,30MHz,40MHz,50MHz,60MHz,80MHz,90MHz,100MHz",
      L"10MHz,15MHz,20MHz,40MHz,50MHz,60MHz,80MHz,90MHz,100MHz");
  add({48}, L"5MHz,10MHz,15MHz,20MHz,40MHz", L"10MHz,15MHz,20MHz,40MHz", nullptr);
  add({66}, L"5MHz,10MHz,15MHz,20MHz,40MHz", L"10MHz,15MHz,20MHz,40MHz", L"10MHz,15MHz,20MHz,40MHz");
  add({77}, L"10MHz,15MHz,20MHz,40MHz,50MHz", L"10MHz,15MHz,20MHz,40MHz,50MHz,60MHz,80MHz,90MHz,100MHz",
      L"10MHz,15MHz,20MHz,40MHz,50MHz,60MHz,80MHz,90MHz,100MHz");
  add({79}, L"10MHz,15MHz,20MHz,40MHz,50MHz", L"10MHz,15MHz,20MHz,40MHz,50MHz,60MHz,80MHz,90MHz,100MHz",
      L"10MHz,15MHz,20MHz,40MHz,50MHz,60MHz,80MHz,100MHz");
  return out;
}

std::map<CStringW, int> NrMaxRb() {
  struct Row {
    const wchar_t* bandwidth;
    // A 0 is still stored as an entry, so a lookup finds the key and gets a count of zero, unlike
    // a key that is absent.
    int values[6];  // 15 DFT, 15 CP, 30 DFT, 30 CP, 60 DFT, 60 CP
  };
  static const Row kRows[] = {
      {L"5MHz", {25, 25, 10, 11, 0, 0}},        {L"10MHz", {50, 52, 24, 24, 10, 11}},
      {L"15MHz", {75, 79, 36, 38, 18, 18}},     {L"20MHz", {100, 106, 50, 51, 24, 24}},
      {L"25MHz", {128, 133, 64, 65, 30, 31}},   {L"30MHz", {160, 160, 75, 78, 36, 38}},
      {L"40MHz", {216, 216, 100, 106, 50, 51}}, {L"50MHz", {270, 270, 133, 133, 64, 65}},
      {L"60MHz", {0, 0, 162, 162, 75, 79}},     {L"80MHz", {0, 0, 216, 217, 100, 107}},
      {L"90MHz", {0, 0, 245, 245, 120, 121}},   {L"100MHz", {0, 0, 273, 273, 135, 135}},
  };
  // The order must be the same as in Row::values, because both are indexed by the same c. For
  // 20MHz, c = 3 joins "-30KHz-CP" with 51 and gives "20MHz-30KHz-CP" -> 51.
  static const wchar_t* const kColumns[6] = {L"-15KHz-DFT", L"-15KHz-CP", L"-30KHz-DFT",
                                             L"-30KHz-CP",  L"-60KHz-DFT", L"-60KHz-CP"};
  std::map<CStringW, int> out;
  for (const Row& row : kRows)
    for (int c = 0; c < 6; ++c) out.emplace(CStringW(row.bandwidth) + kColumns[c], row.values[c]);
  return out;
}

std::map<CStringW, CStringW> ChannelRanges() {
  std::map<CStringW, CStringW> out;
  const auto add = [&out](const wchar_t* rat, std::initializer_list<std::pair<int, const wchar_t*>> rows) {
    // The RAT is part of the key, as in "LTE_4" or "NR-RAN_78", because the same band number can
    // have another range under another RAT.
    for (const auto& [band, range] : rows) out.emplace(CStringW(rat) + L"_" + std::to_wstring(band).c_str(), range);
  };
  add(L"UMTS", {{1, L"9612-9888"}, {2, L"9262-9538"}, {4, L"1312-1513"}, {5, L"4132-4233"}, {8, L"2712-2863"}});
  // These bands have the same limits under LTE and NR-RAN, so one list is entered under both
  // names. The bands added afterwards belong to one of the two only and repeat none of these,
  // which matters because emplace would ignore a second entry.
  const std::initializer_list<std::pair<int, const wchar_t*>> shared = {
      {1, L"1920000-1980000kHz"}, {2, L"1850000-1910000kHz"}, {3, L"1710000-1785000kHz"}, {5, L"824000-849000kHz"},
      {7, L"2500000-2570000kHz"}, {8, L"880000-915000kHz"},   {20, L"832000-862000kHz"},  {25, L"1850000-1915000kHz"},
      {28, L"703000-748000kHz"},  {30, L"2305000-2315000kHz"}, {38, L"2570000-2620000kHz"}, {40, L"2300000-2400000kHz"},
      {41, L"2496000-2690000kHz"}, {48, L"3550000-3700000kHz"}, {66, L"1710000-1780000kHz"}, {71, L"663000-698000kHz"}};
  add(L"LTE", shared);
  add(L"NR-RAN", shared);
  add(L"LTE", {{4, L"1710000-1755000kHz"},
               {12, L"699000-716000kHz"},
               {13, L"777000-787000kHz"},
               {14, L"788000-798000kHz"},
               {17, L"704000-716000kHz"},
               {18, L"815000-830000kHz"},
               {19, L"830000-845000kHz"},
               {26, L"814000-849000kHz"},
               {34, L"2010000-2025000kHz"},
               {39, L"1880000-1920000kHz"},
               {42, L"3400000-3600000kHz"},
               {43, L"3600000-3800000kHz"}});
  add(L"NR-RAN", {{77, L"3300000-4200000kHz"}, {78, L"3300000-3800000kHz"}, {79, L"4400000-5000000kHz"}});
  return out;
}

}  // namespace

const std::map<CStringW, CStringW> g_UmtsDefaultChannelKey =
    ChannelKeys(L"Band", {{1, 9750}, {2, 9400}, {4, 1400}, {5, 4182}, {8, 2788}});
const std::map<CStringW, CStringW> g_LteDefaultChannelKey =
    ChannelKeys(L"Band", {{1, 19500}, {2, 18800}, {3, 17475}, {4, 17300}, {5, 8365},  {7, 25350}, {8, 8975},
                          {12, 7100}, {13, 7800}, {14, 7900}, {17, 7100}, {18, 8200}, {19, 8400}, {20, 8470},
                          {25, 18825}, {26, 8300}, {28, 7255}, {30, 23100}, {34, 20200}, {38, 25950}, {39, 19000},
                          {40, 23500}, {41, 25930}, {42, 35000}, {43, 37000}, {48, 36250}, {66, 17450}, {71, 6805}});
const std::map<CStringW, CStringW> g_NrDefaultChannelKey =
    ChannelKeys(L"N", {{1, 19500}, {2, 18800}, {3, 17475}, {5, 8365},   {7, 25350},  {8, 8975},  {20, 8470},
                       {25, 18825}, {28, 7255}, {30, 23100}, {38, 25950}, {40, 23500}, {41, 25930}, {48, 36250},
                       {66, 17450}, {71, 6805}, {77, 37500}, {78, 35500}, {79, 47000}});
const std::map<CStringW, CStringW> g_LteBandwidthList =
    ByBand({{{1, 7, 20, 38, 39, 40, 41, 42, 43, 48, 71}, L"5MHz,10MHz,15MHz,20MHz"},
            {{2, 3, 4, 25, 26, 66}, L"1.4MHz,3MHz,5MHz,10MHz,15MHz,20MHz"},
            {{5, 8, 12}, L"1.4MHz,3MHz,5MHz,10MHz"},
            {{13, 14, 17, 30}, L"5MHz,10MHz"},
            {{18, 19, 34}, L"5MHz,10MHz,15MHz"},
            {{28}, L"3MHz,5MHz,10MHz,15MHz,20MHz"}});
const std::map<CStringW, CStringW> g_NrBandwidthList = NrBandwidths();
const std::map<CStringW, int> g_NrMaxRb = NrMaxRb();
const std::map<CStringW, CStringW> g_BandChannelRange = ChannelRanges();

CStringArray SplitBandwidthList(const CStringW& list) {
  CStringArray items;
  int start = 0;
  // The test is <= so that the last piece is handled too. For "5MHz,10MHz" the first pass takes
  // "5MHz" and moves start to 5; the second finds no comma, takes "10MHz" up to the length 10 and
  // sets start to 11, which ends the loop. An empty list gives one empty item.
  while (start <= list.GetLength()) {
    int comma = list.Find(L',', start);
    if (comma < 0) comma = list.GetLength();
    items.Add(list.Mid(start, comma - start));
    start = comma + 1;
  }
  return items;
}

bool InsideChannelRange(const CStringW& range, long long value) {
  const int dash = range.Find(L'-');
  if (dash < 0) return false;
  const long long low = TextToInt(range.Left(dash));
  // In the kHz ranges this part still ends in "kHz", so the result depends on TextToInt reading
  // the digits in front of it.
  const long long high = TextToInt(range.Mid(dash + 1));
  // Both limits are exclusive: for "9612-9888" the values 9613 to 9887 pass, while 9612 and 9888
  // do not.
  return value > low && value < high;
}
