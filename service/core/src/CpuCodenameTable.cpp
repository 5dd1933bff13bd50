// The processor model numbers of the table's vendor and the microarchitecture
// each belongs to. Each pair is assigned in turn; "8265U" is listed twice.
#include "service/CpuCodenameTable.h"

#include <iterator>
#include <mutex>

namespace {

// A lookup returns these texts as they stand, so changing one changes the result for the whole
// group of models listed under it.
constexpr const char* kKabyLake = "Kaby Lake";
constexpr const char* kKabyLakeR = "Kaby Lake R";
constexpr const char* kCoffeeLake = "Coffee Lake";
constexpr const char* kAmberLake = "Amber Lake";
constexpr const char* kWhiskeyLake = "Whiskey Lake";
constexpr const char* kCometLake = "Comet Lake";
constexpr const char* kIceLake = "Ice Lake";
constexpr const char* kTigerLake = "Tiger Lake";
constexpr const char* kAlderLake = "Alder Lake";

struct Assignment {
  const char* key;
  const char* codename;
};

// A key is searched for anywhere in the brand text, so where one key is part of another, both need
// the same codename: a brand with i7-7700K contains "7700" as well as "7700K". The prefixes in
// "i3-8100" and "i5-8500" keep these Coffee Lake keys from also hitting the Amber Lake models
// "8100Y" and "8500Y", which the bare numbers would do.
constexpr Assignment kAssignments[] = {
    // Kaby Lake
    {"7100U", kKabyLake}, {"7200U", kKabyLake}, {"7300U", kKabyLake}, {"7500U", kKabyLake}, {"7600U", kKabyLake},
    {"7660U", kKabyLake}, {"7567U", kKabyLake}, {"7360U", kKabyLake}, {"7260U", kKabyLake}, {"7287U", kKabyLake},
    {"7167U", kKabyLake}, {"7267U", kKabyLake}, {"7130U", kKabyLake}, {"7Y30", kKabyLake}, {"7Y54", kKabyLake},
    {"7Y57", kKabyLake}, {"7Y75", kKabyLake}, {"7300HQ", kKabyLake}, {"7700HQ", kKabyLake}, {"7820HQ", kKabyLake},
    {"7920HQ", kKabyLake}, {"7440HQ", kKabyLake}, {"7820HK", kKabyLake}, {"7100H", kKabyLake}, {"7100", kKabyLake},
    {"7300", kKabyLake}, {"7350K", kKabyLake}, {"7400", kKabyLake}, {"7500", kKabyLake}, {"7600", kKabyLake},
    {"7600K", kKabyLake}, {"7700", kKabyLake}, {"7700K", kKabyLake}, {"7640X", kKabyLake}, {"7740X", kKabyLake},
    {"3865U", kKabyLake}, {"3965U", kKabyLake}, {"4415U", kKabyLake}, {"4410Y", kKabyLake}, {"G4560", kKabyLake},
    {"E3-1505M v6", kKabyLake}, {"E3-1535M v6", kKabyLake}, {"E3-1505L v6", kKabyLake}, {"E3-1225 v6", kKabyLake},
    {"E3-1230 v6", kKabyLake}, {"E3-1245 v6", kKabyLake}, {"E3-1275 v6", kKabyLake},
    // Kaby Lake R
    {"8130U", kKabyLakeR}, {"8250U", kKabyLakeR}, {"8350U", kKabyLakeR}, {"8550U", kKabyLakeR}, {"8650U", kKabyLakeR},
    // Coffee Lake
    {"i3-8100", kCoffeeLake}, {"8300", kCoffeeLake}, {"8350K", kCoffeeLake}, {"8400", kCoffeeLake},
    {"i5-8500", kCoffeeLake}, {"8600", kCoffeeLake}, {"8600K", kCoffeeLake}, {"8700", kCoffeeLake},
    {"8700K", kCoffeeLake}, {"8086K", kCoffeeLake}, {"8300H", kCoffeeLake}, {"8400H", kCoffeeLake},
    {"8750H", kCoffeeLake}, {"8850H", kCoffeeLake}, {"8950HK", kCoffeeLake}, {"9100", kCoffeeLake},
    {"9400", kCoffeeLake}, {"9400F", kCoffeeLake}, {"9500", kCoffeeLake}, {"9600K", kCoffeeLake},
    {"9700K", kCoffeeLake}, {"9900K", kCoffeeLake}, {"9300H", kCoffeeLake}, {"9750H", kCoffeeLake},
    {"9850H", kCoffeeLake}, {"9880H", kCoffeeLake}, {"9980HK", kCoffeeLake}, {"E-2176M", kCoffeeLake},
    {"E-2186M", kCoffeeLake}, {"E-2276M", kCoffeeLake}, {"E-2286M", kCoffeeLake},
    // Amber Lake
    {"8100Y", kAmberLake}, {"8200Y", kAmberLake}, {"8210Y", kAmberLake}, {"8310Y", kAmberLake}, {"8500Y", kAmberLake},
    {"10110Y", kAmberLake}, {"10210Y", kAmberLake}, {"10310Y", kAmberLake}, {"10510Y", kAmberLake},
    // Whiskey Lake
    {"8145U", kWhiskeyLake}, {"8265U", kWhiskeyLake}, {"8365U", kWhiskeyLake}, {"8565U", kWhiskeyLake},
    {"8665U", kWhiskeyLake}, {"5405U", kWhiskeyLake}, {"4205U", kWhiskeyLake}, {"8265U", kWhiskeyLake},
    // Comet Lake
    {"10110U", kCometLake}, {"10210U", kCometLake}, {"10310U", kCometLake}, {"10510U", kCometLake},
    {"10610U", kCometLake}, {"10710U", kCometLake}, {"10810U", kCometLake}, {"10100", kCometLake},
    {"10400", kCometLake}, {"10500", kCometLake}, {"10600", kCometLake}, {"10600K", kCometLake},
    {"10700", kCometLake}, {"10700K", kCometLake}, {"10900", kCometLake}, {"10900K", kCometLake},
    {"10300H", kCometLake}, {"10400H", kCometLake}, {"10500H", kCometLake}, {"10750H", kCometLake},
    {"10850H", kCometLake}, {"10870H", kCometLake}, {"10875H", kCometLake}, {"10885H", kCometLake},
    {"10980HK", kCometLake}, {"6405U", kCometLake}, {"5205U", kCometLake}, {"W-10855M", kCometLake},
    {"W-10885M", kCometLake},
    // Ice Lake
    {"1000G1", kIceLake}, {"1000NG4", kIceLake}, {"1005G1", kIceLake}, {"1030G4", kIceLake}, {"1030G7", kIceLake},
    {"1035G1", kIceLake}, {"1035G4", kIceLake}, {"1035G7", kIceLake}, {"1060G7", kIceLake}, {"1065G7", kIceLake},
    {"1068NG7", kIceLake}, {"1038NG7", kIceLake},
    // Tiger Lake
    {"1115G4", kTigerLake}, {"1125G4", kTigerLake}, {"1135G7", kTigerLake}, {"1145G7", kTigerLake},
    {"1165G7", kTigerLake}, {"1185G7", kTigerLake}, {"11300H", kTigerLake}, {"11400H", kTigerLake},
    {"11800H", kTigerLake}, {"11320H", kTigerLake}, {"11370H", kTigerLake}, {"11375H", kTigerLake},
    {"11390H", kTigerLake}, {"7505", kTigerLake}, {"6305", kTigerLake}, {"W-11855M", kTigerLake},
    {"W-11955M", kTigerLake},
    // Alder Lake
    {"1215U", kAlderLake}, {"1235U", kAlderLake}, {"1245U", kAlderLake}, {"1255U", kAlderLake}, {"1265U", kAlderLake},
    {"1240P", kAlderLake}, {"1260P", kAlderLake}, {"1280P", kAlderLake}, {"1220P", kAlderLake},
    {"12450H", kAlderLake}, {"12500H", kAlderLake}, {"12600H", kAlderLake}, {"12650H", kAlderLake},
    {"12700H", kAlderLake}, {"12800H", kAlderLake}, {"12900H", kAlderLake}, {"12900HK", kAlderLake},
    {"12100", kAlderLake}, {"12400", kAlderLake}, {"12500", kAlderLake}, {"12600", kAlderLake},
    {"12600K", kAlderLake}, {"12700", kAlderLake}, {"12700K", kAlderLake}, {"12900", kAlderLake},
    {"12900K", kAlderLake}, {"12100F", kAlderLake}, {"12400F", kAlderLake}, {"1230U", kAlderLake},
    {"1250U", kAlderLake}, {"8505", kAlderLake}, {"7305", kAlderLake},
};

// Guards g_cpuCodenameTable while it is built and while the one-argument lookup walks it. The
// mutex is not recursive, and that lookup calls the two-argument one with it held, so the latter
// must not take it.
std::mutex g_tableLock;

}  // namespace

// Starts empty: until BuildCpuCodenameTable has run, the one-argument lookup gives
// kUnknownCodename for every brand.
CpuCodenameMap g_cpuCodenameTable;

// Counts the listed pairs, not the distinct keys: a key that is listed twice counts twice here but
// takes one place in the table.
const std::size_t kCpuCodenameAssignments = std::size(kAssignments);

// Can be called again: the same keys get the same values. It does not clear the table first, so
// keys that came from elsewhere stay.
void BuildCpuCodenameTable() {
  std::lock_guard<std::mutex> lock(g_tableLock);
  // The subscript creates a missing key and overwrites an existing one, so the last pair for a key
  // decides its codename.
  for (const auto& a : kAssignments) g_cpuCodenameTable[a.key] = a.codename;
}

// Searches the shared table and holds the lock for the whole walk, so a build on another thread
// cannot change the table under it.
std::string LookupCpuCodename(const std::string& brand) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  return LookupCpuCodename(brand, g_cpuCodenameTable);
}

// Takes no lock, so the caller must see to it that `table` does not change during the call. The
// match is case-sensitive and needs no word boundary: a brand containing i7-1165G7 hits the key
// "1165G7" and gives "Tiger Lake".
std::string LookupCpuCodename(const std::string& brand, const CpuCodenameMap& table) {
  // The walk follows the table's own order, not that of kAssignments, and the first hit ends it. A
  // longer key is not preferred to a shorter one. An empty key would hit every brand.
  for (const auto& [key, codename] : table)
    if (key.size() <= brand.size() && brand.find(key) != std::string::npos) return codename;
  // Reached when no key occurs in the brand, as with an empty brand, which is shorter than any
  // listed key.
  return kUnknownCodename;
}
