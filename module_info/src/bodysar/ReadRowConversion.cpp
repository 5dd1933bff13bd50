/*
 * Converts body SAR rows between the file or reply form, where powers are whole numbers of 1/8 dB,
 * and the shown form, where they are dB texts such as "23.5". FileRowsToReadRows builds the shown
 * rows and ReadRowsToSarTableRows turns them back, undoing the band renaming and the extra rows of
 * the ext firmware. For writing, CheckReadRowValues belongs before BuildRowSetCommand, which does
 * not validate the cells itself. AutoOffsetRows derives the ENDC rows from the single-RAT rows,
 * and AddDefaultRow fills the map of default values. In shown rows the antenna cells stand in the
 * order ANT0, ANT2, ANT1, ANT3, so each conversion has to swap the middle two.
 */
#include "module_info/bodysar/ReadRowConversion.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <initializer_list>

#include "module_info/WideToAnsiString.h"
#include "module_info/bodysar/ReadTableLine.h"
#include "module_info/sar/SarBandTables.h"

namespace {

using Row = QV_EditListExRow;

// The row text by its 1-based number.
CStringW& T(Row& row, int n) { return row.texts[n - 1]; }
const CStringW& T(const Row& row, int n) { return row.texts[n - 1]; }

bool OneOf(const CStringW& text, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* n : names)
    if (text == n) return true;
  return false;
}
bool OneOf(const std::string& text, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (text == n) return true;
  return false;
}

// LTE bands that give N77 special treatment when paired with it: 24 eighths less in the set
// command and a higher cap in AutoOffsetRows. AddDefaultRow repeats the list as narrow strings, so
// change both together.
const std::initializer_list<const wchar_t*> kN77Partners = {L"Band2",  L"Band5",  L"Band12", L"Band13",
                                                            L"Band14", L"Band30", L"Band66"};

// Turns the short WCDMA name shown under ext firmware into the long name the band tables use;
// other names pass through unchanged. The WCDMA entries of kSpecs do the reverse, so the two lists
// must match.
CStringW WcdmaLongName(const CStringW& band) {
  static const std::pair<const wchar_t*, const wchar_t*> kNames[] = {{L"Band1", L"WCDMA_I_IMT_2000"},
                                                                     {L"Band2", L"WCDMA_II_PCS_1900"},
                                                                     {L"Band4", L"WCDMA_IV_1700"},
                                                                     {L"Band5", L"WCDMA_V_850"},
                                                                     {L"Band8", L"WCDMA_VIII_900"}};
  for (const auto& [shortName, longName] : kNames)
    if (band == shortName) return longName;
  return band;
}

CStringW BeforeHpue(const CStringW& band) {
  const int at = band.Find(L"HPUE");
  // Also drops the blank before the suffix: in "N41 HPUE" the suffix starts at 4, and the first 3
  // characters are "N41".
  return at > 0 ? band.Left(at - 1) : band;
}

// Empty and "NA" both mean that the antenna is not used.
bool IsSet(const CStringW& cell) { return !cell.IsEmpty() && cell != L"NA"; }

// The cell in 1/8 dB as a decimal text, truncated toward zero.
std::string EighthsText(const CStringW& cell) {
  // "23.5" gives 188, and "23.3" gives 186 because 186.4 is cut. An empty cell reads as 0.
  const double v = std::wcstod(cell.GetString(), nullptr) * 8.0;
  return std::to_string(static_cast<long long>(std::trunc(v)));
}

std::string Ansi(const CStringW& text) { return WideToAnsiString(text); }

CStringW Wide(const std::string& text) { return CStringW(text.c_str()); }

// Converts one band's four cells (in antenna order 0..3) into the row.
bool ConvertCells(const CStringW (&cells)[4], std::string* ants[4], const std::string& label, CStringW* message) {
  for (int k = 0; k < 4; ++k) {
    const CStringW& cell = cells[k];
    // A blank ANT1 or ANT3 means not available, while a blank ANT0 or ANT2 goes on and is stored
    // as 0.
    if (cell == L"NA" || (cell.IsEmpty() && (k == 1 || k == 3))) {
      *ants[k] = kSarNA;
      continue;
    }
    if (!cell.IsEmpty() && !IsSarNumberText(cell)) {
      if (message) *message = Wide(label) + L" contains non-numeric characters, please check it!";
      return false;
    }
    *ants[k] = EighthsText(cell);
  }
  return true;
}

CStringW Format1(double value) {
  CStringW text;
  text.Format(L"%.1f", value);
  return text;
}

CStringW FileCell(const std::string& value) {
  if (value == kSarNA) return L"NA";
  // 188 becomes "23.5". One decimal holds whole and half dB exactly; finer steps are rounded, so
  // 187, which is 23.375, shows as "23.4".
  return Format1(SarTextToInt(value) * 0.125);
}

}  // namespace

// Finds the band mask for a shown band name, and returns an empty text when the RAT or the band is
// unknown. The RAT must come without its "ENDC-" prefix, as BuildRowSetCommand passes it. With
// ext, "N41 HPUE" is looked up as "N41" and WCDMA "Band5" as "WCDMA_V_850".
CStringW SarBandNameToMask(const CStringW& band, const CStringW& rat, bool ext) {
  CStringW name = band;
  if (ext) {
    if (name.Find(L"HPUE") >= 0)
      name = BeforeHpue(name);
    else if (rat == L"WCDMA")
      name = WcdmaLongName(name);
  }
  const std::string* code = SarFind(RAT_Name2ValueMap(), Ansi(rat));
  if (!code) return CStringW();
  const SarTextMap* table = *code == "0"   ? &WCDMA_Band2ValueMap()
                            : *code == "1" ? &LTE_Band2ValueMap()
                            : *code == "2" ? &NR_Band2ValueMap()
                                           : nullptr;
  if (!table) return CStringW();
  const std::string* mask = SarFind(*table, Ansi(name));
  return mask ? Wide(*mask) : CStringW();
}

// Accepts digits with at most one dot that is neither first nor last. "8" and "23.5" pass; "",
// ".5", "5.", "-1" and "1.2.3" do not.
bool IsSarNumberText(const CStringW& cell) {
  const int n = cell.GetLength();
  int digits = 0, dots = 0;
  for (int i = 0; i < n; ++i) {
    const wchar_t c = cell[i];
    if (c >= L'0' && c <= L'9')
      ++digits;
    else if (c == L'.' && dots == 0 && i > 0 && i + 1 < n)
      ++dots;
    else
      return false;
  }
  return digits > 0;
}

// Turns shown rows back into table rows. At the first cell that is not a number it returns false,
// with the rows before it already in out, so the caller should discard out on failure. The message
// pointer may be null.
bool ReadRowsToSarTableRows(const std::vector<Row>& rows, std::vector<SarTableRow>& out, bool ext, CStringW* message) {
  for (const Row& shown : rows) {
    SarTableRow r;
    CStringW rat1 = T(shown, 1), rat2 = T(shown, 13);
    r.rat = Ansi(rat1);
    if (rat1.Find(L"ENDC") >= 0) {
      r.rat = "ENDC";
      rat1.Replace(L"ENDC-", L"");
      rat2.Replace(L"ENDC-", L"");
    }
    CStringW band1 = T(shown, 2);
    if (ext) {
      // FileRowsToReadRows shows one such band as two rows. The HPUE row is the one kept, under
      // its plain name, and its neighbour is skipped, so the pair becomes a single table row
      // again. ENDC rows are not skipped, because their rat is "ENDC".
      if (band1.Find(L"HPUE") >= 0) {
        band1 = BeforeHpue(band1);
      } else if ((band1 == L"Band41" && r.rat == "LTE") ||
                 (OneOf(band1, {L"N41", L"N77", L"N78", L"N79"}) && r.rat == "NR")) {
        continue;  // the normal-power row the read added beside its HPUE row
      } else if (r.rat == "WCDMA") {
        band1 = WcdmaLongName(band1);
      }
    }
    r.band1Name = Ansi(band1);
    const std::string label1 = r.rat + ": " + r.band1Name;
    // Text 4 holds ANT2 and text 5 holds ANT1, so the cells are reordered here to match the
    // antenna order ConvertCells expects.
    const CStringW cells1[4] = {T(shown, 3), T(shown, 5), T(shown, 4), T(shown, 6)};
    std::string* ants1[4] = {&r.band1Ant0, &r.band1Ant1, &r.band1Ant2, &r.band1Ant3};
    if (!ConvertCells(cells1, ants1, label1, message)) return false;
    // A RAT missing from the map still yields a row with its name and first cells, but without
    // status or mask, and without a second band.
    if (SarFind(RAT_Name2ValueMap(), r.rat)) {
      if (r.rat != "ENDC") {
        r.band1Sta = r.rat;
        r.band1Value = LookupBandMask(r.band1Sta, r.band1Name);
      } else {
        r.band1Sta = "LTE";
        r.band2Sta = "NR";
        r.band2Name = Ansi(T(shown, 14));
        r.band1Value = LookupBandMask("LTE", r.band1Name);
        r.band2Value = LookupBandMask("NR", r.band2Name);
        const CStringW cells2[4] = {T(shown, 15), T(shown, 17), T(shown, 16), T(shown, 18)};
        std::string* ants2[4] = {&r.band2Ant0, &r.band2Ant1, &r.band2Ant2, &r.band2Ant3};
        if (!ConvertCells(cells2, ants2, r.rat + ": " + r.band2Name, message)) return false;
      }
    }
    out.push_back(r);
  }
  return true;
}

// Checks a row before it is sent and puts the first problem found into message. The ANT0 and ANT2
// cells are required, whereas ANT1 and ANT3 may be empty or "NA".
bool CheckReadRowValues(const Row& row, CStringW& message) {
  if (T(row, 3).IsEmpty() || T(row, 4).IsEmpty()) {
    message = L"The parameters is empty. Please reenter.";
    return false;
  }
  // A row counts as two-band only when both its second RAT and its second band are filled;
  // BuildRowSetCommand uses the same test.
  const bool twoBand = !T(row, 13).IsEmpty() && !T(row, 14).IsEmpty();
  if (T(row, 3) == L"0" || T(row, 4) == L"0" || (twoBand && (T(row, 15).IsEmpty() || T(row, 16).IsEmpty()))) {
    message = L"The parameters is zero. Please reenter.";
    return false;
  }
  // Each entry gives the number of a power text, the number of the text holding its band name, and
  // the antenna label for messages. First-band entries must stay in front, because the last loop
  // stops at the first second-band entry of a one-band row.
  static const struct {
    int text;
    int band;
    const wchar_t* antenna;
  } kCells[] = {{3, 2, L"ANT0"},   {4, 2, L"ANT2"},   {5, 2, L"ANT1"},   {6, 2, L"ANT3"},
                {15, 14, L"ANT0"}, {16, 14, L"ANT2"}, {17, 14, L"ANT1"}, {18, 14, L"ANT3"}};
  for (const auto& c : kCells) {
    const CStringW& cell = T(row, c.text);
    if (cell.Find(L'.', 1) < 0) continue;
    // The last two characters show the number of decimals: "23.25" ends in "25" without a dot and
    // is refused, while "23.5" ends in ".5".
    const CStringW tail = cell.Mid(cell.GetLength() - 2);
    if (tail.Find(L'.') < 0) {
      message = L"The parameters can only be entered to one digit after the decimal point.";
      return false;
    }
    // With one decimal, only .0 and .5 give a whole number of eighths: 23.5 times 8 is 188, but
    // 23.2 times 8 is 185.6.
    if (tail != L".0" && tail != L".5") {
      message.Format(L"The NO.= %d:%s's parameters(%s = %s) multiplied by 8 must be an integer.Please reenter.",
                     row.number, T(row, c.band).GetString(), c.antenna, cell.GetString());
      return false;
    }
  }
  // What is written must be a number: a cell such as "abc" or "-1.0" would go
  // out as 0 or as a negative value.
  for (const auto& c : kCells) {
    if (c.text >= 15 && !twoBand) break;
    const CStringW& cell = T(row, c.text);
    if (!IsSet(cell) || IsSarNumberText(cell)) continue;
    CStringW rat = c.text >= 15 ? T(row, 13) : T(row, 1);
    message = rat + L": " + T(row, c.band) + L" contains non-numeric characters, please check it!";
    return false;
  }
  return true;
}

// Builds the set command from RAT code, band mask, antenna bitmap and one value per set antenna,
// followed by the same three parts for a second band. An LTE Band1 row with ANT0 "23.0", ANT2
// "22.5" and the rest "NA" ends in bitmap 5 and ",184,180".
CStringW BuildRowSetCommand(const Row& row, bool ext) {
  CStringW rat1 = T(row, 1), rat2 = T(row, 13);
  rat1.Replace(L"ENDC-", L"");
  rat2.Replace(L"ENDC-", L"");
  const CStringW code = SarRatNameToCode(T(row, 1));
  const CStringW mask1 = SarBandNameToMask(T(row, 2), rat1, ext);
  // Bit k stands for antenna k. The second text of a group is ANT2 and sets 4, and the third is
  // ANT1 and sets 2.
  auto bitmap = [&row](int first) {
    unsigned b = 0;
    if (IsSet(T(row, first))) b |= 1;
    if (IsSet(T(row, first + 1))) b |= 4;
    if (IsSet(T(row, first + 2))) b |= 2;
    if (IsSet(T(row, first + 3))) b |= 8;
    return b;
  };
  const bool endcLte = T(row, 1) == L"ENDC-LTE";
  int reduction1 = 0, reduction2 = 0;
  // For these low bands of an ENDC row, 8 eighths, or 1 dB, are taken off each value sent.
  // AddDefaultRow adds the same 8 to the ANT0 defaults of the same bands, so the band lists there
  // and here must stay equal.
  if (ext && endcLte) {
    if (OneOf(T(row, 2), {L"Band5", L"Band8", L"Band12", L"Band13", L"Band14", L"Band18", L"Band19", L"Band20",
                          L"Band28"}))
      reduction1 = 8;
    if (OneOf(T(row, 14), {L"N5", L"N8", L"N20", L"N28", L"N71"})) reduction2 = 8;
  }
  // Applies with and without ext: N77 beside one of its partner bands is sent 3 dB lower, so
  // "23.0" goes out as 184 - 24 = 160.
  if (T(row, 14) == L"N77" && OneOf(T(row, 2), kN77Partners)) reduction2 = 24;
  auto values = [&row](int first, int reduction) {
    CStringW part;
    // Values go out in antenna order 0, 1, 2, 3, and unset cells are left out exactly as in the
    // bitmap, so the number of values equals the number of set bits.
    for (int n : {first, first + 2, first + 1, first + 3}) {
      if (!IsSet(T(row, n))) continue;
      const double v = std::wcstod(T(row, n).GetString(), nullptr) * 8.0 - reduction;
      part.AppendFormat(L",%d", static_cast<int>(std::trunc(v)));
    }
    return part;
  };
  CStringW command;
  command.Format(L"AT+BODYSARCFG=%s,\"%s\",%u", code.GetString(), mask1.GetString(), bitmap(3));
  command += values(3, reduction1);
  if (!T(row, 13).IsEmpty() && !T(row, 14).IsEmpty()) {
    const CStringW mask2 = SarBandNameToMask(T(row, 14), rat2, ext);
    command.AppendFormat(L",\"%s\",%u", mask2.GetString(), bitmap(15));
    command += values(15, reduction2);
  }
  return command;
}

// Lowers a value given in 1/8 dB by an offset in dB and leaves the result as a dB text. It returns
// true when the result lies between the bounds or the cell is unused, and false when it was
// clamped. The limit is in 1/8 dB as well.
bool ApplySarOffset(CStringW& value, const CStringW& offset, int limit) {
  if (value.IsEmpty() || value == L"NA") return true;
  long long v = std::wcstol(value.GetString(), nullptr, 10);
  // The offset is cut to whole dB and its sign ignored, so "-2" and "2" both lower the value: 188
  // - 16 = 172, shown as "21.5".
  const long long d = static_cast<long long>(std::trunc(std::wcstod(offset.GetString(), nullptr)));
  v -= 8 * (d < 0 ? -d : d);
  if (v > 64 && v < limit) {
    value = Format1(v / 8.0);
    return true;
  }
  // With limit 184, a value of 200 and an offset of 1 give 192, which is clamped to "23.0".
  if (v >= limit) {
    value = Format1(limit / 8.0);
    return false;
  }
  // 64 eighths, or 8 dB, is the floor; a result of exactly 64 also ends here and returns false.
  value = L"8.0";
  return false;
}

// Builds the shown rows from table rows. Some ENDC pairs are left out, and with ext the single-RAT
// rows also get tolerance texts, adjusted values and, for HPUE bands, a second row.
std::vector<Row> FileRowsToReadRows(const std::vector<SarTableRow>& rows, bool ext) {
  std::vector<Row> shown;
  const CStringW tip = kSarValueTip;
  for (const SarTableRow& f : rows) {
    Row r;
    r.Clear();
    if (f.rat == "ENDC") {
      static const std::pair<const char*, const char*> kLeftOut[] = {
          {"Band1", "N20"},  {"Band19", "N79"}, {"Band1", "N38"},  {"Band3", "N38"}, {"Band7", "N20"},
          {"Band14", "N66"}, {"Band25", "N41"}, {"Band20", "N38"}, {"Band26", "N78"}};
      bool leftOut = false;
      for (const auto& [lte, nr] : kLeftOut) leftOut |= f.band1Name == lte && f.band2Name == nr;
      // With ext, N8 beside Band3 or Band7 is left out as well.
      if (ext) leftOut |= (f.band1Name == "Band3" || f.band1Name == "Band7") && f.band2Name == "N8";
      if (leftOut) continue;
      T(r, 1) = L"ENDC-LTE";
      T(r, 2) = Wide(f.band1Name);
      T(r, 13) = L"ENDC-NR";
      T(r, 14) = Wide(f.band2Name);
      // The pointers are listed in shown order, ANT0, ANT2, ANT1, ANT3, so that text 3 + k can be
      // filled in sequence.
      const std::string* b1[4] = {&f.band1Ant0, &f.band1Ant2, &f.band1Ant1, &f.band1Ant3};
      const std::string* b2[4] = {&f.band2Ant0, &f.band2Ant2, &f.band2Ant1, &f.band2Ant3};
      for (int k = 0; k < 4; ++k) {
        T(r, 3 + k) = FileCell(*b1[k]);
        T(r, 9 + k) = tip;
        T(r, 15 + k) = FileCell(*b2[k]);
        T(r, 21 + k) = tip;
      }
    } else {
      T(r, 1) = Wide(f.rat);
      T(r, 2) = Wide(f.band1Name);
      const std::string* b1[4] = {&f.band1Ant0, &f.band1Ant2, &f.band1Ant1, &f.band1Ant3};
      for (int k = 0; k < 4; ++k) {
        T(r, 3 + k) = FileCell(*b1[k]);
        T(r, 9 + k) = tip;
      }
      if (ext) {
        // One group of bands and what ext shows for it: a new band name if there is one, the four
        // texts for 25, 27, 29 and 31, and at most one power cell to change.
        struct Spec {
          std::initializer_list<const char*> bands;
          const wchar_t* shown;  // null: unchanged
          const wchar_t* s[4];
          int text;  // 3 or 4: the adjusted text, 0 none
          const wchar_t* from;
          const wchar_t* to;
        };
        static const Spec kSpecs[] = {
            {{"Band1", "Band2", "Band3", "Band4", "Band7", "Band25", "Band34", "Band38", "Band39", "Band40", "Band66"},
             nullptr, {L"23±1", L"22.5+1.5/-2", L"", L""}, 4, L"23.0", L"22.5"},
            {{"Band5", "Band8", "Band12", "Band13", "Band14", "Band17", "Band18", "Band19", "Band20", "Band26", "Band28",
              "Band71"},
             nullptr, {L"24±1", L"", L"", L""}, 0, nullptr, nullptr},
            {{"Band30"}, nullptr, {L"22±1", L"21.5+1.5/-1", L"", L""}, 4, L"22.0", L"21.5"},
            {{"Band41"}, L"Band41 HPUE", {L"25±1.5", L"26±1", L"", L""}, 3, L"26.0", L"25.0"},
            {{"Band42", "Band43"}, nullptr, {L"21+2/-1.5", L"23±1", L"", L""}, 3, L"23.0", L"21"},
            {{"Band48"}, nullptr, {L"21+1/-1.5", L"21±1", L"", L""}, 0, nullptr, nullptr},
            {{"WCDMA_I_IMT_2000"}, L"Band1", {L"23.5±1", L"23+1/-2", L"", L""}, 4, L"23.5", L"23.0"},
            {{"WCDMA_II_PCS_1900"}, L"Band2", {L"23.5±1", L"23+1/-2", L"", L""}, 4, L"23.5", L"23.0"},
            {{"WCDMA_IV_1700"}, L"Band4", {L"23.5±1", L"23+1/-2", L"", L""}, 4, L"23.5", L"23.0"},
            {{"WCDMA_V_850"}, L"Band5", {L"23.5±1", L"", L"", L""}, 0, nullptr, nullptr},
            {{"WCDMA_VIII_900"}, L"Band8", {L"23.5±1", L"", L"", L""}, 0, nullptr, nullptr},
            {{"N1", "N2", "N3", "N7", "N25", "N38", "N40", "N66"}, nullptr, {L"23±1", L"23+1/-2.5", L"", L""}, 0,
             nullptr, nullptr},
            {{"N5", "N8", "N20", "N28", "N71"}, nullptr, {L"24±1", L"", L"", L""}, 0, nullptr, nullptr},
            {{"N30"}, nullptr, {L"22±1", L"22+1/-1.5", L"", L""}, 0, nullptr, nullptr},
            {{"N41"}, L"N41 HPUE", {L"25+1.5/-2", L"26±1", L"25+1.5/-2", L"25+1.5/-2"}, 3, L"26.0", L"25.0"},
            {{"N48"}, nullptr, {L"21±1", L"21±1", L"", L""}, 0, nullptr, nullptr},
            {{"N77"}, L"N77 HPUE", {L"24.5±1.5", L"25+2/-1", L"25±2", L"25±2"}, 3, L"25.0", L"24.5"},
            {{"N78"}, L"N78 HPUE", {L"25+1.5/-2", L"26±1", L"25.5±1.5", L"25.5±1.5"}, 3, L"26.0", L"25.0"},
            {{"N79"}, L"N79 HPUE", {L"24±1.5", L"26±1", L"24.5+1.5/-2", L"24.5+1.5/-2"}, 3, L"26.0", L"24.0"},
        };
        for (const Spec& s : kSpecs) {
          if (!OneOf(f.band1Name, s.bands)) continue;
          if (s.shown) T(r, 2) = s.shown;
          for (int k = 0; k < 4; ++k) T(r, 25 + 2 * k) = s.s[k];
          // The cell changes only while it holds exactly the from text. For Band1 an ANT2 of
          // "23.0" is shown as "22.5", but "22.0" stays as it is.
          if (s.text && T(r, s.text) == s.from) T(r, s.text) = s.to;
          break;
        }
      }
    }
    shown.push_back(r);
    // An HPUE row is followed by its normal-power row, a copy with the plain band name and its own
    // tolerances. ReadRowsToSarTableRows relies on that plain name to drop the copy again.
    if (ext && T(r, 2).Find(L"HPUE") >= 0) {
      struct Second {
        const wchar_t* contains;
        const wchar_t* band;
        const wchar_t* s25;
        const wchar_t* s29;
        const wchar_t* t3To;
      };
      static const Second kSecond[] = {{L"Band41", L"Band41", L"22±1.5", L"TBD", L"22.0"},
                                       {L"N41", L"N41", L"22±1.5", L"22+1.5/-2", L"22.0"},
                                       {L"N77", L"N77", L"22.5+1.5/-2.5", L"23±2", L"22.5"}};
      Row second = r;
      const Second* pick = nullptr;
      for (const Second& s : kSecond)
        if (T(r, 2).Find(s.contains) >= 0) {
          pick = &s;
          break;
        }
      // These two are used when no entry of kSecond matches, and their contains field is null, so
      // they must not be added to the searched list.
      static const Second kN79{nullptr, L"N79", L"21±2", L"21.5+1.5/-2", L"21.0"};
      static const Second kN78{nullptr, L"N78", L"22+1.5/-2", L"22.5±1.5", L"22.0"};
      if (!pick) pick = T(r, 2).Find(L"N78") < 0 ? &kN79 : &kN78;
      T(second, 2) = pick->band;
      T(second, 25) = pick->s25;
      T(second, 27) = L"23±1";
      T(second, 29) = T(second, 31) = pick->s29;
      // Works on the copy made after the kSpecs adjustment. An N77 row read as 184 keeps "23.0" in
      // its HPUE row and shows "22.5" here.
      if (T(second, 3) == L"23.0") T(second, 3) = pick->t3To;
      shown.push_back(second);
    }
  }
  // Numbering comes last because rows were dropped and added above; CheckReadRowValues quotes this
  // number in its message.
  for (size_t i = 0; i < shown.size(); ++i) shown[i].number = static_cast<int>(i) + 1;
  return shown;
}

// Fills each ENDC row from the single-RAT rows of its two bands, lowered by the offset. Only ENDC
// rows are written and only the others are read, so the order of the rows does not affect the
// result.
void AutoOffsetRows(std::vector<Row>& rows, const CStringW& offset) {
  for (Row& r : rows) {
    if (T(r, 1).Find(L"ENDC") < 0 || T(r, 13).Find(L"ENDC") < 0) continue;
    const Row* lte = nullptr;
    const Row* nr = nullptr;
    for (const Row& s : rows) {
      if (T(s, 1).Find(L"ENDC") >= 0) continue;
      if (T(s, 2) == T(r, 2)) lte = &s;
      if (T(s, 2) == T(r, 14)) nr = &s;
    }
    // N77 beside a partner band may go up to 208 eighths, or 26 dB; otherwise the cap is 184, or
    // 23 dB.
    const bool highNr = nr && T(*nr, 2) == L"N77" && lte && OneOf(T(*lte, 2), kN77Partners);
    // A half without a matching single-RAT row keeps its texts: they are in
    // dB, and the offset reads 1/8 dB.
    auto apply = [&offset](Row& target, const Row& source, int first, int cap) {
      for (int k = 0; k < 4; ++k) {
        CStringW value = T(source, 3 + k);
        // ApplySarOffset reads eighths, so the dB text is converted first: "24.0" becomes 192, and
        // an offset of 2 makes it 176, written as "22.0".
        if (value != L"NA") value.Format(L"%d", static_cast<int>(std::wcstod(value.GetString(), nullptr) * 8.0));
        ApplySarOffset(value, offset, cap);
        T(target, first + k) = value;
      }
    };
    // A clamped result is accepted here, since the return value of ApplySarOffset is not used.
    if (lte) apply(r, *lte, 3, 184);
    if (nr) apply(r, *nr, 15, highNr ? 208 : 184);
  }
}

// Stores one default value per antenna under a comma-separated key. The row is taken by value
// because its powers are adjusted before they are stored.
void AddDefaultRow(std::map<CStringW, CStringW>& values, bool twoBand, SarTableRow row, bool ext) {
  // A later row with the same key replaces the earlier value.
  auto store = [&values](const std::string& key, const std::string& value) { values[Wide(key)] = Wide(value); };
  if (twoBand) {
    if (ext) {
      if (OneOf(row.band1Name, {"Band5", "Band8", "Band12", "Band13", "Band14", "Band18", "Band19", "Band20",
                                "Band28"}) &&
          row.band1Ant0 != kSarNA)
        row.band1Ant0 = std::to_string(SarTextToInt(row.band1Ant0) + 8LL);
      // The NA test has to come first, since an unused antenna must stay NA and not turn into a
      // number.
      if (OneOf(row.band2Name, {"N5", "N8", "N20", "N28", "N71"}) && row.band2Ant0 != kSarNA)
        row.band2Ant0 = std::to_string(SarTextToInt(row.band2Ant0) + 8LL);
    }
    // Without an ANT3 value only ANT0 and ANT2 are stored, so ANT1 gets no key either.
    const bool two1 = row.band1Ant3 == kSarNA;
    for (int k : two1 ? std::vector<int>{0, 2} : std::vector<int>{0, 2, 1, 3})
      store(row.rat + "," + row.band1Sta + "," + row.band1Name + "," + row.band1Name + "," + row.band2Name + "," +
                std::to_string(k),
            row.Band1Ant(k));
    // Raises the N77 defaults by the same 24 eighths that BuildRowSetCommand takes off: a reply
    // value of 160 is kept as 184 and would be sent as 160 again.
    if (row.band2Name == "N77" &&
        OneOf(row.band1Name, {"Band2", "Band5", "Band12", "Band13", "Band14", "Band30", "Band66"}))
      for (int k = 0; k < 4; ++k)
        if (row.Band2Ant(k) != kSarNA) row.Band2Ant(k) = std::to_string(SarTextToInt(row.Band2Ant(k)) + 24LL);
    const bool two2 = row.band2Ant3 == kSarNA;
    // Second-band antennas are numbered 4 to 7 in the key, so N77 ANT0 beside Band2 ends in
    // ",Band2,N77,4".
    for (int k : two2 ? std::vector<int>{4, 6} : std::vector<int>{4, 6, 5, 7})
      store(row.rat + "," + row.band2Sta + "," + row.band2Name + "," + row.band1Name + "," + row.band2Name + "," +
                std::to_string(k),
            row.Band2Ant(k - 4));
    return;
  }
  // One-band keys name the band once and end in the antenna number, as in "Band1,0" after the RAT
  // and status.
  for (int k : row.band1Ant3 == kSarNA ? std::vector<int>{0, 2} : std::vector<int>{0, 2, 1, 3})
    store(row.rat + "," + row.band1Sta + "," + row.band1Name + "," + std::to_string(k), row.Band1Ant(k));
}
