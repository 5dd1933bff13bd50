/*
 * Supplies the constant lookup tables that turn the names shown on the over-the-air RF page into
 * the codes of the AT commands, and codes from replies back into names. The reverse tables are
 * derived with Inverse, so a name and its code cannot drift apart. Objects in one source file are
 * initialised in order of definition, so a derived table must stay below its source. Codes belong
 * to one command family and must not be mixed: LTE is 3 in the RX path tables but "4" in the TX
 * power tables.
 */
#include "module_info/ota/OtaCodeTables.h"

#include <initializer_list>

namespace {

// When two keys share a value, emplace keeps the first in key order and drops the other. The
// tables inverted here have distinct values, so a name survives the round trip.
template <class K, class V>
std::map<V, K> Inverse(const std::map<K, V>& map) {
  std::map<V, K> out;
  for (const auto& [k, v] : map) out.emplace(v, k);
  return out;
}

// "BAND n" (or "N n") -> "n" for each band number.
std::map<std::string, std::string> BandNumbers(const char* prefix, std::initializer_list<int> bands) {
  std::map<std::string, std::string> out;
  for (int b : bands) out.emplace(std::string(prefix) + std::to_string(b), std::to_string(b));
  return out;
}

// The map is taken by value, so erasing works on a copy and the const source table stays complete.
std::map<std::string, std::string> Without(std::map<std::string, std::string> map, std::initializer_list<const char*> keys) {
  for (const char* k : keys) map.erase(k);
  return map;
}

// Numbers the bands in the order in which the default-power reads are sent: slots 0 to 4 are UMTS,
// 5 to 35 LTE and 36 to 54 NR. The order and the group sizes must match kDefaultGroups in the
// table read, or replies are filed under the wrong band.
std::map<int, std::string> SlotBands() {
  std::map<int, std::string> out;
  int slot = 0;
  for (int b : {1, 2, 4, 5, 8}) out.emplace(slot++, "BAND " + std::to_string(b));
  for (int b : {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20, 25, 26, 28, 29, 30, 32, 34, 38, 39, 40, 41, 42, 43, 46,
                48, 66, 71}) {
    // Bands 29, 32 and 46 get no entry but still use up slots 22, 24 and 32, because the module is
    // asked for them too. Without the increment below, the later bands would shift.
    if (b != 29 && b != 32 && b != 46) out.emplace(slot, "BAND " + std::to_string(b));
    ++slot;
  }
  for (int b : {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79})
    out.emplace(slot++, "N " + std::to_string(b));
  return out;
}

}  // namespace

const std::map<CStringW, int> g_RxPathRatCode = {{L"UMTS", 1}, {L"LTE", 3}, {L"NR-RAN", 15}};
const std::map<int, CStringW> g_RxPathRatName = Inverse(g_RxPathRatCode);
// Each single path is one bit, and ALL ANT is their sum: 1 + 2 + 4 + 8 = 15.
const std::map<CStringW, int> g_RxPathAntMask = {
    {L"Main Only", 1}, {L"Aux Only", 2}, {L"MIMO Main Only", 4}, {L"MIMO Aux Only", 8}, {L"ALL ANT", 15}};
const std::map<int, CStringW> g_RxPathAntName = Inverse(g_RxPathAntMask);

const char* const g_TxPwrRatCodeUmts = "1";
const char* const g_TxPwrRatCodeLte = "4";
const char* const g_TxPwrRatCodeNr = "7";
const std::map<std::string, std::string> g_TxPwrRatCode = {{"UMTS", "1"}, {"LTE", "4"}, {"NR-RAN", "7"}};
const std::map<std::string, std::string> g_TxPwrRatName = Inverse(g_TxPwrRatCode);
const std::map<std::string, CStringW> g_ForceTxRatName = {{"1", L"UMTS"}, {"4", L"LTE"}, {"7", L"NR-RAN"}};

const std::map<std::string, std::string> g_TxPwrUmtsBandNumber = BandNumbers("BAND ", {1, 2, 4, 5, 8});
const std::map<std::string, std::string> g_TxPwrUmtsBandName = Inverse(g_TxPwrUmtsBandNumber);
const std::map<std::string, std::string> g_TxPwrLteBandNumber =
    BandNumbers("BAND ", {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20, 25, 26, 28, 29, 30, 32, 34, 38, 39, 40, 41, 42,
                          43, 46, 48, 66, 71});
const std::map<std::string, std::string> g_TxPwrLteBandName =
    Inverse(Without(g_TxPwrLteBandNumber, {"BAND 29", "BAND 32", "BAND 46"}));
const std::map<std::string, std::string> g_TxPwrNrBandNumber =
    BandNumbers("N ", {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79});
const std::map<std::string, std::string> g_TxPwrNrBandName = Inverse(g_TxPwrNrBandNumber);

const std::map<int, std::string> g_MaxPwrBandBySlot = SlotBands();

// "NA" shares its code with the fallback of a failed lookup, so one comparison in RunRfTestMode
// refuses both.
const std::map<std::string, int> g_NrModulationCode = {
    {"NA", kNotApplicable}, {"DFT-BPSK", 0},  {"CP-QPSK", 1},    {"DFT-QPSK", 2},  {"CP-16QAM", 3},
    {"DFT-16QAM", 4},       {"CP-64QAM", 5},  {"DFT-64QAM", 6},  {"CP-256QAM", 7}, {"DFT-256QAM", 8}};
const std::map<std::string, int> g_LteModulationCode = {{"QPSK", 0}, {"16QAM", 1}, {"64QAM", 2}, {"256QAM", 3}};
const std::map<std::string, int> g_BandwidthKhz = {
    {"1.4MHz", 1400},   {"3MHz", 3000},   {"5MHz", 5000},   {"10MHz", 10000}, {"15MHz", 15000}, {"20MHz", 20000},
    {"25MHz", 25000},   {"30MHz", 30000}, {"35MHz", 35000}, {"40MHz", 40000}, {"45MHz", 45000}, {"50MHz", 50000},
    {"60MHz", 60000},   {"80MHz", 80000}, {"90MHz", 90000}, {"100MHz", 100000}};
const std::map<std::string, int> g_LteBandwidthCode = {
    {"1.4MHz", 0}, {"3MHz", 1},  {"5MHz", 2},  {"10MHz", 3}, {"15MHz", 4},  {"20MHz", 5},
    {"25MHz", 6},  {"30MHz", 7}, {"35MHz", 8}, {"40MHz", 9}, {"45MHz", 10}, {"50MHz", 11}};
const std::map<std::string, int> g_ScsCode = {{"15KHz", 0}, {"30KHz", 1},  {"60KHz", 2},          {"120KHz", 3},
                                              {"240KHz", 4}, {"RSSI", 5}, {"NA", kNotApplicable}};

const std::map<std::string, std::string> g_TxAntCodeText = {{"M", "0"}, {"M2", "2"}, {"M1", "3"}, {"D/G", "4"}};
// Differs from g_TxAntCodeText in two names: "M" is 2 here and "0" there, "M2" is 0 here and "2"
// there. RunRfTestMode uses this table when it starts a test on NR bands 41, 77, 78 and 79.
const std::map<std::string, int> g_TxAntCode = {{"M2", 0}, {"M", 2}, {"M1", 3}, {"D/G", 4}};
const std::map<int, std::string> g_TxAntName = Inverse(g_TxAntCode);

const std::map<int, int> g_NrAntStateBand = {{41, 12}, {77, 16}, {78, 17}, {79, 18}};
