/*
 * Holds the fixed tables behind the META RF page: error texts, and for each band its number,
 * routes, bandwidths and frequency range. Small builders expand compact rows into maps keyed by
 * the text shown in a combo, so a lookup works only if prefix, number and suffix match that text.
 * Each map is a function-local static, built on the first call and then returned by const
 * reference, which makes it usable from several threads without a lock. The functions at the end
 * do the lookups and settle what a missing key gives.
 */
#include "module_info/meta_rf/MetaRfTables.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

namespace {

// The codes have gaps, such as the one from 7 to 50, so a row is found by its code and not by its
// position. Codes must stay unique, as the first match wins.
const MetaErrorRow kErrors[] = {
    {0, 0, "Operation is successful.", ""},
    {1, 2, "General error.", "Please contact the tool owner to handle it."},
    {2, 0, "Operation does not execute yet.", ""},
    {3, 2, "Meta command execute failed.", "Please check the SW load stability or connection status."},
    {4, 0, "Terminated by user.", ""},
    {5, 2, "Please correct the input data for parameter.", ""},
    {6, 2, "Meta command execute failed.", "Please check the SW load stability or connection status."},
    {7, 1, "Incorrect data due to the duplicated definitions", "Please check the input INI file"},
    {50, 2, "File can not be operated", "Please check your file path"},
    {51, 1, "Data does not exist in this file.", "Please select the file that includes the data you want to operate."},
    {52, 1, "Data is not complete in this file.", "Please select the file that includes the data you want to operate."},
    {53, 2, "File operations has the problem.", "Please check the file that you select."},
    {100, 2, "Failed to get data from NVRAM DB.",
     "Getting the buffer size by its LID data has problem.\nPlease check your DB version."},
    {101, 2, "Failed to decompose data by NVRAM DB.", "Please check your DB version."},
    {102, 2, "Failed to compose data by NVRAM DB.", "Please check your DB version."},
    {103, 1, "Only partial data is updated.", "Please check the DB version or the file that you select."},
    {200, 1, "Rf chip ID is mismatch.",
     "The Rf chip ID in the file does not match that in the target.\nPlease recheck the file or SW load."},
    {201, 2, "Ubin init failed.", "Please recheck SW load stability or connection status."},
    {202, 2, "Ubin deinit failed.", "Please recheck SW load stability or connection status."},
    {203, 2, "L1 Status code != SUCCESS ", "Please recheck SW load stability and parameter setting of the command."},
    {204, 2, "Afc evaluation encounter problem.", "Please the input value of Frequence error and AFC DAC"},
    {205, 2, "RF capability has the problem.", "Please the L1 capability or SW load stability."},
    {206, 2, "Run calibration library flow failed.", ""},
    {207, 1, "RF calibration sequence arrangement failed", ""},
};

// Widens character by character, which is right only for plain ASCII, as used in the texts built
// here.
CStringW Wide(const std::string& text) { return CStringW(std::wstring(text.begin(), text.end()).c_str()); }

// prefix + number -> number, for each band.
MetaNumberMap Numbers(const char* prefix, std::initializer_list<int> bands) {
  MetaNumberMap map;
  // With the prefix "BAND ", band 7 gives the key "BAND 7" and the value 7. emplace keeps the
  // first entry, so a band listed twice has no further effect.
  for (int b : bands) map.emplace(Wide(prefix + std::to_string(b)), b);
  return map;
}

// prefix + number -> value, for each band of a group.
using Group = std::pair<const wchar_t*, std::initializer_list<int>>;
// Bands with the same value share one group. If a band stood in two groups, the first would win,
// because emplace does not replace an entry.
MetaTextMap Grouped(const char* prefix, std::initializer_list<Group> groups) {
  MetaTextMap map;
  for (const Group& g : groups)
    for (int b : g.second) map.emplace(Wide(prefix + std::to_string(b)), g.first);
  return map;
}

struct Row {
  int band;
  const wchar_t* value;
};
// The suffix separates several lists for one band: prefix "Band ", band 5 and suffix "_Type1" give
// the key "Band 5_Type1". Without a suffix the key ends at the number.
MetaTextMap Rows(const char* prefix, std::initializer_list<Row> rows, const char* suffix = "") {
  MetaTextMap map;
  for (const Row& r : rows) map.emplace(Wide(prefix + std::to_string(r.band) + suffix), r.value);
  return map;
}

struct Range {
  int band, low, high;
};
// Band 1 with 2110000 and 2170000 becomes "2110000-2170000kHz" under "BAND 1". InRange in the
// request code splits this text at the dash, so the form must stay as it is.
MetaTextMap Ranges(std::initializer_list<Range> ranges) {
  MetaTextMap map;
  for (const Range& r : ranges)
    map.emplace(Wide("BAND " + std::to_string(r.band)),
                Wide(std::to_string(r.low) + "-" + std::to_string(r.high) + "kHz"));
  return map;
}

// Shared by TxBandRouteMap and LteAptBandRouteMap, which differ only in the prefix of their keys.
// A change to a row here reaches both push TX and LTE APT.
constexpr std::initializer_list<Row> kTxRoutes = {
    {1, L"0,28,52,56,57,70,89,98,101,103,105"}, {2, L"2,36,69"},  {3, L"3,32,58,64,65,74,93,94,100,102"},
    {4, L"4,46,55,62,77,97,99"}, {5, L"5,48,86"}, {7, L"7,45,51,87,90,91,92"}, {8, L"8,54,88"},
    {12, L"13,39,66"}, {13, L"15,40,72"}, {14, L"18,44,73"}, {17, L"20"}, {18, L"21,53,79"}, {19, L"22,42,82"},
    {20, L"24,34,59"}, {25, L"25,49,84"}, {26, L"26,33,76"}, {28, L"27,29,63"}, {30, L"1,47,80"}, {34, L"6"},
    {38, L"10,30,60,95"}, {39, L"11,38,78"}, {40, L"12,35,85"}, {41, L"14,31,37,50,61,68,75,96"},
    {42, L"16,43,71"}, {43, L"19"}, {48, L"23,41,83"}, {66, L"9,67,81,104"}, {71, L"17"}};

}  // namespace

const MetaErrorRow* MetaErrorTable() { return kErrors; }
int MetaErrorTableSize() { return static_cast<int>(std::size(kErrors)); }

// Returns null for a code that is not in the table. A row that is found lives in static storage,
// so the pointer stays valid.
const MetaErrorRow* FindMetaError(int code) {
  for (const MetaErrorRow& row : kErrors)
    if (row.code == code) return &row;
  return nullptr;
}

// Gives an empty text and never null for an unknown code, so callers can put the result straight
// into a box or a string.
const char* MetaErrorMessage(int code) {
  const MetaErrorRow* row = FindMetaError(code);
  return row ? row->message : "";
}

// The keys are bare band numbers such as "7", as the prefix is empty. The 14 bands listed with
// Type2 are the same ones that have a "_Type2" row in RxCompRouteMap; a band added to one needs
// its row in the other.
const MetaTextMap& RxBandRouteTypeMap() {
  static const MetaTextMap map =
      Grouped("", {{L"Type1,Type2", {1, 2, 3, 4, 7, 25, 38, 40, 41, 42, 46, 48, 66, 71}},
                   {L"Type1", {5, 8, 12, 13, 14, 17, 18, 19, 20, 26, 28, 29, 30, 32, 34, 39, 43}}});
  return map;
}

// Keyed by band and route type together, for example "Band 25_Type2", whose value is "520,572".
const MetaTextMap& RxCompRouteMap() {
  static const MetaTextMap map = [] {
    MetaTextMap m = Rows("Band ", {
        {1, L"1,44,55,56,63,110,113,119,120,130,133,141,142,166,167,173,180,219,234,235,236,243,259"},
        {2, L"3,34,38,49,51,93,97,100,103,127,134,144,159,163,172,202,205,208,209,214,222,223,227,228,237,238,253"},
        {3, L"4,60,65,66,69,91,98,106,107,116,117,126,135,137,145,176,182,184,199,210,216,220,240"},
        {4, L"6,36,39,62,94,101,104,146,161,164,178,179,201,203,213,258,260,274,275"},
        {5, L"7"},
        {7, L"9,45,50,52,53,78,96,102,105,111,114,128,148,168,171,175,190,206,207,215,218,230,231,255,256,263,264,"
            L"266,268,270,271"},
        {8, L"10"}, {12, L"15,67"}, {13, L"17,109"}, {14, L"20,71"}, {17, L"22"}, {18, L"24"}, {19, L"25"},
        {25, L"28,42,43,157,169,246"}, {26, L"29"}, {28, L"30,54"}, {29, L"0,32"},
        {30, L"2,35,37,90,95,129,140,143,160,162,197,198,200,204,232,233,241,242"},
        {32, L"5,58,59,131,132"}, {34, L"8,72,75,77,123,147,187"},
        {38, L"12,57,150,174,245,257,265,267,269,272"},
        {39, L"13,73,74,81,83,84,85,86,121,122,124,151,186,191,193,194,225"},
        {40, L"14,64,79,80,88,89,112,115,136,138,152,181,189,217,239,247,251,273"},
        {41, L"16,31,41,46,47,68,70,76,87,125,153,158,165,183,185,188,192,195,226,248,249"},
        {42, L"18,92,154,250,252,254"}, {43, L"21,155"}, {46, L"23"}, {48, L"26,40,156,244,261"},
        {66, L"11,48,61,82,99,118,139,149,170,177,196,211,212,221,224,229,262,276,277"}, {71, L"19,108"}},
        "_Type1");
    MetaTextMap type2 = Rows("Band ", {
        {1, L"512,528,537,554,556,557,564,584,599,600"}, {2, L"512,528,537,554,556,557,564,584,599,600"},
        {3, L"514,531,540,541,555,562,566,587,588,609"}, {4, L"515,536,538,558,567,583,585,601,602"},
        {7, L"517,533,542,544,547,549,569,580,589,591,592,595"}, {25, L"520,572"},
        {38, L"519,534,545,548,550,571,581,593,596"}, {40, L"521,525,526,551,552,553,573,578,597,598"},
        {41, L"522,523,574,575"}, {42, L"524,527,576,577"}, {46, L"532"}, {48, L"516,539,568,586"},
        {66, L"518,543,546,560,570,590,594,605,606"}, {71, L"529"}},
        "_Type2");
    // merge moves over the entries whose keys are not yet in m. The two suffixes keep the keys
    // apart, so every Type2 row arrives.
    m.merge(type2);
    return m;
  }();
  return map;
}

// BuildContinuousRxRequest searches the chosen text for "Path0", "Path1" and "Simultaneously".
// Changing these words here without changing them there would alter the request with no error
// shown.
const MetaTextMap& RouteTypeCalTypeMap() {
  static const MetaTextMap map = {{L"Type1", L"Partial-On Path0"},
                                  {L"Type2", L"Partial-On Path0,Partial-On Path1,Simultaneously"}};
  return map;
}

// Also used for push TX, despite its name: BuildPushTxRequest takes its band number from here. It
// lists the same bands as RxBandDlRangeMap.
const MetaNumberMap& RxBandNumberMap() {
  static const MetaNumberMap map = Numbers("BAND ", {1,  2,  3,  4,  5,  7,  8,  12, 13, 14, 17, 18, 19, 20, 25, 26,
                                                     28, 29, 30, 32, 34, 38, 39, 40, 41, 42, 43, 46, 48, 66, 71});
  return map;
}

// Limits in kHz. A band without a row would give an empty range, which InRange accepts for any
// frequency, so a band added to RxBandNumberMap needs a row here to be checked at all.
const MetaTextMap& RxBandDlRangeMap() {
  static const MetaTextMap map = Ranges({
      {1, 2110000, 2170000},  {2, 1930000, 1990000},  {3, 1805000, 1880000},  {4, 2110000, 2155000},
      {5, 869000, 894000},    {7, 2620000, 2690000},  {8, 925000, 960000},    {12, 729000, 746000},
      {13, 746000, 756000},   {14, 758000, 768000},   {17, 734000, 746000},   {18, 860000, 875000},
      {19, 875000, 890000},   {20, 791000, 821000},   {25, 1930000, 1995000}, {26, 859000, 894000},
      {28, 758000, 803000},   {29, 717000, 728000},   {30, 2350000, 2360000}, {32, 1452000, 1496000},
      {34, 2010000, 2025000}, {38, 2570000, 2620000}, {39, 1880000, 1920000}, {40, 2300000, 2400000},
      {41, 2496000, 2690000}, {42, 3400000, 3600000}, {43, 3600000, 3800000}, {46, 5150000, 5925000},
      {48, 3550000, 3700000}, {66, 2110000, 2200000}, {71, 617000, 652000}});
  return map;
}

const MetaTextMap& TxBandRouteMap() {
  static const MetaTextMap map = Rows("BAND ", kTxRoutes);
  return map;
}

// Limits in kHz for push TX. Bands 29, 32 and 46 have a receive range but no row here, and
// likewise no entry in kTxRoutes.
const MetaTextMap& TxBandUlRangeMap() {
  static const MetaTextMap map = Ranges({
      {1, 1920000, 1980000},  {2, 1850000, 1910000},  {3, 1710000, 1785000},  {4, 1710000, 1755000},
      {5, 824000, 849000},    {7, 2500000, 2570000},  {8, 880000, 915000},    {12, 699000, 716000},
      {13, 777000, 787000},   {14, 788000, 798000},   {17, 704000, 716000},   {18, 815000, 830000},
      {19, 830000, 845000},   {20, 832000, 862000},   {25, 1850000, 1915000}, {26, 814000, 849000},
      {28, 703000, 748000},   {30, 2305000, 2315000}, {34, 2010000, 2025000}, {38, 2570000, 2620000},
      {39, 1880000, 1920000}, {40, 2300000, 2400000}, {41, 2496000, 2690000}, {42, 3400000, 3600000},
      {43, 3600000, 3800000}, {48, 3550000, 3700000}, {66, 1710000, 1780000}, {71, 663000, 698000}});
  return map;
}

// The labels in these lists must be spelled exactly like the keys of RbBandwidthIndexMap, through
// which the request code turns the choice into an index.
const MetaTextMap& TxBandRbListMap() {
  static const MetaTextMap map = Grouped(
      "BAND ", {{L"6 RB,15 RB,25 RB,50 RB,75 RB,100 RB", {2, 3, 4, 25, 26, 66}},
                {L"6 RB,15 RB,25 RB,50 RB", {5, 8, 12}},
                {L"15 RB,25 RB,50 RB,75 RB,100 RB", {28}},
                {L"25 RB,50 RB,75 RB,100 RB", {1, 7, 20, 38, 39, 40, 41, 42, 43, 48, 71}},
                {L"25 RB,50 RB,75 RB", {18, 19, 34}},
                {L"25 RB,50 RB", {13, 14, 17, 30}},
                {L"50 RB,75 RB", {46}}});
  return map;
}

// "6 RB" has index 0, which is also what MetaValueOr returns for an unknown label, so a misspelled
// label would be sent as 6 RB.
const MetaNumberMap& RbBandwidthIndexMap() {
  static const MetaNumberMap map = {{L"6 RB", 0},  {L"15 RB", 1}, {L"25 RB", 2},
                                    {L"50 RB", 3}, {L"75 RB", 4}, {L"100 RB", 5}};
  return map;
}

const MetaTextMap& LteAptBandRouteMap() {
  static const MetaTextMap map = Rows("Band ", kTxRoutes);
  return map;
}

// The page takes the index from the last character of the label, so each label must end in a
// single digit. The two groups together cover the bands of kTxRoutes; a band missing here would
// get its routes but no automatic read.
const MetaTextMap& LteAptBandBwMap() {
  static const MetaTextMap map =
      Grouped("Band ", {{L"BW0,BW1", {1, 3, 5, 7, 38, 39, 40, 41, 42, 48, 66}},
                        {L"BW0", {2, 4, 8, 12, 13, 14, 17, 18, 19, 20, 25, 26, 28, 30, 34, 43, 71}}});
  return map;
}

// Serves as the list of valid LTE APT bands as well as the source of the number: reads and writes
// are refused for a band text that is not a key here. Its bands are those of kTxRoutes, and the
// two should be extended together.
const MetaNumberMap& g_APTProfile_LTE_BAND_INDEX_MAP_TO_BAND() {
  static const MetaNumberMap map = Numbers("Band ", {1,  2,  3,  4,  5,  7,  8,  12, 13, 14, 17, 18, 19, 20,
                                                     25, 26, 28, 30, 34, 38, 39, 40, 41, 42, 43, 48, 66, 71});
  return map;
}

// The NR keys start with "N ", so band 78 is found under "N 78". The three NR tables list the same
// 19 bands, and a new band needs an entry in each to be selected, read and written.
const MetaTextMap& NrAptBandRouteMap() {
  static const MetaTextMap map = Rows(
      "N ", {{1, L"0,22,43,48"}, {2, L"2,30"}, {3, L"3,24,44,49"}, {5, L"4,29,45"}, {7, L"5"}, {8, L"6,32,47"},
             {20, L"14,42"}, {25, L"17"}, {28, L"18,19,39"}, {30, L"1"}, {38, L"8,21,33,50"}, {40, L"9"},
             {41, L"10,27,28,34,37,51"}, {48, L"12,41"}, {66, L"7,36,46"}, {71, L"11,38"},
             {77, L"13,23,26,40,52"}, {78, L"15,20,31,35,53"}, {79, L"16,25,54"}});
  return map;
}

// Here the indexes reach 2, for bands 40, 41, 48, 77 and 78.
const MetaTextMap& NrAptBandBwMap() {
  static const MetaTextMap map = Grouped("N ", {{L"BW0,BW1,BW2", {40, 41, 48, 77, 78}},
                                                {L"BW0,BW1", {1, 3, 7, 25, 28, 38, 66, 79}},
                                                {L"BW0", {2, 5, 8, 20, 30, 71}}});
  return map;
}

const MetaNumberMap& g_APTProfile_NR_BAND_INDEX_MAP_TO_BAND() {
  static const MetaNumberMap map =
      Numbers("N ", {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79});
  return map;
}

// On a miss value keeps what it held, so the caller must test the result. This form tells a
// missing key from an entry with an empty text, which MetaValueOr cannot.
bool FindMetaValue(const MetaTextMap& map, const CStringW& key, CStringW& value) {
  const auto it = map.find(key);
  if (it == map.end()) return false;
  value = it->second;
  return true;
}

// A missing key gives an empty text, which the frequency check takes to mean that there is no
// limit.
CStringW MetaValueOr(const MetaTextMap& map, const CStringW& key) {
  const auto it = map.find(key);
  return it == map.end() ? CStringW() : it->second;
}

// A missing key gives 0. That is clear for bands, as none is numbered 0, but not for RB indexes,
// where 0 is a real value.
int MetaValueOr(const MetaNumberMap& map, const CStringW& key) {
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}
