/*
 * Converts the fields of a SAR reply into a SarTableRow and works out how far a value lies below a
 * stored default. The defaults sit in one process-wide map behind a mutex: LoadSarDefaultValueMap
 * replaces its whole content, and GetComplementaryValue searches it with keys built from the row's
 * RAT, station and band names. The defaults must therefore be loaded first, or every lookup yields
 * the NA marker. AdjustComplementaryValue is a separate step on that result.
 */
#include "module_info/sar/SarTableLines.h"

#include <mutex>

#include "module_info/WideToAnsiString.h"
#include "module_info/sar/SarBandTables.h"

namespace {

struct DefaultValueMap {
  std::mutex lock;
  std::map<std::string, std::string> values;
};

DefaultValueMap& Defaults() {
  static DefaultValueMap map;
  return map;
}

std::string Unquoted(std::string text) {
  std::erase(text, '"');
  return text;
}

int SetBits(int bitmap) {
  int n = 0;
  for (int k = 0; k < 4; ++k)
    if (bitmap & (1 << k)) ++n;
  return n;
}

// Values from fields[first] on, one per set bit of the bitmap, into the four
// antennas in bit order.
template <typename Ant>
void TakeValues(const std::vector<std::string>& fields, size_t first, int bitmap, Ant ant) {
  size_t next = first;
  for (int k = 0; k < 4; ++k)
    if (bitmap & (1 << k)) ant(k) = fields[next++];
}

}  // namespace

bool SarReplyFieldsToRow(const std::vector<std::string>& fields, SarTableRow& row) {
  // On false the row may be partly filled, so it must not be used.
  if (fields.size() < 4) return false;
  const std::string& code = fields[0];
  if (code == "0" || code == "1" || code == "2") {
    const int b = SarTextToInt(fields[2]);
    if (b >= 16) return false;
    // Three leading fields plus one per set bit: bitmap 5 needs five.
    if (fields.size() < static_cast<size_t>(SetBits(b)) + 3) return false;
    row.rat = *SarFind(RAT_Value2NameMap(), code);
    row.band1Sta = row.rat;
    row.band1Value = Unquoted(fields[1]);
    const SarTextMap& table = row.rat == "LTE"     ? LTE_ValueMap2Band()
                              : row.rat == "WCDMA" ? WCDMA_ValueMap2Band()
                                                   : NR_ValueMap2Band();
    const std::string* name = SarFind(table, row.band1Value);
    if (!name) return false;
    row.band1Name = *name;
    TakeValues(fields, 3, b, [&row](int k) -> std::string& { return row.Band1Ant(k); });
    return true;
  }
  if (code == "3") {
    const int b1 = SarTextToInt(fields[2]);
    if (b1 > 15) return false;
    const size_t g = static_cast<size_t>(SetBits(b1));
    // The first band's g values shift everything after them. With bitmaps 3 and 1 the second mask
    // is at 5, its bitmap at 6 and its value at 7, eight fields in all. This test must precede the
    // read of fields[4 + g].
    if (fields.size() < g + 5) return false;
    const int b2 = SarTextToInt(fields[4 + g]);
    const size_t m = static_cast<size_t>(SetBits(b2));
    if (fields.size() < g + 5 + m) return false;
    row.rat = "ENDC";
    row.band1Sta = "LTE";
    row.band1Value = Unquoted(fields[1]);
    const std::string* lte = SarFind(LTE_ValueMap2Band(), row.band1Value);
    if (!lte) return false;
    row.band1Name = *lte;
    row.band2Sta = "NR";
    row.band2Value = Unquoted(fields[3 + g]);
    const std::string* nr = SarFind(NR_ValueMap2Band(), row.band2Value);
    if (!nr) return false;
    row.band2Name = *nr;
    TakeValues(fields, 3, b1, [&row](int k) -> std::string& { return row.Band1Ant(k); });
    TakeValues(fields, 5 + g, b2, [&row](int k) -> std::string& { return row.Band2Ant(k); });
    return true;
  }
  return false;
}

bool LoadSarDefaultValueMap(const std::map<CStringW, CStringW>& values) {
  std::map<std::string, std::string> next;
  for (const auto& [key, value] : values) next[WideToAnsiString(key)] = WideToAnsiString(value);
  DefaultValueMap& map = Defaults();
  std::lock_guard<std::mutex> guard(map.lock);
  // The new map is built before locking, and the old entries are freed after unlocking because
  // next outlives guard.
  map.values.swap(next);
  return true;
}

std::string SarDefaultKeySingle(const SarTableRow& row, int k) {
  return row.rat + "," + row.band1Sta + "," + row.band1Name + "," + std::to_string(k);
}

std::string SarDefaultKeyEndcBand1(const SarTableRow& row, int k) {
  return row.rat + "," + row.band1Sta + "," + row.band1Name + "," + row.band1Name + "," + row.band2Name + "," +
         std::to_string(k);
}

std::string SarDefaultKeyEndcBand2(const SarTableRow& row, int k) {
  // The number stays in 4 to 7 here: the second antenna of N77 beside Band5 gives
  // "ENDC,NR,N77,Band5,N77,5".
  return row.rat + "," + row.band2Sta + "," + row.band2Name + "," + row.band1Name + "," + row.band2Name + "," +
         std::to_string(k);
}

std::string GetComplementaryValue(const std::string& value, int index, const SarTableRow& row) {
  std::string key = kSarNA;
  if (row.band2Name.empty() || row.band2Name == kSarNA)
    key = SarDefaultKeySingle(row, index);
  else if (index >= 0 && index <= 3)
    key = SarDefaultKeyEndcBand1(row, index);
  else if (index >= 4 && index <= 7)
    key = SarDefaultKeyEndcBand2(row, index);
  std::string defaultValue;
  {
    DefaultValueMap& map = Defaults();
    std::lock_guard<std::mutex> guard(map.lock);
    const auto it = map.values.find(key);
    if (it == map.values.end()) return kSarNA;
    defaultValue = it->second;
  }
  const long long d = SarTextToInt(defaultValue);
  const long long v = SarTextToInt(value);
  // With a default of 240, a value of 200 gives 40, while 250 lies above the default and gives the
  // NA marker. The long long type keeps the difference of two clamped ints from overflowing.
  if (d - v < 0) return kSarNA;
  return std::to_string(d - v);
}

std::string AdjustComplementaryValue(const std::string& value, const SarTableRow& row) {
  if (row.band2Name != kSarNA) return value;
  const std::string& band = row.band1Name;
  // A complement of 40 becomes 48 for Band30 and, below, 56 for Band48.
  if (band == "Band30" || band == "N30" || band == "N77") return std::to_string(SarTextToInt(value) + 8LL);
  if (band == "Band48" || band == "N48") return std::to_string(SarTextToInt(value) + 16LL);
  return value;
}
