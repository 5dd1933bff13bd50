/*
 * Translates between the numeric codes, display names and AT command arguments of radio modes,
 * access technologies and bands, and fills the band panel. Lookups walk small constant tables and
 * match exactly; a miss gives an empty string or false. The reply parser expands code ranges here
 * and keeps the result as text entries of four bracketed groups, which UpdateBandPanel splits
 * again into bars. The command builders hold their own tables of mode names, which must be spelled
 * as in kRatModes. Nothing here keeps state between calls.
 */
#include "module_info/CustomizerTables.h"

#include <cwchar>

#include "app/TextTools.h"
#include "controls/QV_SelectPanel.h"
#include "module_info/NetworkCodeTables.h"

namespace {

struct CodeName {
  int code;
  const wchar_t* name;
};

constexpr CodeName kRatModes[] = {{1, L"UMTS"},       {2, L"LTE"},           {4, L"LTE/UMTS"},
                                  {10, L"Automatic"}, {14, L"NR-RAN"},       {16, L"NR-RAN/WCDMA"},
                                  {17, L"NR-RAN/LTE"}, {20, L"NR-RAN/LTE/WCDMA"}};
constexpr CodeName kAccessTechs[] = {{2, L"WCDMA"}, {3, L"LTE"}, {6, L"NR-RAN"}};
constexpr CodeName kWcdmaBands[] = {{1, L"WCDMA_I_IMT_2000"}, {2, L"WCDMA_II_PCS_1900"}, {4, L"WCDMA_IV_1700"},
                                    {5, L"WCDMA_V_850"},      {8, L"WCDMA_VIII_900"}};

template <std::size_t N>
CStringW NameIn(const CodeName (&table)[N], int code) {
  for (const CodeName& e : table)
    if (e.code == code) return e.name;
  return CStringW();
}

template <std::size_t N>
bool CodeIn(const CodeName (&table)[N], const CStringW& name, int& code) {
  for (const CodeName& e : table)
    if (name == e.name) {
      code = e.code;
      return true;
    }
  // On a miss code stays untouched, so callers must test the result.
  return false;
}

CTextTools* Tools() { return CTextTools::GetInstance(); }

// A whole number of up to `digits` digits.
bool Digits(const std::wstring& s, std::size_t from, std::size_t digits, int& value) {
  // Refuses an empty tail and one longer than digits; the callers ask for three at most, so the
  // value cannot overflow.
  if (from >= s.size() || s.size() - from > digits) return false;
  value = 0;
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    value = value * 10 + (s[i] - L'0');
  }
  return true;
}

}  // namespace

CStringW RatModeCodeTable::Name(int code) { return NameIn(kRatModes, code); }
bool RatModeCodeTable::Code(const CStringW& name, int& code) { return CodeIn(kRatModes, name, code); }
CStringW AccessTechCodeTable::Name(int code) { return NameIn(kAccessTechs, code); }
bool AccessTechCodeTable::Code(const CStringW& name, int& code) { return CodeIn(kAccessTechs, name, code); }
CStringW WcdmaBandNameTable::Name(int band) { return NameIn(kWcdmaBands, band); }

void ExpandBandRange(const CStringA& text, CStringArray& out) {
  CStringA t = text;
  t.Remove('(');
  t.Remove(')');
  t.Trim();
  CStringArray parts;
  Tools()->SplitTrimmed(t, '-', parts);
  if (parts.GetSize() < 2) return;
  // "3-5" adds 3, 4 and 5; a range that runs backwards adds nothing.
  const int lo = TextToInt(parts[0]), hi = TextToInt(parts[1]);
  // A range of the module's codes is short; a wider one is no band list.
  if (hi - static_cast<long long>(lo) > 10000) return;
  for (int v = lo; v <= hi; ++v) {
    CStringW code;
    code.Format(L"%d", v);
    out.Add(code);
  }
}

void ExpandBandList(const CStringArray& items, CStringArray& out) {
  for (const CStringW& item : items) {
    const CStringA narrow = Tools()->WideToAnsi(item);
    if (narrow.Find('-') >= 0) {
      ExpandBandRange(narrow, out);
      continue;
    }
    CStringArray parts;
    Tools()->SplitTrimmed(narrow, ',', parts);
    for (const CStringW& p : parts)
      if (!p.IsEmpty()) out.Add(p);
  }
}

// Each item of a takes at most one match out of b, so a double in b survives a single entry in a.
void RemoveListedItems(const CStringArray& a, CStringArray& b) {
  for (const CStringW& item : a)
    for (INT_PTR i = 0; i < b.GetSize(); ++i)
      if (b[i] == item) {
        b.RemoveAt(i);
        break;
      }
}

bool BandNameToCode(const CStringW& name, CStringW& code) {
  CStringW t = name;
  t.Trim();
  const std::wstring& s = t.str();
  int n = 0;
  if (!s.empty() && s[0] == L'N' && Digits(s, 1, 3, n) && n > 0) {
    // Single-digit NR bands count from 500 and the others from 5000: N5 gives 505 and N78 gives
    // 5078.
    code.Format(L"%d", n < 10 ? 500 + n : 5000 + n);
    return true;
  }
  if (!s.empty() && s[0] == L'B' && Digits(s, 1, 3, n) && n > 0) {
    code.Format(L"%d", 100 + n);
    return true;
  }
  // A bare number is already its own code. Two digits at most matches the range 1 to 99 that
  // ParseCurrentAct reads as UMTS.
  if (Digits(s, 0, 2, n) && n > 0) {
    code.Format(L"%d", n);
    return true;
  }
  return false;
}

// The three numbers are a mode code and the two preferred technologies, coded as in kAccessTechs:
// LTE/UMTS gives 4,3,2, which puts LTE before WCDMA. An unknown mode gives an empty string, not a
// command.
CStringW BuildRatCommandWith1Param(const CStringW& mode) {
  const struct {
    const wchar_t* mode;
    const wchar_t* numbers;
  } table[] = {{L"UMTS", L"1,6,3"},          {L"LTE", L"2,6,2"},           {L"Automatic", L"20,3,2"},
               {L"NR-RAN", L"14,3,2"},       {L"LTE/UMTS", L"4,3,2"},      {L"NR-RAN/WCDMA", L"16,6,2"},
               {L"NR-RAN/LTE", L"17,6,3"},   {L"NR-RAN/LTE/WCDMA", L"20,6,3"}};
  for (const auto& e : table)
    if (mode == e.mode) return CStringW(L"at+gtact=") + e.numbers;
  return CStringW();
}

// p1 becomes the second number and the table supplies the remaining preference: NR-RAN/LTE with
// LTE gives 17,3,6. A pair that is not listed, such as LTE/UMTS with NR-RAN, gives an empty
// string.
CStringW BuildRatCommandWith2Params(const CStringW& mode, const CStringW& p1) {
  const struct {
    const wchar_t* mode;
    const wchar_t* p1;
    const wchar_t* numbers;
  } table[] = {{L"LTE/UMTS", L"LTE", L"4,3,2"},        {L"LTE/UMTS", L"WCDMA", L"4,2,3"},
               {L"NR-RAN/WCDMA", L"NR-RAN", L"16,6,2"}, {L"NR-RAN/WCDMA", L"WCDMA", L"16,2,6"},
               {L"NR-RAN/LTE", L"NR-RAN", L"17,6,3"},   {L"NR-RAN/LTE", L"LTE", L"17,3,6"},
               {L"NR-RAN/LTE/WCDMA", L"NR-RAN", L"20,6,3"}, {L"NR-RAN/LTE/WCDMA", L"WCDMA", L"20,2,6"},
               {L"NR-RAN/LTE/WCDMA", L"LTE", L"20,3,6"}};
  for (const auto& e : table)
    if (mode == e.mode && p1 == e.p1) return CStringW(L"at+gtact=") + e.numbers;
  return CStringW();
}

CStringW BuildRatCommandWith3Params(const CStringW& mode, const CStringW& p1, const CStringW& p2) {
  // With two technologies the first preference settles the second; this mode has three, so the
  // table lists all six ordered pairs.
  if (mode != L"NR-RAN/LTE/WCDMA") return CStringW();
  const struct {
    const wchar_t* p1;
    const wchar_t* p2;
    const wchar_t* numbers;
  } table[] = {{L"NR-RAN", L"WCDMA", L"20,6,2"}, {L"NR-RAN", L"LTE", L"20,6,3"}, {L"WCDMA", L"NR-RAN", L"20,2,6"},
               {L"WCDMA", L"LTE", L"20,2,3"},    {L"LTE", L"NR-RAN", L"20,3,6"}, {L"LTE", L"WCDMA", L"20,3,2"}};
  for (const auto& e : table)
    if (p1 == e.p1 && p2 == e.p2) return CStringW(L"at+gtact=") + e.numbers;
  return CStringW();
}

// The mode is its code as text, compared without trimming; "4" gives 3 and 2. An unknown mode
// leaves both arguments as they were.
void DefaultPreferredActs(const CStringW& mode, CStringW& act1, CStringW& act2) {
  const struct {
    const wchar_t* mode;
    const wchar_t* a1;
    const wchar_t* a2;
  } table[] = {{L"1", L"2", L"6"},  {L"2", L"3", L"6"},  {L"4", L"3", L"2"},  {L"10", L"6", L"3"},
               {L"14", L"6", L"3"}, {L"17", L"6", L"3"}, {L"20", L"6", L"3"}, {L"16", L"6", L"2"}};
  for (const auto& e : table)
    if (mode == e.mode) {
      act1 = e.a1;
      act2 = e.a2;
      return;
    }
}

// Parts are compared from the left and the first difference decides: 1.16 is at least 1.9 because
// 16 and 9 are compared as numbers.
bool FirmwareAtLeast(const CStringW& version, const CStringW& reference) {
  if (version.IsEmpty()) return false;
  auto split = [](const CStringW& text) {
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : text.str()) {
      if (c == L'.') {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    parts.push_back(part);
    return parts;
  };
  auto number = [](const std::wstring& s) {
    if (s.empty()) return false;
    for (wchar_t c : s)
      if (c < L'0' || c > L'9') return false;
    return true;
  };
  const auto a = split(version), b = split(reference);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (number(a[i]) && number(b[i])) {
      // Numbers of any width: leading zeros dropped, then by length and digits.
      std::wstring x = a[i].substr(std::min(a[i].find_first_not_of(L'0'), a[i].size()));
      // A part of zeros becomes empty here, so 0 and 00 count as equal.
      std::wstring y = b[i].substr(std::min(b[i].find_first_not_of(L'0'), b[i].size()));
      if (x.size() != y.size()) return x.size() > y.size();
      if (x != y) return x > y;
    } else if (a[i] != b[i]) {
      return a[i] > b[i];
    }
  }
  // The common parts are equal, so the number of parts decides: 1.2 is not at least 1.2.0.
  return a.size() >= b.size();
}

// The untyped pointers must really be a QV_SelectPanel and a CStringArray, as the casts check
// nothing. An empty list clears the panel, while a malformed entry returns and leaves it as it
// was.
void UpdateBandPanel(void* panel, const void* entries) {
  if (!panel || !entries) return;
  auto* p = static_cast<QV_SelectPanel*>(panel);
  const auto& list = *static_cast<const CStringArray*>(entries);
  QV_SelectPanelData data;
  if (list.IsEmpty()) {
    p->SetData(data);
    return;
  }
  for (const CStringW& entry : list) {
    CStringArray parts;
    Tools()->ExtractEnclosed(Tools()->WideToAnsi(entry), '(', ')', parts);
    if (parts.GetSize() != 4) return;
    CStringArray items[4];
    for (int i = 0; i < 4; ++i) {
      CStringArray split;
      Tools()->SplitTrimmed(Tools()->WideToAnsi(parts[i]), ',', split);
      for (const CStringW& s : split)
        if (!s.IsEmpty()) items[i].Add(s);
    }
    if (items[0].GetSize() != 1 || items[1].GetSize() != 1) return;
    CStringW op = items[0][0];
    if (op.Trim() != L"1") continue;
    // Further entries are dropped, as the array of bars has no room for them.
    if (data.count >= QV_SelectPanelData::kBars) break;
    QV_SelectBarData& bar = data.entries[data.count++];
    bar.title = items[1][0];
    bar.onItems = items[2];
    bar.offItems = items[3];
    // A band that is on must not also show as off: (1)(LTE)(B1)(B1,B3) ends with B1 on and B3 off.
    RemoveListedItems(items[2], bar.offItems);
  }
  if (data.count > 0) p->SetData(data);
}
