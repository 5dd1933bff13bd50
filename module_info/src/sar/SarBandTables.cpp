#include "module_info/sar/SarBandTables.h"

namespace {

constexpr int kLteBands[] = {1,  2,  3,  4,  5,  7,  8,  12, 13, 14, 17, 18, 19, 20, 25, 26,
                             28, 29, 30, 32, 34, 38, 39, 40, 41, 42, 43, 46, 48, 66, 71};
// LTE bands with a name-to-mask entry but no name for their mask.
constexpr int kLteNameOnly[] = {29, 32, 46};
constexpr int kNrBands[] = {1,  2,  3,  5,  7,  8,  20, 25, 28, 30, 38, 40,
                            41, 48, 66, 71, 77, 78, 79, 80, 81, 82, 83, 84};

bool IsLteNameOnly(int band) {
  for (int b : kLteNameOnly)
    if (b == band) return true;
  return false;
}

}  // namespace

std::string SarBandMaskText(int band) {
  if (band < 1) return {};
  const int bit = band - 1;
  static const char kHex[] = "0123456789abcdef";
  return std::string("0x") + kHex[1 << (bit % 4)] + std::string(static_cast<std::size_t>(bit / 4), '0');
}

SarBandTables::SarBandTables() {
  ratNameToCode = {{"WCDMA", "0"}, {"LTE", "1"}, {"NR", "2"}, {"ENDC", "3"}, {"ENDC-LTE", "3"}, {"ENDC-NR", "3"}};
  ratCodeToName = {{"0", "WCDMA"}, {"1", "LTE"}, {"2", "NR"}, {"3", "ENDC"}};
  const struct {
    const char* name;
    int band;
  } wcdma[] = {{"WCDMA_I_IMT_2000", 1}, {"WCDMA_II_PCS_1900", 2}, {"WCDMA_IV_1700", 4}, {"WCDMA_V_850", 5},
               {"WCDMA_VIII_900", 8}};
  for (const auto& w : wcdma) {
    wcdmaNameToMask[w.name] = SarBandMaskText(w.band);
    wcdmaMaskToName[SarBandMaskText(w.band)] = w.name;
  }
  for (int b : kLteBands) {
    const std::string n = std::to_string(b);
    lteNameToMask["BAND" + n] = SarBandMaskText(b);
    lteNameToMask["Band" + n] = SarBandMaskText(b);
    if (!IsLteNameOnly(b)) lteMaskToName[SarBandMaskText(b)] = "Band" + n;
  }
  for (int b : kNrBands) {
    const std::string n = std::to_string(b);
    nrNameToMask["N" + n] = SarBandMaskText(b);
    nrNameToMask["n" + n] = SarBandMaskText(b);
    nrMaskToName[SarBandMaskText(b)] = "N" + n;
  }
}

const SarBandTables& SarBandTables::Get() {
  static const SarBandTables tables;
  return tables;
}

const std::string* SarBandTables::Find(const Table& table, const std::string& key) {
  const auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

const SarBandTables::Table* SarBandTables::NameToMaskByCode(const std::string& code) const {
  if (code == "0") return &wcdmaNameToMask;
  if (code == "1") return &lteNameToMask;
  if (code == "2") return &nrNameToMask;
  return nullptr;
}
