/*
 * Turns comma-separated SAR configuration lines into the table text of the read list, and that
 * text back into list rows. ReadTableText splits a line into fields, fills a WorkRow, lets the
 * band steps adjust it and joins the cells with BuildLine; ReadTableRows later takes the same text
 * apart. ParseSarCfgCommand shares the field decoding but only names radio types and bands. The
 * steps depend on their order, because later ones compare texts that earlier ones wrote, such as
 * "Band41 HPUE" or "26.0".
 */
#include "module_info/bodysar/ReadTableLine.h"

#include <cstdlib>
#include <initializer_list>

#include "module_info/SplitAtSignPair.h"
#include "app/TextTools.h"
#include "module_info/WideToAnsiString.h"
#include "module_info/sar/SarBandTables.h"

namespace {

// Row texts by their 1-based numbers.
struct WorkRow {
  // BuildLine reads numbers up to 32, so 33 entries are needed and entry 0 goes unused. Texts that
  // no step sets stay empty, which the checks in ReadTableText rely on.
  CStringW t[33];
  CStringW& operator[](int n) { return t[n]; }
};

// Compares whole names, so "Band41 HPUE" does not match "Band41" once a step has renamed the band.
bool OneOf(const CStringW& text, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* n : names)
    if (text == n) return true;
  return false;
}

const std::initializer_list<const wchar_t*> kLteLowReduced = {L"Band5",  L"Band8",  L"Band12", L"Band13", L"Band14",
                                                              L"Band18", L"Band19", L"Band20", L"Band28"};
const std::initializer_list<const wchar_t*> kN77Partners = {L"Band2",  L"Band5",  L"Band12", L"Band13",
                                                            L"Band14", L"Band30", L"Band66"};

// The field counts eighths: "184" becomes "23.0" and "180" becomes "22.5". A missing or
// non-numeric field reads as 0 and gives "0.0", so the result is never empty.
CStringW Dbm(const CStringW& field) {
  const float value = static_cast<float>(std::wcstol(field.GetString(), nullptr, 10)) * 0.125f;
  CStringW text;
  text.Format(L"%.1f", static_cast<double>(value));
  return text;
}

// Reads the number back out of the formatted text, so "22.5" plus 1.0 gives "23.5". "NA" would
// count as 0, so callers that may hold it test for it first.
CStringW PlusDb(const CStringW& text, double db) {
  CStringW out;
  out.Format(L"%.1f", std::wcstod(text.GetString(), nullptr) + db);
  return out;
}

// An index past the end yields an empty text, so optional fields can be read without checking the
// count.
struct Fields {
  CStringArray parts;
  CStringW operator()(int i) const { return i >= 0 && i < parts.GetSize() ? parts[i] : CStringW(); }
  int size() const { return static_cast<int>(parts.GetSize()); }
};

CStringW DecodeMask(CStringW field) {
  field.Remove(L'"');
  field.Trim();
  field.MakeLower();
  return field;
}

// Digits are read in base 10 after the prefix is dropped, so "0x5" and "5" both give 5. Text
// without leading digits gives 0, which the callers treat as an unsupported antenna mask.
int DecodeNumber(CStringW field) {
  field.Remove(L'"');
  field.Replace(L"0x", L"");
  field.Replace(L"0X", L"");
  return static_cast<int>(std::wcstol(field.GetString(), nullptr, 10));
}

void SplitLine(const CStringW& line, Fields& fields) {
  CTextTools::GetInstance()->SplitTrimmed(CStringA(WideToAnsiString(line).c_str()), ',', fields.parts);
}

void SetSpec(WorkRow& r, const wchar_t* s25, const wchar_t* s27) {
  r[25] = s25;
  r[27] = s27;
}

void LteSpecTexts(WorkRow& r) {
  if (r[2] == L"Band30")
    SetSpec(r, L"22±1", L"21.5+1.5/-1");
  else if (r[2] == L"Band41") {
    r[2] = L"Band41 HPUE";
    SetSpec(r, L"25±1.5", L"26±1");
  } else if (OneOf(r[2], {L"Band42", L"Band43"}))
    SetSpec(r, L"21+2/-1.5", L"23±1");
  else if (r[2] == L"Band48")
    SetSpec(r, L"21+1/-1.5", L"21±1");
  else
    SetSpec(r, L"23±1", L"22.5+1.5/-2");
}

void NrSpecTexts(WorkRow& r) {
  if (r[2] == L"N30")
    SetSpec(r, L"22±1", L"22+1/-1.5");
  else if (r[2] == L"N48")
    SetSpec(r, L"21±1", L"21±1");
  else
    SetSpec(r, L"23±1", L"23+1/-2.5");
}

// A listed band gets its new name and four target texts, and its first value changes only on an
// exact match: N41 with "26.0" becomes N41 HPUE with "25.0", while "25.5" stays. Other bands just
// get the default pair of texts.
void HpueStep(WorkRow& r) {
  struct Hpue {
    const wchar_t* band;
    const wchar_t* s[4];
    const wchar_t* from;
    const wchar_t* to;
  };
  static const Hpue kHpue[] = {
      {L"N41", {L"25+1.5/-2", L"26±1", L"25+1.5/-2", L"25+1.5/-2"}, L"26.0", L"25.0"},
      {L"N77", {L"24.5±1.5", L"25+2/-1", L"25±2", L"25±2"}, L"25.0", L"24.5"},
      {L"N78", {L"25+1.5/-2", L"26±1", L"25.5±1.5", L"25.5±1.5"}, L"26.0", L"25.0"},
      {L"N79", {L"24±1.5", L"26±1", L"24.5+1.5/-2", L"24.5+1.5/-2"}, L"26.0", L"24.0"},
  };
  for (const Hpue& h : kHpue) {
    if (r[2] != h.band) continue;
    r[2] = CStringW(h.band) + L" HPUE";
    r[25] = h.s[0];
    r[27] = h.s[1];
    r[29] = h.s[2];
    r[31] = h.s[3];
    if (r[3] == h.from) r[3] = h.to;
    return;
  }
  SetSpec(r, L"23.5±1", L"23+1/-2");
}

// The normal-power row of an HPUE row.
void SecondHpueRow(WorkRow& r) {
  struct Second {
    const wchar_t* contains;
    const wchar_t* band;
    const wchar_t* s25;
    const wchar_t* s29;  // null: unchanged
    const wchar_t* t3From;
    const wchar_t* t3To;
    const wchar_t* t4From;
  };
  static const Second kSecond[] = {
      {L"Band41", L"Band41", L"22±1.5", nullptr, L"25.0", L"22.0", L"26.0"},
      {L"N41", L"N41", L"22±1.5", L"22+1.5/-2", L"25.0", L"22.0", L"26.0"},
      {L"N77", L"N77", L"22.5+1.5/-2.5", L"23±2", L"24.5", L"22.5", L"25.0"},
      {L"N78", L"N78", L"22+1.5/-2", L"22.5±1.5", L"25.0", L"22.0", L"26.0"},
      {nullptr, L"N79", L"21±2", L"21.5+1.5/-2", L"24.0", L"21.0", L"26.0"},
  };
  // Overwrites the row in place: N41 HPUE with "25.0" and "26.0" becomes N41 with "22.0" and
  // "23.0". The entry without a search text accepts whatever is left, so it has to stay last.
  for (const Second& s : kSecond) {
    if (s.contains && r[2].Find(s.contains) < 0) continue;
    r[2] = s.band;
    r[25] = s.s25;
    r[27] = L"23±1";
    if (s.s29) r[29] = r[31] = s.s29;
    if (r[3] == s.t3From) r[3] = s.t3To;
    if (r[4] == s.t4From) r[4] = L"23.0";
    return;
  }
}

CStringW BuildLine(WorkRow& r, bool sixteen) {
  // Each cell is a value followed by its tip text, for instance 3 with 9. Twelve cells cover texts
  // 1 to 24, and sixteen add the target texts 25 to 32.
  static const int kPairs[16][2] = {{1, 7},   {2, 8},   {3, 9},   {4, 10},  {5, 11},  {6, 12},  {13, 19}, {14, 20},
                                    {15, 21}, {16, 22}, {17, 23}, {18, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32}};
  CStringW line;
  const int cells = sixteen ? 16 : 12;
  for (int i = 0; i < cells; ++i) {
    if (i) line += L",";
    line += r[kPairs[i][0]];
    line += r[kPairs[i][1]];
  }
  line += L";";
  return line;
}

// Low-band step of a mask-5 line: marks the antenna a low band lacks and,
// on the extended firmware, sets the target power texts.
void LowBandStep(WorkRow& r, int code, const CStringW& mask, const CStringW& ratName, bool ext) {
  if (code == 0) {
    if (!ext) {
      if (SarListHolds(WCDMA_LowBandList(), r[2])) r[4] = L"NA";
      return;
    }
    for (const CStringW& entry : LTE_Band5Band8List()) {
      SetSpec(r, L"23.5±1", L"23+1/-2");
      if (r[2] == entry) {
        r[4] = L"NA";
        r[27] = L"";
        break;
      }
    }
    if (r[4] == L"23.5") r[4] = L"23.0";
    return;
  }
  if (code == 1 || code == 3) {
    for (const CStringW& entry : LTE_LowBandList()) {
      // LteSpecTexts may have renamed Band41 on the previous pass and would then miss its branch,
      // so the plain name is looked up again before the texts are chosen.
      if (ext && code == 1) {
        r[2] = SarBandMaskToName(mask, ratName, ext);
        LteSpecTexts(r);
      }
      if (r[2] == entry) {
        r[4] = L"NA";
        if (!ext) return;
        if (code == 1) {
          r[25] = L"24±1";
          r[27] = L"";
        }
        break;
      }
    }
    // These replacements match exact texts, for instance Band30 with "22.0" in text 4 becomes
    // "21.5". A band marked "NA" above no longer matches there, and the LTE half of an ENDC row is
    // left out.
    if (ext && r[1] != L"ENDC-LTE") {
      if (!OneOf(r[2], {L"Band30", L"Band41", L"Band42", L"Band43", L"Band48"}) && r[4] == L"23.0") r[4] = L"22.5";
      if (r[2] == L"Band30" && r[4] == L"22.0") {
        r[4] = L"21.5";
        return;
      }
      if (r[2] == L"Band41 HPUE" && r[3] == L"26.0") {
        r[3] = L"25.0";
        return;
      }
      if (OneOf(r[2], {L"Band42", L"Band43"}) && r[3] == L"23.0") r[3] = L"21.0";
    }
    return;
  }
  if (code == 2) {
    for (const CStringW& entry : NR_LowBandList()) {
      if (ext) {
        r[2] = SarBandMaskToName(mask, ratName, ext);
        NrSpecTexts(r);
      }
      if (r[2] == entry) {
        r[4] = L"NA";
        if (ext) {
          r[25] = L"24±1";
          r[27] = L"";
        }
        break;
      }
    }
  }
}

}  // namespace

// The mask must already be normalised by DecodeMask. The radio type is matched as a substring, and
// plain "ENDC" contains none of the three, so its halves are looked up as "LTE" and "NR". An
// unknown mask gives an empty name.
CStringW SarBandMaskToName(const CStringW& mask, const CStringW& rat, bool extFirmware) {
  const std::string key = WideToAnsiString(mask);
  if (rat.Find(L"WCDMA") >= 0) {
    if (const std::string* name = SarFind(WCDMA_ValueMap2Band(), key)) {
      if (extFirmware) {
        static const SarTextMap kShort = {{"WCDMA_I_IMT_2000", "Band1"}, {"WCDMA_II_PCS_1900", "Band2"},
                                          {"WCDMA_IV_1700", "Band4"},    {"WCDMA_V_850", "Band5"},
                                          {"WCDMA_VIII_900", "Band8"}};
        if (const std::string* s = SarFind(kShort, *name)) return CStringW(s->c_str());
      }
      return CStringW(name->c_str());
    }
  }
  if (rat.Find(L"LTE") >= 0)
    if (const std::string* name = SarFind(LTE_ValueMap2Band(), key)) return CStringW(name->c_str());
  if (rat.Find(L"NR") >= 0)
    if (const std::string* name = SarFind(NR_ValueMap2Band(), key)) return CStringW(name->c_str());
  return CStringW();
}

CStringW ReadTableText(const std::vector<CStringW>& lines, bool ext) {
  CStringW text;
  for (const CStringW& line : lines) {
    Fields f;
    SplitLine(line, f);
    if (f.size() < 4) continue;
    // Every line starts from an empty row, so nothing of the line before it
    // (a second band, target power texts) carries over.
    WorkRow r;
    const int code = static_cast<int>(std::wcstol(f(0).GetString(), nullptr, 10));
    const CStringW mask = DecodeMask(f(1));
    const int antMask = DecodeNumber(f(2));
    const CStringW ratName = SarRatCodeToName(f(0));
    // Index of the NR mask field; it stays -1 unless the line is long enough to hold an NR half.
    int e = -1;
    if (!ratName.IsEmpty() && (antMask == 5 || antMask == 15)) {
      r[1] = ratName;
      r[2] = SarBandMaskToName(mask, ratName, ext);
      const bool endc = f.size() >= 8;
      if (antMask == 5) {
        r[3] = Dbm(f(3));
        r[4] = Dbm(f(4));
        r[5] = r[6] = L"NA";
      } else {
        // Four values arrive in the order of texts 3, 5, 4, 6, so the middle two change places.
        r[3] = Dbm(f(3));
        r[5] = Dbm(f(4));
        r[4] = Dbm(f(5));
        r[6] = Dbm(f(6));
      }
      if (endc) {
        r[1] = L"ENDC-LTE";
        r[2] = SarBandMaskToName(mask, L"LTE", ext);
        // The NR half follows the LTE values: two for mask 5, four for 15.
        e = antMask == 5 ? 5 : 7;
        if (antMask == 15 && ext) r[25] = r[27] = L"";
        if (ext && OneOf(r[2], kLteLowReduced)) r[3] = PlusDb(r[3], 1.0);
      }
      if (antMask == 5)
        LowBandStep(r, code, mask, ratName, ext);
      else if (ext && code >= 0 && code <= 2)
        HpueStep(r);
    }
    if (ratName == L"ENDC" && e >= 3) {
      // The NR half has its own antenna mask. With a mask other than 5 or 15 its value texts stay
      // empty, and the pair check below marks them.
      const CStringW mask2 = DecodeMask(f(e));
      const int antMask2 = DecodeNumber(f(e + 1));
      r[13] = L"ENDC-NR";
      r[14] = SarBandMaskToName(mask2, L"NR", ext);
      if (antMask2 == 5) {
        r[15] = Dbm(f(e + 2));
        r[16] = Dbm(f(e + 3));
        r[17] = r[18] = L"NA";
        if (SarListHolds(NR_LowBandList(), r[14])) r[16] = L"NA";
      } else if (antMask2 == 15) {
        r[15] = Dbm(f(e + 2));
        r[17] = Dbm(f(e + 3));
        r[16] = Dbm(f(e + 4));
        r[18] = Dbm(f(e + 5));
      }
      if (ext && OneOf(r[14], {L"N5", L"N8", L"N20", L"N28", L"N71"}) && !r[15].IsEmpty() && r[15] != L"NA")
        r[15] = PlusDb(r[15], 1.0);
      if (r[14] == L"N77" && OneOf(r[2], kN77Partners))
        for (int n = 15; n <= 18; ++n)
          if (!r[n].IsEmpty() && r[n] != L"NA") r[n] = PlusDb(r[n], 3.0);
    }
    // Unsupported radio types, antenna masks and first bands leave one of these empty, and the
    // line then yields no row.
    if (r[1].IsEmpty() || r[2].IsEmpty() || r[3].IsEmpty()) continue;
    // Only the second text of a pair gets the mark: a row without an NR half has # in 14, 16 and
    // 18 and nothing in 13, 15 and 17.
    for (const auto& [a, b] : {std::pair{1, 2}, {3, 4}, {5, 6}, {13, 14}, {15, 16}, {17, 18}})
      if (r[a].IsEmpty()) r[b] = L"#";
    const CStringW tip = CStringW(L"@") + kSarValueTip;
    for (int n : {9, 10, 11, 12, 21, 22, 23, 24}) r[n] = tip;
    if (OneOf(r[2], {L"Band3", L"Band7"}) && r[14] == L"N8") {
      if (ext) continue;
      text += BuildLine(r, false);
    } else if (ext) {
      for (int n : {26, 28, 30, 32}) r[n] = tip;
      text += BuildLine(r, true);
    } else {
      text += BuildLine(r, false);
    }
    // One line can give two rows. SecondHpueRow changes r, so the HPUE row has to be appended
    // before it.
    if (ext && r[2].Find(L"HPUE") >= 0) {
      SecondHpueRow(r);
      text += BuildLine(r, true);
    }
  }
  return text;
}

// Rejected commands leave the row as it was, and accepted ones fill only type and band cells.
// Names are looked up with the extended flag off, so WCDMA bands keep their long form.
void ParseSarCfgCommand(const CStringW& command, QV_EditListExRow& row) {
  const int eq = command.Find(L'=');
  if (eq < 0) return;
  Fields f;
  SplitLine(command.Mid(eq + 1), f);
  if (f.size() < 4) return;
  const CStringW ratName = SarRatCodeToName(f(0));
  if (ratName.IsEmpty()) return;
  const int antMask = DecodeNumber(f(2));
  if (antMask != 5 && antMask != 15) return;
  const bool endc = f.size() > 7;
  row.texts[QV_EditListExRow::kRat1] = endc ? L"ENDC-LTE" : ratName;
  row.texts[QV_EditListExRow::kBand1] = SarBandMaskToName(DecodeMask(f(1)), endc ? CStringW(L"LTE") : ratName, false);
  if (ratName != L"ENDC" || !endc) return;
  const int e = antMask == 5 ? 5 : 7;
  row.texts[QV_EditListExRow::kRat2] = L"ENDC-NR";
  row.texts[QV_EditListExRow::kBand2] = SarBandMaskToName(DecodeMask(f(e)), L"NR", false);
}

std::vector<QV_EditListExRow> ReadTableRows(const CStringW& text, bool ext) {
  std::vector<QV_EditListExRow> rows;
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray lines;
  tools->SplitTrimmed(CStringA(WideToAnsiString(text).c_str()), ';', lines);
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CStringArray fields;
    tools->SplitTrimmed(CStringA(WideToAnsiString(lines[i]).c_str()), ',', fields);
    // Short entries, such as an empty piece after the last semicolon, are dropped. The text must
    // have been built with the same ext setting, since twelve-cell rows do not pass when sixteen
    // are expected.
    if (fields.GetSize() < 12 || (ext && fields.GetSize() < 16)) continue;
    QV_EditListExRow row;
    row.Clear();
    auto cell = [&](int field, int text, int tip) { SplitAtSignPair(fields[field], row.texts[text], row.texts[tip]); };
    // Indexes are one less than in BuildLine: field 2 goes to texts 2 and 8, the pair 3 and 9
    // there.
    for (int k = 0; k < 6; ++k) cell(k, k, k + 6);
    for (int k = 0; k < 6; ++k) cell(6 + k, 12 + k, 18 + k);
    if (ext)
      for (int k = 0; k < 4; ++k) cell(12 + k, 24 + 2 * k, 25 + 2 * k);
    row.number = static_cast<int>(rows.size()) + 1;
    rows.push_back(row);
  }
  return rows;
}
