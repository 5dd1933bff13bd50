// The thermal settings page's replies: the result-code check, and the parsers
// that turn each query's reply into the value of its slot.
#include "app/TextTools.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoThermal.h"

namespace {

// The fields of a line: split at commas, trimmed, a last empty part dropped.
CStringArray FieldsOf(const CStringW& line) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray fields;
  tools->SplitTrimmed(tools->WideToAnsi(line), ',', fields);
  return fields;
}

CStringW Trimmed(CStringW text) {
  text.Trim();
  return text;
}

// The line before the result-code line.
CStringW ValueLine(const CStringArray& lines) { return lines[lines.GetSize() - 2]; }

}  // namespace

void moduleInfoThermal::OnATResponse(CAtRequestItem item) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, fields, quoted;
  tools->ParseAtReply(tools->WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);

  // The lock is held from the result check to the end of the parse, so the parsers and their Store
  // calls run under it and take no lock themselves.
  std::lock_guard<std::mutex> guard(m_slotLock);
  // The first code alone decides. A reply with no code at all goes on to its parser, and an error
  // code leaves the slot as it was.
  if (!codes.IsEmpty() && codes[0] != L"OK" && codes[0] != L"ok") {
    PostMessageText(L"Set Error!");
    return;
  }
  const int index = item.m_nCmdIndex;
  switch (index) {
    case 0:
      ParseSystemEnable(lines);
      break;
    case 1:
      ParseTriggerEnable(lines);
      break;
    case 2:
      ParseCheckInterval(lines);
      break;
    case 3:
      ParseStrategies(lines);
      break;
    case 4:
      ParseShutdownTemps(lines);
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      // Commands 5 to 9 belong to zones 1 to 5, and the parser adds the 4 back, so command 7 is
      // zone 3 and fills slot 7.
      ParseZoneThresholds(lines, index - 4);
      break;
    case 10:
      ParseSensorZones(lines);
      break;
    default:
      break;  // the sets need their result code only
  }
}

void moduleInfoThermal::ParseSystemEnable(const CStringArray& lines) {
  // ValueLine takes the second line from the end, so two lines are the least it can work with; a
  // shorter reply leaves the slot alone.
  if (lines.GetSize() < 2) return;
  StoreNumber(0, TextToInt(Trimmed(ValueLine(lines))));
}

void moduleInfoThermal::ParseTriggerEnable(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  StoreNumber(1, TextToInt(Trimmed(ValueLine(lines))));
}

void moduleInfoThermal::ParseCheckInterval(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  StoreText(2, Trimmed(ValueLine(lines)));
}

void moduleInfoThermal::ParseStrategies(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  CStringArray acts;
  for (const CStringW& line : lines) {
    const CStringArray fields = FieldsOf(line);
    // The first of the nine fields is skipped and the other eight are kept, so two such lines give
    // 16 entries in reply order. A result-code line has another field count and drops out here.
    if (fields.GetSize() != 9) continue;
    for (INT_PTR i = 1; i < 9; ++i) acts.Add(fields[i]);
  }
  StoreList(3, acts);
}

void moduleInfoThermal::ParseShutdownTemps(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  CStringArray temps;
  for (const CStringW& line : lines) {
    const CStringArray fields = FieldsOf(line);
    if (fields.GetSize() == 2) temps.Add(fields[1]);
  }
  StoreList(4, temps);
}

void moduleInfoThermal::ParseZoneThresholds(const CStringArray& lines, int zone) {
  if (lines.GetSize() < 2 || zone < 1 || zone > kZones) return;
  for (const CStringW& line : lines) {
    const CStringArray fields = FieldsOf(line);
    // The first line that does not fit ends the parse, and what earlier lines stored stays.
    if (fields.GetSize() < 2) return;
    const CStringW maskText = Trimmed(fields[1]);
    if (maskText.IsEmpty()) return;
    const int mask = TextToInt(maskText) & 0xFF;
    int n = 0;
    for (int t = 0; t < 8; ++t) n += (mask >> t) & 1;
    // Each set bit needs a high and a low after the two leading fields. Mask 5 has two bits set,
    // so the line must have 6 fields: highs in 2 and 3, lows in 4 and 5.
    if (fields.GetSize() != 2 * n + 2) return;
    CStringArray pairs;
    int k = 0;
    for (int t = 0; t < 8; ++t) {
      if (mask & (1 << t)) {
        pairs.Add(fields[2 + n + k]);  // low
        pairs.Add(fields[2 + k]);      // high
        ++k;
      } else {
        // An unset bit still takes its two places, so the list has 16 entries and bit t is found
        // at 2t and 2t + 1.
        pairs.Add(CStringW());
        pairs.Add(CStringW());
      }
    }
    StoreList(4 + zone, pairs);
  }
}

void moduleInfoThermal::ParseSensorZones(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  CStringW zones[kZones];
  for (const CStringW& line : lines) {
    const CStringArray fields = FieldsOf(line);
    if (fields.GetSize() < 3) continue;
    const CStringW zone = Trimmed(fields[0]);
    if (zone.GetLength() != 1 || zone[0] < L'1' || zone[0] > L'5') continue;
    // The second field must match the number of names after it: "2,3,a,b,c" has five fields, and 5
    // - 2 is 3.
    if (TextToInt(Trimmed(fields[1])) != fields.GetSize() - 2) continue;
    CStringW& text = zones[zone[0] - L'1'];
    for (INT_PTR i = 2; i < fields.GetSize(); ++i) {
      // Several lines for one zone are joined with commas instead of the last one winning.
      if (!text.IsEmpty()) text += L",";
      text += fields[i];
    }
  }
  CStringArray list;
  for (const CStringW& z : zones) list.Add(z);
  StoreList(10, list);
}
