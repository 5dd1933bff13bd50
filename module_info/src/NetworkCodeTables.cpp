/*
 * Holds the tables that turn the modem's numeric codes into display names, with small helpers that
 * normalise codes before or during a lookup. The RAT maps are keyed by number and the modulation
 * and bandwidth maps by text, so callers of the first pair convert with TextToInt. The maps are
 * constant and handed out by reference, so callers share them without copying.
 */
#include "module_info/NetworkCodeTables.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace {

// Built during static initialisation, before the first page exists.
const std::map<int, CStringW> kRatModes = {{1, L"UMTS"},       {2, L"LTE"},          {4, L"LTE/UMTS"},
                                           {10, L"Automatic"}, {14, L"NR-RAN"},      {16, L"NR-RAN/WCDMA"},
                                           {17, L"NR-RAN/LTE"}, {20, L"NR-RAN/LTE/WCDMA"}};
const std::map<int, CStringW> kPreferredRats = {{2, L"WCDMA"}, {3, L"LTE"}, {6, L"NR-RAN"}};
const std::map<CStringW, CStringW> kModulations = {{L"0", L"BPSK"},   {L"1", L"QPSK"},    {L"2", L"16QAM"},
                                                   {L"3", L"64QAM"},  {L"4", L"256QAM"},  {L"5", L"1024QAM"},
                                                   {L"6", L"Unknown"}, {L"255", L"N/A"}};
const std::map<CStringW, CStringW> kBandwidths = {
    {L"", L"N/A"},         {L"0", L"N/A"},        {L"6", L"1.4 MHz"},    {L"15", L"3 MHz"},
    {L"25", L"5 MHz"},     {L"50", L"10 MHz"},    {L"75", L"15 MHz"},    {L"100", L"20 MHz"},
    {L"125", L"25 MHz"},   {L"255", L"N/A"},      {L"150", L"30 MHz"},   {L"200", L"40 MHz"},
    {L"250", L"50 MHz"},   {L"300", L"60 MHz"},   {L"400", L"80 MHz"},   {L"450", L"90 MHz"},
    {L"500", L"100 MHz"},  {L"1000", L"200 MHz"}, {L"2000", L"400 MHz"}, {L"4096", L"N/A"}};

// Clamps instead of truncating: 3000000000 becomes 2147483647 rather than a negative number.
int Saturate(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

const std::map<int, CStringW>& RatModeNames() { return kRatModes; }
const std::map<int, CStringW>& PreferredRatNames() { return kPreferredRats; }
const std::map<CStringW, CStringW>& ModulationNames() { return kModulations; }
const std::map<CStringW, CStringW>& BandwidthNames() { return kBandwidths; }

// The key is the exact text, so "025" does not match "25". "NULL" marks a code the table lacks,
// while "N/A" is the name of certain listed codes.
CStringW LookupBandwidthText(const CStringW& code) {
  const auto it = kBandwidths.find(code);
  return it == kBandwidths.end() ? CStringW(L"NULL") : it->second;
}

// Passes "1" to "4" through without surrounding blanks; anything else becomes "N/A".
CStringW NormalizeMimoLayers(const CStringW& layers) {
  CStringW v = layers;
  v.Trim();
  if (v.Find(L"255") >= 0) return L"N/A";
  if (v != L"1" && v != L"2" && v != L"3" && v != L"4") return L"N/A";
  return v;
}

// Sets both preferences together, even if the caller had one of them. Mode "4" gives "3" and "2",
// which PreferredRatNames shows as LTE and WCDMA. An unlisted mode leaves both arguments
// untouched.
void DefaultPreferredRats(const CStringW& mode, CStringW& preferred1, CStringW& preferred2) {
  static const struct {
    const wchar_t* mode;
    const wchar_t* first;
    const wchar_t* second;
  } kDefaults[] = {{L"1", L"2", L"6"},  {L"2", L"3", L"6"},  {L"4", L"3", L"2"},  {L"10", L"6", L"3"},
                   {L"14", L"6", L"3"}, {L"17", L"6", L"3"}, {L"20", L"6", L"3"}, {L"16", L"6", L"2"}};
  for (const auto& d : kDefaults) {
    if (mode == d.mode) {
      preferred1 = d.first;
      preferred2 = d.second;
      return;
    }
  }
}

// Reads the leading number and ignores what follows: "12abc" gives 12. Text without a number gives
// 0, so it can't be told from a real 0.
int TextToInt(const CStringW& text) { return Saturate(std::wcstoll(text.GetString(), nullptr, 10)); }
int TextToInt(const char* text) { return text ? Saturate(std::strtoll(text, nullptr, 10)) : 0; }
