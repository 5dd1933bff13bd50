/*
 * Shows one table row of one or two lines, with labels, up to eight value edits and the Set and
 * Reset buttons. SetRow writes the labels at once but parks the value texts in m_pendingText;
 * SetPos or DoPaint moves them into the edits once the bar is laid out in view or painted. Until
 * then GetValueText answers from the parked texts, so GetRow is right for a bar that was never on
 * screen. SetRow also sets the band flags that SetTableType reads for type 4, so the type has to
 * be applied after the row.
 */
#include "controls/QV_EditBar_EX.h"

#include <cwchar>

#include "RowStyle.h"
#include "controls/ExtSarFirmware.h"

using namespace DuiLib;

namespace {

using Row = QV_EditListExRow;

constexpr DWORD kGrey = 0xFF555555;
constexpr DWORD kGreen = 0xFF339900;
constexpr DWORD kOrange = 0xFFFF9900;

// Matches the whole text, case included: "Band41" matches, "Band41 HPUE" does not.
bool IsOneOf(const CStringW& text, std::initializer_list<const wchar_t*> values) {
  for (const wchar_t* v : values)
    if (text == v) return true;
  return false;
}

// Find gives the position or -1, so a match at the very start, position 0, counts too.
bool Contains(const CStringW& text, const wchar_t* part) { return text.Find(part) >= 0; }

bool ExtendedFirmware() { return g_bExtSarFirmware.load() != 0; }

// The decimal text of a row number; a list refresh writes one per row, and a
// formatted print costs more than the rest of the row's number handling.
CStringW NumberText(int number) {
  // The longest int, -2147483648, takes 11 characters.
  wchar_t digits[16];
  wchar_t* end = digits + 16;
  wchar_t* p = end;
  // The wider type lets the smallest int be negated without overflow.
  long long value = number;
  const bool negative = value < 0;
  if (negative) value = -value;
  // Digits are written backwards from the end of the buffer: 407 stores 7, then 0, then 4. The
  // test comes after the first digit, so 0 gives "0" and not an empty text.
  do {
    *--p = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (negative) *--p = L'-';
  return CStringW(p, static_cast<int>(end - p));
}

}  // namespace

QV_EditBar_EX::QV_EditBar_EX() : m_pFrame(new CCst_HorizontalLayoutUI) {
  Add(m_pFrame);
  for (int c = 0; c < kCellCount; ++c) {
    // These cells hold a single control; the others stack their controls vertically, which gives
    // the two lines.
    const bool horizontal = c == kNumber || c == kSet || c == kReset;
    m_pCells[c] = horizontal ? static_cast<CContainerUI*>(new CCst_HorizontalLayoutUI)
                             : static_cast<CContainerUI*>(new CCst_VerticalLayoutUI);
    m_pFrame->Add(m_pCells[c]);
  }
  // Indexed by cell. The widths have to agree with the second header line of QV_EditList_EX, or
  // the columns no longer stand under their titles. The cell with 0 stays flexible and takes the
  // remaining width.
  const int widths[kCellCount] = {40, 90, 0, 125, 111, 125, 111, 80, 80, 80, 90, 80, 80};
  for (int c = 0; c < kCellCount; ++c)
    if (widths[c] > 0) m_pCells[c]->SetFixedWidth(widths[c]);

  m_pNumber = new CLabelUI;
  m_pCells[kNumber]->Add(m_pNumber);
  for (int line = 0; line < 2; ++line) {
    m_pRat[line] = new CLabelUI;
    m_pCells[kRat]->Add(m_pRat[line]);
    m_pBand[line] = new CLabelUI;
    m_pCells[kBand]->Add(m_pBand[line]);
  }
  for (int s = 0; s < 4; ++s) {
    m_pSpec[s] = new CLabelUI;
    m_pCells[kS0 + s]->Add(m_pSpec[s]);
  }
  for (int v = 0; v < 4; ++v) {
    // Value v lives in cell kV0 + v, so the cells and the Value constants must run in the same
    // order.
    CContainerUI* cell = m_pCells[kV0 + v];
    const bool boxed = v == kValueV1 || v == kValueV3;
    for (int line = 0; line < 2; ++line) {
      m_pEdits[v][line] = new CRichEditUI;
      // A null box tells ShowValue that the edit stands directly in its cell.
      m_pBoxes[v][line] = nullptr;
      if (boxed) {
        m_pBoxes[v][line] = new CCst_VerticalLayoutUI;
        m_pBoxes[v][line]->Add(m_pEdits[v][line]);
        cell->Add(m_pBoxes[v][line]);
      } else {
        cell->Add(m_pEdits[v][line]);
      }
    }
  }
  m_pSet = new CButtonUI;
  m_pCells[kSet]->Add(m_pSet);
  m_pReset = new CButtonUI;
  m_pCells[kReset]->Add(m_pReset);
  m_pSet->OnEvent += MakeDelegate(this, &QV_EditBar_EX::ForwardEvent);
  m_pReset->OnEvent += MakeDelegate(this, &QV_EditBar_EX::ForwardEvent);
}

QV_EditBar_EX::~QV_EditBar_EX() = default;

LPCTSTR QV_EditBar_EX::GetClass() const { return L"QV_EditBar_EX"; }

LPVOID QV_EditBar_EX::GetInterface(LPCTSTR pstrName) {
  if (pstrName && CompareNoCase(pstrName, L"QV_EditBar_EX") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void QV_EditBar_EX::DoInit() {
  // Height of a one-line row; SetRow changes it to 80 for two lines.
  SetFixedHeight(40);
  m_pFrame->SetBkColor(kFrameArgb);
  m_pFrame->SetAttribute(L"bordersize", L"1");
  m_pFrame->SetAttribute(L"bordercolor", L"#FFAAAAAA");
  for (int c : {kRat, kBand, kS0, kS1, kS2, kS3}) m_pCells[c]->SetAttribute(L"childpadding", L"15");
  for (int c : {kV0, kV1, kV2, kV3}) {
    m_pCells[c]->SetAttribute(L"childpadding", L"8");
    m_pCells[c]->SetAttribute(L"inset", L"5,5,7,3");
  }
  for (int c : {kNumber, kRat, kBand}) m_pCells[c]->SetAttribute(L"inset", L"5,6,7,6");
  for (int c : {kS0, kS1, kS2, kS3, kSet, kReset}) m_pCells[c]->SetAttribute(L"inset", L"13,7,15,7");
  for (int c = 0; c < kCellCount; ++c) {
    if (c == kReset) continue;
    row_style::Cell(m_pCells[c]);
  }
  for (int v = 0; v < 4; ++v)
    for (int line = 0; line < 2; ++line) {
      CRichEditUI* edit = m_pEdits[v][line];
      edit->SetAttribute(L"numberonly", L"true");
      edit->SetAttribute(L"style", L"QV_Edit");
      edit->SetAttribute(L"textpadding", L"20,3,0,0");
      edit->SetAttribute(L"bordersize", L"0,0,0,1");
      edit->SetAttribute(L"bordercolor", L"#FF00A2E8");
      edit->SetAttribute(L"multiline", L"false");
      edit->SetAttribute(L"height", L"30");
      edit->SetAttribute(L"font", L"7");
      if (line == 0) edit->SetAttribute(L"align", L"center");
    }
  CControlUI* labels[] = {m_pNumber, m_pRat[0], m_pRat[1], m_pBand[0], m_pBand[1],
                          m_pSpec[0], m_pSpec[1], m_pSpec[2], m_pSpec[3], m_pSet, m_pReset};
  for (CControlUI* part : labels) {
    part->SetAttribute(L"font", L"7");
    part->SetAttribute(L"textcolor", L"#FFFFFFFF");
    part->SetAttribute(L"align", L"center");
  }
  m_pSet->SetAttribute(L"style", L"QV_Button");
  m_pSet->SetAttribute(L"text", L"Set");
  // QV_EditList_EX tells the two buttons apart by these names.
  m_pSet->SetAttribute(L"name", kSetButtonName);
  m_pReset->SetAttribute(L"style", L"QV_Button");
  m_pReset->SetAttribute(L"text", L"ReSet");
  m_pReset->SetAttribute(L"name", kResetButtonName);
}

void QV_EditBar_EX::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

// Called for each bar when the list scrolls or is laid out again, so bars out of view take a short
// path.
void QV_EditBar_EX::SetPos(RECT rc, bool bNeedInvalidate) {
  // The bar's parent is the list's inner layout, whose parent is the list
  // that clips and scrolls it.
  CControlUI* inner = GetParent();
  CControlUI* list = inner ? inner->GetParent() : nullptr;
  RECT shown{};
  // Outside the list's rectangle the bar only records its position: with a list from 0 to 400, a
  // bar from 480 to 520 neither lays out its cells nor fills its edits. That work happens when a
  // later call brings it into view.
  if (list && !rect_ops::Intersect(&shown, rc, list->GetPos())) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    return;
  }
  // The texts go in before the layout, so that the layout works with the new ones.
  FlushValueTexts();
  CCst_HorizontalLayoutUI::SetPos(rc, bNeedInvalidate);
}

bool QV_EditBar_EX::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  // Catches a row that was set after the last SetPos, which would otherwise be painted with the
  // old values.
  FlushValueTexts();
  return CCst_HorizontalLayoutUI::DoPaint(hDC, rcPaint, pStopControl);
}

// Moves the parked texts into the eight edits; without parked texts it does nothing, so it is
// cheap to call on each paint.
void QV_EditBar_EX::FlushValueTexts() {
  if (!m_bTextPending) return;
  // Cleared before the writes, so a flush that is triggered from within them returns at once.
  m_bTextPending = false;
  for (int v = 0; v < 4; ++v)
    for (int line = 0; line < 2; ++line) SetPartText(m_pEdits[v][line], m_pendingText[v][line]);
}

CStringW QV_EditBar_EX::GetValueText(Value value, int line) const {
  const int l = line == 2 ? 1 : 0;
  return m_bTextPending ? m_pendingText[value][l] : CStringW(m_pEdits[value][l]->GetText().GetData());
}

bool QV_EditBar_EX::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

// Bars are reused for other rows, so this undoes what an earlier row may have left behind:
// read-only edits, a hidden Set button, the shifted second V2 edit and the colours. The button is
// hidden inside its cell; whether the cell shows is up to SetTableType.
void QV_EditBar_EX::ResetRowLook() {
  m_pEdits[kValueV0][0]->SetReadOnly(false);
  m_pEdits[kValueV2][0]->SetReadOnly(false);
  m_pSet->SetVisible(true);
  SetEditPadding(m_pEdits[kValueV2][1], 0);
  m_pFrame->SetBkColor(kFrameArgb);
  m_pSpec[0]->SetBkColor(0);
  m_pSpec[2]->SetBkColor(0);
}

void QV_EditBar_EX::SetEditPadding(CRichEditUI* edit, int top) {
  if (edit->GetPadding().top != top) edit->SetPadding(RECT{0, top, 0, 0});
}

void QV_EditBar_EX::SetPartText(CControlUI* part, const CStringW& text) {
  // The parts measure their text on every change; an unchanged text is
  // left alone.
  if (part->GetText() != text.GetString()) part->SetText(text);
}

void QV_EditBar_EX::SetLabelText(CLabelUI* label, const CStringW& text) {
  // A label leaves an unchanged text alone itself, without the copy of its
  // text a comparison here takes; one that sizes itself to its text asks
  // its parent for a new layout on every set.
  if (label->GetAutoCalcWidth())
    SetPartText(label, text);
  else
    label->SetText(text);
}

// Parks the text for the next flush, while the tooltip goes to the edit immediately.
void QV_EditBar_EX::SetValue(Value value, int line, const CStringW& text, const CStringW& tip) {
  if (!m_bTextPending) {
    // Start from what the edits show, so that values this row does not set
    // keep their text.
    for (int v = 0; v < 4; ++v)
      for (int l = 0; l < 2; ++l) m_pendingText[v][l] = m_pEdits[v][l]->GetText().GetData();
    m_bTextPending = true;
  }
  m_pendingText[value][line == 2 ? 1 : 0] = text;
  GetEdit(value, line)->SetToolTip(tip);
}

// V0 and V2 have no box. Hiding their first edit lets the second move up in the cell, which SetRow
// makes up for with padding in the case of V2.
void QV_EditBar_EX::ShowValue(Value value, int line, bool show) {
  // V1 and V3 keep their place in the cell through their box: line 1 hides
  // the edit, line 2 its box.
  if (line == 2 && GetEditBox(value, 2))
    GetEditBox(value, 2)->SetVisible(show);
  else
    GetEdit(value, line)->SetVisible(show);
}

// Fills the bar from the row and writes the given number back into it. The type is used here only
// for the rules of type 4; the caller still has to apply it afterwards through KeepTableType or
// SetTableType.
void QV_EditBar_EX::SetRow(QV_EditListExRow* row, int number, int type) {
  if (!row) return;
  const CStringW* t = row->texts;
  const bool extended = ExtendedFirmware();
  // Both flags describe the current row alone; SetTableType picks the type 4 colours from them.
  m_bSpecialBand = false;
  m_bEndc = false;
  // Has to run before the row's own rules below, since it would cancel their read-only and hidden
  // states.
  ResetRowLook();

  row->number = number;
  SetLabelText(m_pNumber, NumberText(number));

  SetLabelText(m_pRat[0], t[Row::kRat1]);
  SetLabelText(m_pBand[0], t[Row::kBand1]);
  const int specTexts[4] = {Row::kS0, Row::kS1, Row::kS2, Row::kS3};
  for (int s = 0; s < 4; ++s) {
    SetLabelText(m_pSpec[s], t[specTexts[s]]);
    // The tooltip of each of these texts is stored directly behind it.
    m_pSpec[s]->SetToolTip(t[specTexts[s] + 1]);
  }

  // Bands whose line-1 values the extended firmware fixes itself.
  const bool fixedBand = IsOneOf(t[Row::kBand1], {L"Band41", L"N41", L"N77", L"N78", L"N79"}) && extended &&
                         type == 4 && t[Row::kRat2] != L"ENDC-NR";
  // An "N78" row of type 4 on extended firmware gets here unless its second line is "ENDC-NR". Its
  // V0 becomes read-only and it loses the Set button; V2 follows below if it has a value.
  if (fixedBand) {
    m_pEdits[kValueV0][0]->SetReadOnly(true);
    m_pSet->SetVisible(false);
  }

  SetValue(kValueV0, 1, t[Row::kV0_1], t[Row::kV0_1 + Row::kLineTipOffset]);
  if (t[Row::kV2_1] == L"NA") {
    SetEditPadding(m_pEdits[kValueV2][1], 38);
    // The text is stored although the edit is hidden, so GetRow gives "NA" back.
    SetValue(kValueV2, 1, L"NA", t[Row::kV2_1 + Row::kLineTipOffset]);
    ShowValue(kValueV2, 1, false);
  } else {
    SetValue(kValueV2, 1, t[Row::kV2_1], t[Row::kV2_1 + Row::kLineTipOffset]);
    ShowValue(kValueV2, 1, true);
    if (fixedBand) {
      m_pEdits[kValueV2][0]->SetReadOnly(true);
      m_pSet->SetVisible(false);
    }
  }
  m_pRat[0]->SetToolTip(t[Row::kRat1 + Row::kLineTipOffset]);
  m_pBand[0]->SetToolTip(t[Row::kBand1 + Row::kLineTipOffset]);

  // Line 2 always takes the row's texts, so that a one-line row on a bar
  // that showed two lines before reads back without the old second line.
  const int tip2 = Row::kLineTipOffset;
  SetLabelText(m_pRat[1], t[Row::kRat2]);
  m_pRat[1]->SetToolTip(t[Row::kRat2 + tip2]);
  SetLabelText(m_pBand[1], t[Row::kBand2]);
  m_pBand[1]->SetToolTip(t[Row::kBand2 + tip2]);
  SetValue(kValueV0, 2, t[Row::kV0_2], t[Row::kV0_2 + tip2]);
  SetValue(kValueV2, 2, t[Row::kV2_2], t[Row::kV2_2 + tip2]);
  SetValue(kValueV1, 2, t[Row::kV1_2], t[Row::kV1_2 + tip2]);
  SetValue(kValueV3, 2, t[Row::kV3_2], t[Row::kV3_2 + tip2]);
  // The second RAT text alone decides whether the row has two lines.
  const bool twoLines = !t[Row::kRat2].IsEmpty();
  if (twoLines) {
    ShowValue(kValueV1, 2, t[Row::kV1_2] != L"NA");
    ShowValue(kValueV3, 2, t[Row::kV3_2] != L"NA");
    ShowValue(kValueV2, 2, t[Row::kV2_2] != L"NA");
  } else {
    ShowValue(kValueV1, 2, false);
    ShowValue(kValueV3, 2, false);
    ShowValue(kValueV2, 2, false);
  }
  m_pRat[1]->SetVisible(twoLines);
  m_pBand[1]->SetVisible(twoLines);
  ShowValue(kValueV0, 2, twoLines);
  // Must stay in step with QV_EditList_EX::SetRows, which counts 40 for each line when it sizes
  // the inner layout.
  SetFixedHeight(twoLines ? 80 : 40);

  SetValue(kValueV1, 1, t[Row::kV1_1], t[Row::kV1_1 + Row::kLineTipOffset]);
  ShowValue(kValueV1, 1, t[Row::kV1_1] != L"NA");
  SetValue(kValueV3, 1, t[Row::kV3_1], t[Row::kV3_1 + Row::kLineTipOffset]);
  ShowValue(kValueV3, 1, t[Row::kV3_1] != L"NA");

  const CStringW& rat = t[Row::kRat1];
  const CStringW& band = t[Row::kBand1];
  bool special = false;
  // The first RAT text picks the frame colour; one that matches no branch keeps the default from
  // ResetRowLook.
  if (rat == L"WCDMA" || rat == L"UMTS") {
    m_pFrame->SetBkColor(0xFF336343);
  } else if (rat == L"LTE") {
    m_pFrame->SetBkColor(0xFF206065);
    // A band is special by its exact name or by containing "HPUE" anywhere, so "Band7 HPUE" counts
    // although Band7 is not listed.
    special = IsOneOf(band, {L"Band41", L"Band42", L"Band43", L"Band48"}) || Contains(band, L"HPUE");
  } else if (rat == L"NR" || rat == L"NR-RAN") {
    m_pFrame->SetBkColor(0xFF538363);
    special = IsOneOf(band, {L"N41", L"N48", L"N77", L"N78", L"N79"}) || Contains(band, L"HPUE");
  } else if (Contains(rat, L"ENDC")) {
    // Tested last and as a part of the text, so longer names that contain ENDC are caught as well.
    m_pFrame->SetBkColor(0xFF154549);
    m_bEndc = true;
  }
  // Outside type 4 with extended firmware the flag stays false, whatever the band.
  if (special && extended && type == 4) m_bSpecialBand = true;
}

// Colour 0 means no background and also removes the bottom border. With mouseOffAll false, only
// the first-line edits of V0 and V2 are switched to accept the mouse; the other six keep their
// state.
void QV_EditBar_EX::StyleEditsForType(DWORD colour, bool mouseOffAll) {
  for (int v = 0; v < 4; ++v)
    for (int line = 0; line < 2; ++line) {
      CRichEditUI* edit = m_pEdits[v][line];
      edit->SetBkColor(colour);
      edit->SetBorderSize(RECT{0, 0, 0, colour ? 1 : 0});
      if (mouseOffAll) edit->SetMouseEnabled(false);
    }
  if (!mouseOffAll) {
    m_pEdits[kValueV0][0]->SetMouseEnabled(true);
    m_pEdits[kValueV2][0]->SetMouseEnabled(true);
  }
}

// Type 4 depends on the firmware, the band flags and the S texts, so it is applied again for each
// row.
void QV_EditBar_EX::KeepTableType(int type) {
  // Types 1 to 3 do not depend on the row: a bar that shows one already
  // keeps it.
  if (type != 4 && type == m_nStyledType) return;
  SetTableType(type);
}

// A type outside 1 to 4 leaves the bar and its remembered type as they are.
void QV_EditBar_EX::SetTableType(int type) {
  if (type < 1 || type > 4) return;
  m_nStyledType = type;
  // Shows exactly the listed cells and hides all others, so nothing remains from the previous
  // type.
  auto showCells = [&](std::initializer_list<int> shown) {
    for (int c = 0; c < kCellCount; ++c) {
      bool visible = false;
      for (int s : shown) visible = visible || s == c;
      m_pCells[c]->SetVisible(visible);
    }
  };
  switch (type) {
    case 1:
      showCells({kNumber, kRat, kBand, kV0, kV1, kV2, kV3});
      StyleEditsForType(0, true);
      return;
    case 2:
      showCells({kNumber, kRat, kBand, kV0, kV1, kV2, kV3, kSet});
      StyleEditsForType(kGrey, false);
      return;
    case 3:
      showCells({kNumber, kRat, kBand, kS0, kV0, kSet, kReset});
      StyleEditsForType(kGrey, false);
      return;
    default:
      break;
  }
  const bool extended = ExtendedFirmware();
  DWORD v0 = kGrey;
  DWORD v2 = kGrey;
  // On extended firmware V0 is green and V2 orange; a special band swaps the two. ENDC rows and
  // other firmware keep both grey.
  if (extended && !m_bEndc) {
    v0 = m_bSpecialBand ? kOrange : kGreen;
    v2 = m_bSpecialBand ? kGreen : kOrange;
    // S0 takes the colour of V0 and S2 that of V2, but an empty label stays uncoloured.
    if (!m_pSpec[0]->GetText().IsEmpty()) m_pSpec[0]->SetBkColor(v0);
    if (!m_pSpec[2]->GetText().IsEmpty()) m_pSpec[2]->SetBkColor(v2);
  }
  // Paints all edits grey, so the two coloured ones have to be set after it.
  StyleEditsForType(kGrey, false);
  m_pEdits[kValueV0][0]->SetBkColor(v0);
  m_pEdits[kValueV2][0]->SetBkColor(v2);
  // The S columns appear under the same firmware condition as their headers in QV_EditList_EX.
  if (extended)
    showCells({kNumber, kRat, kBand, kS0, kS1, kS2, kS3, kV0, kV1, kV2, kV3, kSet});
  else
    showCells({kNumber, kRat, kBand, kV0, kV1, kV2, kV3, kSet});
}

// Rebuilds a row from what the bar holds. Tooltips are not read back, so after Clear their entries
// stay empty. Hidden second-line values are returned as well.
void QV_EditBar_EX::GetRow(QV_EditListExRow& row) const {
  row.Clear();
  // A label without a number, as on a bar that was never filled, gives 0.
  row.number = static_cast<int>(std::wcstol(m_pNumber->GetText().GetData(), nullptr, 10));
  auto text = [](const CControlUI* part) { return CStringW(part->GetText().GetData()); };
  row.texts[Row::kRat1] = text(m_pRat[0]);
  row.texts[Row::kBand1] = text(m_pBand[0]);
  // Values go through GetValueText because their texts may still be parked.
  row.texts[Row::kV0_1] = GetValueText(kValueV0, 1);
  row.texts[Row::kV2_1] = GetValueText(kValueV2, 1);
  row.texts[Row::kV1_1] = GetValueText(kValueV1, 1);
  row.texts[Row::kV3_1] = GetValueText(kValueV3, 1);
  row.texts[Row::kRat2] = text(m_pRat[1]);
  row.texts[Row::kBand2] = text(m_pBand[1]);
  row.texts[Row::kV0_2] = GetValueText(kValueV0, 2);
  row.texts[Row::kV2_2] = GetValueText(kValueV2, 2);
  row.texts[Row::kV1_2] = GetValueText(kValueV1, 2);
  row.texts[Row::kV3_2] = GetValueText(kValueV3, 2);
  row.texts[Row::kS0] = text(m_pSpec[0]);
  row.texts[Row::kS1] = text(m_pSpec[1]);
  row.texts[Row::kS2] = text(m_pSpec[2]);
  row.texts[Row::kS3] = text(m_pSpec[3]);
}
