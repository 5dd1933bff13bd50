/*
 * Clears a SAR table row, reaches its fields by number, checks it against the band tables and
 * builds its AT+BODYSARCFG command. The NA marker stands for an unset field throughout. Validate
 * compares the stored mask with the table's, whereas BuildSarCfgCommand looks the mask up again by
 * band name and does not call Validate. In both, RAT code "3" is the two-band case with a path of
 * its own.
 */
#include "module_info/sar/SarTableRow.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "controls/ExtSarFirmware.h"
#include "module_info/sar/SarBandTables.h"

namespace {

bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (text == name) return true;
  return false;
}

bool NameMatchesMask(const std::string& code, const std::string& name, const std::string& mask) {
  const SarTextMap* table = SarBandTableOfCode(code);
  if (!table) return false;
  const std::string* found = SarFind(*table, name);
  return found && *found == mask;
}

std::string ErrorText(const char* reason, int code) { return std::string(reason) + " Error Code =" + std::to_string(code); }

// ",bitmap" then ",value" for each set antenna, each lowered by `reduction`.
std::string AntennaPart(const std::string (&ants)[4], int reduction) {
  int bitmap = 0;
  // An antenna is set unless its text contains the NA marker. Values 200 and 180 on antennas 0 and
  // 2 give bitmap 5, and with a reduction of 8 the part reads ",5,192,172".
  for (int k = 0; k < 4; ++k)
    if (ants[k].find(kSarNA) == std::string::npos) bitmap |= 1 << k;
  std::string part = "," + std::to_string(bitmap);
  for (int k = 0; k < 4; ++k) {
    if (!(bitmap & (1 << k))) continue;
    part += ',';
    // Without a reduction the text goes out as written; otherwise it passes through a number,
    // which drops anything after the digits.
    if (reduction == 0)
      part += ants[k];
    else
      part += std::to_string(static_cast<long long>(SarTextToInt(ants[k])) - reduction);
  }
  return part;
}

}  // namespace

int SarTextToInt(const std::string& text) {
  errno = 0;
  // strtol reads the leading number and gives 0 when there is none. Where long is wider than int,
  // the clamp below keeps the cast from changing the value.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void SarTableRow::Reset() {
  for (std::string* f : {&rat, &band1Name, &band1Sta, &band1Value, &band1Ant0, &band1Ant1, &band1Ant2, &band1Ant3,
                         &band2Name, &band2Sta, &band2Value, &band2Ant0, &band2Ant1, &band2Ant2, &band2Ant3})
    *f = kSarNA;
}

std::string& SarTableRow::At(int k) {
  std::string* const fields[kFieldCount] = {&rat,       &band1Name, &band1Sta,  &band1Value, &band1Ant0,
                                            &band1Ant1, &band1Ant2, &band1Ant3, &band2Name,  &band2Sta,
                                            &band2Value, &band2Ant0, &band2Ant1, &band2Ant2, &band2Ant3};
  // The array order must match the field constants, since ReadBand adds 0 to 3 to the first
  // antenna's number. A number out of range selects rat instead of reading past the array.
  return *fields[k < 0 || k >= kFieldCount ? 0 : k];
}
const std::string& SarTableRow::At(int k) const { return const_cast<SarTableRow*>(this)->At(k); }

bool IsNotNA(const CStringW& text) { return text != L"NA"; }
bool IsNotNA(const std::string& text) { return text != kSarNA; }

std::string& SarTableRow::Band1Ant(int k) {
  // Any k other than 0, 1 or 2 selects the last antenna.
  return k == 0 ? band1Ant0 : k == 1 ? band1Ant1 : k == 2 ? band1Ant2 : band1Ant3;
}
std::string& SarTableRow::Band2Ant(int k) {
  return k == 0 ? band2Ant0 : k == 1 ? band2Ant1 : k == 2 ? band2Ant2 : band2Ant3;
}
const std::string& SarTableRow::Band1Ant(int k) const { return const_cast<SarTableRow*>(this)->Band1Ant(k); }
const std::string& SarTableRow::Band2Ant(int k) const { return const_cast<SarTableRow*>(this)->Band2Ant(k); }

bool SarTableRow::Validate() const {
  const SarTextMap& names = RAT_Name2ValueMap();
  const std::string* code = SarFind(names, rat);
  if (!code) return false;
  // A two-band row needs a station of code "1" first and one of code "2" second, each with a band
  // name whose table mask equals the stored one.
  if (*code == "3") {
    const std::string* sta1 = SarFind(names, band1Sta);
    const std::string* sta2 = SarFind(names, band2Sta);
    if (!sta1 || !sta2) return false;
    if (*sta1 != "1" || !NameMatchesMask("1", band1Name, band1Value)) return false;
    if (*sta2 != "2" || !NameMatchesMask("2", band2Name, band2Value)) return false;
    return true;
  }
  const std::string* sta1 = SarFind(names, band1Sta);
  if (!sta1) return false;
  // The band table follows the station's code, not the row's rat. A station of code "3" gets no
  // name and mask check on this path.
  if (*sta1 != "3" && !NameMatchesMask(*sta1, band1Name, band1Value)) return false;
  if (band2Sta != kSarNA) {
    const std::string* sta2 = SarFind(names, band2Sta);
    if (!sta2) return false;
    if (*sta2 != "3" && !NameMatchesMask(*sta2, band2Name, band2Value)) return false;
  }
  return true;
}

std::string LookupBandMask(const std::string& rat, const std::string& band) {
  const SarTextMap* table = rat == "WCDMA" ? &WCDMA_Band2ValueMap()
                            : rat == "LTE" ? &LTE_Band2ValueMap()
                            : rat == "NR"  ? &NR_Band2ValueMap()
                                           : nullptr;
  if (!table) return kSarNA;
  const std::string* mask = SarFind(*table, band);
  return mask ? *mask : std::string(kSarNA);
}

std::string BuildSarCfgCommand(const SarTableRow& row) {
  const std::string* code = SarFind(RAT_Name2ValueMap(), row.rat);
  // Failures come back in the same string as commands, here as "RAT error. Error Code =1", so a
  // caller has to look at the text to tell them apart.
  if (!code) return ErrorText("RAT error.", 1);
  std::string command = "AT+BODYSARCFG=" + *code;
  const std::string band1[4] = {row.band1Ant0, row.band1Ant1, row.band1Ant2, row.band1Ant3};
  const std::string band2[4] = {row.band2Ant0, row.band2Ant1, row.band2Ant2, row.band2Ant3};
  if (*code != "3") {
    const SarTextMap* table = SarBandTableOfCode(*code);
    const std::string* mask = row.band1Name == kSarNA ? nullptr : SarFind(*table, row.band1Name);
    if (!mask) return ErrorText("Band1 error.", 11);
    return command + ",\"" + *mask + "\"" + AntennaPart(band1, 0);
  }
  // Read once, so that both bands of one command follow the same flag value.
  const bool ext = g_bExtSarFirmware.load() != 0;
  const std::string* lteMask = SarFind(LTE_Band2ValueMap(), row.band1Name);
  if (!lteMask) return ErrorText("Band1 error.", 22);
  const int reduction1 = ext && IsOneOf(row.band1Name, {"Band5", "Band8", "Band12", "Band13", "Band14", "Band18",
                                                        "Band19", "Band20", "Band28"})
                             ? 8
                             : 0;
  command += ",\"" + *lteMask + "\"" + AntennaPart(band1, reduction1);
  const std::string* nrMask = SarFind(NR_Band2ValueMap(), row.band2Name);
  if (!nrMask) return ErrorText("Band2 error.", 22);
  int reduction2 = 0;
  // N77 beside one of these bands is lowered by 24 whatever the ext flag says, so this test comes
  // first. With Band5 and the flag set, 200 on both bands goes out as 192 and 176.
  if (row.band2Name == "N77" &&
      IsOneOf(row.band1Name, {"Band2", "Band5", "Band12", "Band13", "Band14", "Band30", "Band66"}))
    reduction2 = 24;
  else if (ext && IsOneOf(row.band2Name, {"N5", "N8", "N20", "N28", "N71"}))
    reduction2 = 8;
  return command + ",\"" + *nrMask + "\"" + AntennaPart(band2, reduction2);
}
