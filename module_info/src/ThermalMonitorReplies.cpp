// The thermal monitor's replies: the result-code check, the sensor, CA,
// TX power, serving-cell and throttling parsers, and the set result.
#include "app/TextTools.h"
#include "module_info/BandNames.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoThermal2.h"

namespace {

CStringArray FieldsOf(const CStringW& line) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray fields;
  tools->SplitTrimmed(tools->WideToAnsi(line), ',', fields);
  return fields;
}

}  // namespace

void ParsePccMimoFields(const CStringW& line, CStringW& a, CStringW& b) {
  const int colon = line.Find(L':');
  CStringW rest = colon >= 0 ? line.Mid(colon + 1) : CStringW();
  rest.Trim();
  const CStringArray fields = FieldsOf(rest);
  // With too few fields, or no colon in the line, a and b keep what the caller put in them.
  if (fields.GetSize() <= 7) return;
  if (TextToInt(fields[0]) < 1) {
    a = L"--";
    b = L"--";
  } else {
    a = fields[5];
    b = fields[6];
  }
}

CStringW BandNameOfCellFields(const CStringArray& fields) {
  // The band code is field 8; a shorter list gives an empty name and is not indexed.
  return fields.GetSize() >= 10 ? BandCodeToName(fields[8]) : CStringW();
}

void moduleInfoThermal2::OnATResponse(CAtRequestItem item) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, fields, quoted;
  tools->ParseAtReply(tools->WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);

  std::lock_guard<std::mutex> guard(m_slotLock);
  const int index = item.m_nCmdIndex;
  // A reply ends its poll's round, whatever it says.
  if (index == 5) m_nSensorPending = 0;
  if (index == 3) m_nCaPending = 0;
  if (index == 8) m_nPowerPending = 0;
  // Handled before the result-code check below, so that a refused set is reported too. A reply
  // without any result code counts as failed.
  if (index == 10) {
    CStringW first = codes.IsEmpty() ? CStringW() : codes[0];
    PostMessageText(first.MakeUpper() == L"OK" ? L"Set succeeded!" : L"Set failed!");
    return;
  }
  // A reply with no result code goes on to its parser; one with a code other than OK is dropped,
  // and the values shown before stay.
  if (!codes.IsEmpty() && codes[0] != L"OK" && codes[0] != L"ok") return;
  switch (index) {
    case 3:
      ParseCaInfo(lines);
      break;
    case 5:
      ParseSensorTemperatures(lines);
      break;
    case 6:
      ParseTxPower(lines);
      break;
    case 8:
      ParseServingCells(lines);
      break;
    case 9:
      ParseThrottling(lines);
      break;
    default:
      break;
  }
}

void moduleInfoThermal2::ParseThrottling(const CStringArray& lines) {
  // -1 stands for neither state and is what the slot gets when the reply is too short or holds
  // something else.
  int select = -1;
  if (lines.GetSize() >= 2) {
    // The comparison includes the leading blank, so the lines must reach this point untrimmed.
    if (lines[0] == L" 0") select = 1;       // "OFF"
    else if (lines[0] == L" 1") select = 0;  // "ON"
  }
  m_slots[kThrottlingSlot].SetValue(&select, true);
}

void moduleInfoThermal2::ParseCaInfo(const CStringArray& lines) {
  for (const CStringW& line : lines) {
    CStringW head = line.Left(3);
    if (head.MakeUpper() != L"PCC") continue;
    CStringW a, b;
    ParsePccMimoFields(line, a, b);
    // One by one counts as no MIMO and is shown as "NO"; "2" and "4" give "2 x 4". With several
    // PCC lines the last one stays.
    m_strCaMimo = a == L"1" && b == L"1" ? CStringW(L"NO") : a + L" x " + b;
  }
}

void moduleInfoThermal2::ParseSensorTemperatures(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  CStringArray texts;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    const CStringArray fields = FieldsOf(lines[i]);
    if (fields.GetSize() != 2) continue;
    const int v = TextToInt(fields[1]);
    float x = 0.0f;
    CStringW text;
    // The reading is in thousandths: 36500 becomes 36.5 and the text "36.50". A negative reading
    // gives an empty text and a stored 0.
    if (v >= 0) {
      x = static_cast<float>(v) / 1000.0f;
      text.Format(L"%.2f", static_cast<double>(x));
    }
    // The reply may have more lines than there are sensors, so the index is checked before the
    // fixed array is written.
    if (i < kSensors) m_fSensorValues[static_cast<std::size_t>(i)] = x;
    texts.Add(text);
  }
  m_slots[kSensorSlot].SetValue(&texts, true);
}

void moduleInfoThermal2::ParseTxPower(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  int taken = 0;
  for (const CStringW& line : lines) {
    if (taken >= 2) break;
    const CStringArray fields = FieldsOf(line);
    if (fields.GetSize() < 6) continue;
    // These two markers mean no power value. The count does not advance, so the next usable line
    // overwrites the "Null": a marker line followed by one with "23" leaves "23" in the first
    // text.
    if (fields[0] == L"255" || fields[2] == L"-127") {
      m_strPowerTexts[taken] = L"Null";
      continue;
    }
    m_strPowerTexts[taken++] = fields[2];
  }
  // Both texts are stored after each reply of two or more lines; one that no line replaced is
  // stored again with its earlier content.
  StoreText(kPower1Slot, m_strPowerTexts[0]);
  StoreText(kPower2Slot, m_strPowerTexts[1]);
}

void moduleInfoThermal2::ParseServingCells(const CStringArray& lines) {
  if (lines.IsEmpty()) return;
  int cells = 0;
  for (const CStringW& line : lines) {
    const CStringArray fields = FieldsOf(line);
    // More than ten fields are required here, which also meets the minimum of
    // BandNameOfCellFields.
    if (fields.GetSize() <= 10 || fields[0] != L"1") continue;
    // The first matching line is cell 0 and all later ones are cell 1, so the index stays inside
    // the two-entry arrays and the last of several later lines wins.
    const int cell = cells++ == 0 ? 0 : 1;
    const CStringW& rat = fields[1];
    const wchar_t* name = rat == L"2" ? L"WCDMA" : rat == L"4" ? L"LTE" : rat == L"9" ? L"NR-RAN" : nullptr;
    // An unknown RAT code keeps the old names of its cell, but the line has already taken its
    // place in the count.
    if (!name) continue;
    m_strRatNames[cell] = name;
    m_strBandNames[cell] = BandNameOfCellFields(fields);
  }
  StoreText(kBand1Slot, m_strBandNames[0]);
  StoreText(kRat1Slot, m_strRatNames[0]);
  StoreText(kBand2Slot, m_strBandNames[1]);
  StoreText(kRat2Slot, m_strRatNames[1]);
}
