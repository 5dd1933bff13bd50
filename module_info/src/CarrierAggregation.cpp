// The carrier-aggregation report of the network page (+GTCAINFO) and the
// firmware revision that picks the layout of its PCC line.
#include "app/TextTools.h"
#include "module_info/BandNames.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoRAT.h"

namespace {

// A code with 255 anywhere in it is N/A before the table is asked, and so is a code the table
// lacks.
CStringW BandwidthText(const CStringW& code) {
  if (code.Find(L"255") >= 0) return L"N/A";
  const auto& table = BandwidthNames();
  const auto it = table.find(code);
  return it == table.end() ? CStringW(L"N/A") : it->second;
}

CStringW ModulationText(const CStringW& code) {
  const auto& table = ModulationNames();
  const auto it = table.find(code);
  return it == table.end() ? CStringW(L"N/A") : it->second;
}

// Layer counts are squared in the text: dl 4 and ul 2 give "4*4 (DL) + 2*2 (UL)". NO needs both to
// be 1; 2 and 1 still give "2*2 (DL) + 1*1 (UL)".
CStringW MimoText(const CStringW& dl, const CStringW& ul) {
  if (dl == L"1" && ul == L"1") return L"NO";
  CStringW text;
  text.Format(L"%s*%s (DL) + %s*%s (UL)", dl.GetString(), dl.GetString(), ul.GetString(), ul.GetString());
  return text;
}

// The fields after the first colon (the whole line without one), counted
// from 1: element 0 is left empty.
void LineFields(const CStringW& line, CStringArray& fields) {
  const int colon = line.Find(L':');
  CStringW rest = colon < 0 ? line : line.Mid(colon + 1);
  rest.Trim();
  // The empty element makes f[1] the first field, which is why callers take one off GetSize() to
  // count the fields.
  fields.Add(CStringW());
  CTextTools::GetInstance()->SplitTrimmed(CTextTools::GetInstance()->WideToAnsi(rest), ',', fields);
}

// Compares just the first three characters, so the prefix must be three characters long to match.
bool StartsWithNoCase(const CStringW& line, const wchar_t* prefix) {
  return line.Left(3).CompareNoCase(prefix) == 0;
}

int TrimmedInt(const CStringW& text) {
  CStringW t = text;
  t.Trim();
  return TextToInt(t);
}

}  // namespace

void moduleInfoRAT::ParsePccLine(const CStringW& line, CStringW& block, CStringW& bandCode, CStringW& dlLayers,
                                 CStringW& ulLayers) {
  CStringArray f;
  LineFields(line, f);
  const INT_PTR count = f.GetSize() - 1;
  // A short line returns with the outputs as the caller passed them; ParseCaInfo relies on that to
  // add nothing.
  if (count < 8) return;
  // The longer layout has the uplink bandwidth as field 5 and moves what follows by one: without
  // it the layers are fields 5 and 6 and the modulations 7 and 8, with it they are fields 6 to 9.
  // It needs both the revision stored by ParseFirmwareRevision and a ninth field, so f[8 + shift]
  // stays inside the array.
  const bool newer = m_nRevisionMinor >= 16 && count >= 9;
  const int shift = newer ? 1 : 0;
  const CStringW dlBandwidth = BandwidthText(f[4]);
  const CStringW ulBandwidth = newer ? BandwidthText(f[5]) : CStringW(L"N/A");
  bandCode = f[1];
  dlLayers = NormalizeMimoLayers(f[5 + shift]);
  ulLayers = NormalizeMimoLayers(f[6 + shift]);

  CStringW bandwidthLine, mimoLine, modulationLine;
  bandwidthLine.Format(L"BandWidth ----> %s(DL)+%s(UL)\r\n", dlBandwidth.GetString(), ulBandwidth.GetString());
  mimoLine = L"MIMO ---------> " + MimoText(dlLayers, ulLayers) + L"\r\n";
  modulationLine.Format(L"Modulation ---> %s(DL)+%s(UL)\r\n", ModulationText(f[7 + shift]).GetString(),
                        ModulationText(f[8 + shift]).GetString());
  // A band code that is not positive leaves block empty, though bandCode and the layers are
  // already set.
  if (TrimmedInt(bandCode) <= 0) return;
  block.Format(L"------PCC------\r\nBand ---------> %s\r\nFrequency ----> %s\r\n%s%s%s",
               BandCodeToName(bandCode).GetString(), f[3].GetString(), bandwidthLine.GetString(),
               mimoLine.GetString(), modulationLine.GetString());
}

void moduleInfoRAT::ParseCaInfo(const CStringArray& lines) {
  // Primary and secondary blocks are gathered apart, so the primary ones lead the report whatever
  // order the lines came in.
  CStringW pcc, scc;
  int sccNumber = 0;
  for (const CStringW& line : lines) {
    if (StartsWithNoCase(line, L"PCC")) {
      // Each line starts from empty outputs: a short line adds nothing.
      CStringW block, bandCode, dl, ul;
      ParsePccLine(line, block, bandCode, dl, ul);
      pcc += block;
      const int band = TrimmedInt(bandCode);
      if (band > 0) {
        m_tuner.pccBandCode.exchange(band);
        if (m_tuner.storedCount.load() == 0) QueueAntennaBatch();
      }
    } else if (StartsWithNoCase(line, L"SCC")) {
      // Counted before the field check, so a short first SCC line still uses up number 1 and the
      // next block is SCC2.
      ++sccNumber;
      CStringArray f;
      LineFields(line, f);
      if (f.GetSize() - 1 < 11) continue;
      const CStringW state = f[1] == L"1" ? CStringW(L"Configured and deactivated")
                             : f[1] == L"2" ? CStringW(L"Configured and activated")
                                            : f[1];
      scc.AppendFormat(
          L"------SCC%d------\r\nCA Status ----> %s\r\nBand ---------> %s\r\nFrequency ----> %s\r\n"
          L"Bandwidth ----> %s(DL)+%s(UL)\r\nMIMO ---------> %s\r\nModulation ---> %s(DL)+%s(UL)\r\n",
          sccNumber, state.GetString(), BandCodeToName(f[3]).GetString(), f[5].GetString(),
          BandwidthText(f[6]).GetString(), BandwidthText(f[7]).GetString(),
          MimoText(NormalizeMimoLayers(f[8]), NormalizeMimoLayers(f[9])).GetString(),
          ModulationText(f[10]).GetString(), ModulationText(f[11]).GetString());
    }
  }
  // Without a primary block the secondary text is replaced too, even if SCC lines were parsed.
  if (pcc.IsEmpty()) {
    pcc = L"------PCC: \r\nBand ---------> NULL\r\nFrequency ----> NULL\r\nBandwidth ----> NULL\r\n"
          L"MIMO ---------> NULL\r\nModulation ---> NULL\r\n";
    scc = L"\r\n------SCC: NULL\r\n";
  } else if (scc.IsEmpty()) {
    scc = L"\r\n------SCC: NULL\r\n";
  }
  const CStringW report = pcc + scc;
  CStringArray list;
  list.Add(report);
  SetList(14, list);
  m_strRecordCa = L"Register bands:\r\n" + report;
  AppendRecord();
}

void moduleInfoRAT::ParseFirmwareRevision(const CStringArray& lines) {
  m_strFirmwareRevision = lines.GetSize() > 0 ? lines[0] : CStringW(CTextTools::kNullItem);
  CStringW copy = m_strFirmwareRevision;
  int* const numbers[3] = {&m_nRevisionLast, &m_nRevisionMinor, &m_nRevisionThird};
  for (int* number : numbers) {
    const int dot = copy.ReverseFind(L'.');
    // With no dot left, or one at the very start, the numbers not yet reached keep their earlier
    // values.
    if (dot <= 0) return;
    *number = TextToInt(CTextTools::GetInstance()->WideToAnsi(copy.Mid(dot + 1)).GetString());
    copy = copy.Left(dot);
  }
}
