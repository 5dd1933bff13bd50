// The TA-SAR list rows: their checks before a write, their conversion into
// table rows in eighths of a dB, the band lookup of the single-row set, and
// the EN-DC rows derived from the one-band rows with an offset.
#include <cmath>
#include <cwchar>

#include "app/TextTools.h"
#include "module_info/moduleInfoTASAR.h"
#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarTableFile.h"
#include "module_info/sar/SarTextTools.h"

namespace {

// The number at the start of the text (blanks skipped; 0 when none), kept
// within what a power value can be.
double LeadingNumber(const CStringW& text) {
  // wcstod also accepts texts such as "inf" and "nan", which the next test turns into 0.
  const double x = std::wcstod(text.GetString(), nullptr);
  if (!std::isfinite(x)) return 0;
  // The clamp keeps the later conversion to int defined: 100000 * 8 is 800000, well inside its
  // range.
  return std::fmax(-100000.0, std::fmin(100000.0, x));
}

std::string Narrow(const CStringW& text) { return CTextTools::GetInstance()->WideToAnsi(text).str(); }

// A cell's value in eighths as a row field: "NA" stays "NA".
std::string ScaledField(const CStringW& cell, int offset) {
  if (cell == L"NA") return kSarNA;
  // The offset is in eighths too: a cell of "15.5" with offset 12 gives 124 - 12 = 112.
  return std::to_string(TaSarScaledValue(cell) - offset);
}

}  // namespace

// The fraction is cut toward zero: "10.3" gives 82.4 and so 82, and "-10.3" gives -82.
int TaSarScaledValue(const CStringW& cell) { return static_cast<int>(std::trunc(LeadingNumber(cell) * 8)); }

// Stops at the first cell that fails its check and returns false. Rows built before it have
// already been appended to the output by then, so a caller must not take them for the full table.
// The caller must not hold m_slotLock, which is not recursive.
bool moduleInfoTASAR::BuildTableRows(const std::vector<QV_EditListExRow>& listRows, std::vector<SarTableRow>& rows) {
  bool ised = false;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    // Read once, so that all rows of one call use the same regulation and the lock is not held
    // during the conversion.
    ised = m_strRegulation == L"ISED";
  }
  using R = QV_EditListExRow;
  using F = SarTableRow;
  // Cells in list order (antennas 0, 2, 1, 3) to the fields of antennas 0 to 3.
  const int band1Cells[4] = {R::kV0_1, R::kV2_1, R::kV1_1, R::kV3_1};
  // Cells and fields are paired by position, so both arrays must keep the same order: entry 1 is
  // antenna 2 in each.
  const int band1Fields[4] = {F::kBand1Ant0, F::kBand1Ant0 + 2, F::kBand1Ant0 + 1, F::kBand1Ant0 + 3};
  const int band2Cells[4] = {R::kV0_2, R::kV2_2, R::kV1_2, R::kV3_2};
  const int band2Fields[4] = {F::kBand2Ant0, F::kBand2Ant0 + 2, F::kBand2Ant0 + 1, F::kBand2Ant0 + 3};
  for (const QV_EditListExRow& list : listRows) {
    SarTableRow row;
    row.rat = Narrow(list.texts[R::kRat1]);
    // The lookups and comparisons below need the exact name, so a longer text that contains it is
    // cut down to it.
    if (row.rat.find("ENDC") != std::string::npos) row.rat = "ENDC";
    row.band1Name = Narrow(list.texts[R::kBand1]);
    const CStringW label = CTextTools::GetInstance()->AnsiToWide(CStringA((row.rat + ": " + row.band1Name).c_str()));
    const bool endc = row.rat == "ENDC";
    // Both bands' cells are checked the same way.
    for (int band = 0; band < (endc ? 2 : 1); ++band) {
      const int* cells = band == 0 ? band1Cells : band2Cells;
      const int* fields = band == 0 ? band1Fields : band2Fields;
      for (int i = 0; i < 4; ++i) {
        row.At(fields[i]) = ScaledField(list.texts[cells[i]], 0);
        const CStringA value(row.At(fields[i]).c_str());
        // The check sees the value as entered, before the ISED reduction below.
        if (!SarCheckX8Value(label, value, value)) return false;
      }
      // The reduction is 12 eighths, or 1.5 dB: a cell of "20" is checked as 160 and stored as
      // 148. It starts again from the list text, and "NA" stays "NA".
      if (ised)
        for (int i = 0; i < 4; ++i) row.At(fields[i]) = ScaledField(list.texts[cells[i]], 12);
    }
    const std::string* code = SarFind(RAT_Name2ValueMap(), row.rat);
    if (code && !endc) {
      row.band1Sta = row.rat;
      row.band1Value = LookupBandMask(row.band1Sta, row.band1Name);
    } else if (endc) {
      row.band1Sta = "LTE";
      row.band2Sta = "NR";
      row.band2Name = Narrow(list.texts[R::kBand2]);
      row.band1Value = LookupBandMask("LTE", row.band1Name);
      row.band2Value = LookupBandMask("NR", row.band2Name);
    } else {
      // A RAT that the map does not know still gives a row; TaSarTableFile::ValidateRow refuses it
      // later, because it looks the name up in the same map.
      for (int f = F::kBand2Name; f < F::kFieldCount; ++f) row.At(f) = kSarNA;
    }
    rows.push_back(row);
  }
  return true;
}

// Works on the dB texts as typed, before any scaling, and shows a message for the first problem
// found. Antennas 0 and 2 of the first band are required; antennas 1 and 3 may stay empty.
bool CheckTaSarListRow(const QV_EditListExRow& row) {
  using R = QV_EditListExRow;
  const CStringW& c3 = row.texts[R::kV0_1];
  const CStringW& c4 = row.texts[R::kV2_1];
  if (c3.IsEmpty() || c4.IsEmpty()) {
    SarMessageBox(L"The parameters is empty. Please reenter.");
    return false;
  }
  if (c3 == L"0" || c4 == L"0" ||
      (!row.texts[R::kRat2].IsEmpty() && !row.texts[R::kBand2].IsEmpty() &&
       (row.texts[R::kV0_2].IsEmpty() || row.texts[R::kV2_2].IsEmpty()))) {
    SarMessageBox(L"The parameters is zero. Please reenter.");
    return false;
  }
  const struct {
    int text;
    int band;
    const wchar_t* antenna;
  } cells[] = {{R::kV0_1, R::kBand1, L"ANT0"}, {R::kV2_1, R::kBand1, L"ANT2"}, {R::kV1_1, R::kBand1, L"ANT1"},
               {R::kV3_1, R::kBand1, L"ANT3"}, {R::kV0_2, R::kBand2, L"ANT0"}, {R::kV2_2, R::kBand2, L"ANT2"},
               {R::kV1_2, R::kBand2, L"ANT1"}, {R::kV3_2, R::kBand2, L"ANT3"}};
  for (const auto& c : cells) {
    const CStringW& t = row.texts[c.text];
    // The search starts at the second character, so whole numbers and "NA" are skipped here. A
    // whole number times 8 needs no further check.
    if (t.IsEmpty() || t.Find(L'.', 1) < 1) continue;
    // The last two characters tell how many decimals there are: "12.5" ends in ".5", while "12.25"
    // ends in "25", which has no point and is refused.
    const CStringW last = t.Right(2);
    if (last.Find(L'.') < 0) {
      SarMessageBox(L"The parameters can only be entered to one digit after the decimal point.");
      return false;
    }
    // Of the one-digit fractions only .0 and .5 give a whole number of eighths: 0.5 * 8 is 4, but
    // 0.1 * 8 is 0.8.
    if (last != L".5" && last != L".0") {
      CStringW text;
      text.Format(L"The NO.= %d:%s's parameters(%s = %s) multiplied by 8 must be an integer.Please reenter.", row.number,
                  row.texts[c.band].GetString(), c.antenna, t.GetString());
      SarMessageBox(text);
      return false;
    }
  }
  return true;
}

CStringW TaSarBandNameToMask(const CStringW& band, const CStringW& rat) {
  const SarTextMap* table = SarBandTableOfCode(CTextTools::GetInstance()->WideToAnsi(SarRatNameToCode(rat)).str());
  // The result is empty both when the RAT has no band table and when its table lacks the band.
  const std::string* mask = table ? SarFind(*table, Narrow(band)) : nullptr;
  return mask ? CStringW(CStringA(mask->c_str())) : CStringW();
}

// Returns false and leaves the cell unchanged when the sum is out of range. Empty and "NA" cells
// count as success and get no offset.
bool ApplyEndcOffset(CStringW& value, const CStringW& offset) {
  if (value.IsEmpty() || value == L"NA") return true;
  // Both in dB: the sum in eighths decides, and the cell stays in dB.
  const double n = std::trunc((LeadingNumber(value) + LeadingNumber(offset)) * 8);
  // The limits are in eighths, 7.625 to 23.375 dB. "20.5" with an offset of "-1" gives 156, which
  // passes and is stored as "19.5".
  if (n < 61 || n > 187) return false;
  value.Format(L"%.1f", n / 8.0);
  return true;
}

void moduleInfoTASAR::DeriveEndcRows(std::vector<QV_EditListExRow>& rows, const CStringW& offset) {
  using R = QV_EditListExRow;
  const int band1[4] = {R::kV0_1, R::kV2_1, R::kV1_1, R::kV3_1};
  const int band2[4] = {R::kV0_2, R::kV2_2, R::kV1_2, R::kV3_2};
  for (QV_EditListExRow& r : rows) {
    // A row is derived only when both of its RAT cells name ENDC.
    if (r.texts[R::kRat1].Find(L"ENDC") < 0 || r.texts[R::kRat2].Find(L"ENDC") < 0) continue;
    const QV_EditListExRow* source1 = nullptr;
    const QV_EditListExRow* source2 = nullptr;
    for (const QV_EditListExRow& s : rows) {
      // Derived rows are not used as sources, so the order of the rows does not let one offset
      // feed into another row. When several one-band rows carry the same band name, the last one
      // wins.
      if (s.texts[R::kRat1].Find(L"ENDC") >= 0) continue;
      if (s.texts[R::kBand1] == r.texts[R::kBand1]) source1 = &s;
      if (s.texts[R::kBand1] == r.texts[R::kBand2]) source2 = &s;
    }
    for (int i = 0; i < 4; ++i) {
      if (source1 && !source1->texts[band1[i]].IsEmpty()) r.texts[band1[i]] = source1->texts[band1[i]];
      // A one-band row keeps its values in the first band's cells, so those are read for the
      // second band too. An empty source cell leaves the cell of the derived row as it was.
      if (source2 && !source2->texts[band1[i]].IsEmpty()) r.texts[band2[i]] = source2->texts[band1[i]];
    }
    for (int i = 0; i < 4; ++i) {
      // The offset goes onto whatever the cell now holds, copied or its own. The result is not
      // looked at: a sum out of range leaves that cell without the offset.
      ApplyEndcOffset(r.texts[band1[i]], offset);
      ApplyEndcOffset(r.texts[band2[i]], offset);
    }
  }
}
