// The serving and neighbour cells of the network page (+GTCCINFO) and the NR
// primary cell's bandwidth from the AT+EDMFAPP=6,4 reply.
#include "app/TextTools.h"
#include "module_info/BandNames.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoRAT.h"

namespace {

// Pads a one-digit network code with a zero: "460" and "0" give "460+00", while "460" and "01"
// give "460+01".
CStringW FormatPlmn(const CStringW& mcc, const CStringW& mnc) {
  CStringW plmn;
  plmn.Format(mnc.GetLength() == 1 ? L"%s+0%s" : L"%s+%s", mcc.GetString(), mnc.GetString());
  return plmn;
}

void AppendBlock(CStringW& out, const wchar_t* outer, const CStringW& inner) {
  out.AppendFormat(outer, inner.GetString());
}

// The pointer belongs to the array element, so it holds while the array is unchanged. The index is
// not checked here: ParseCellInfo lets through lines of at least 11 fields, which covers indexes 0
// to 10.
const wchar_t* F(const CStringArray& f, int i) { return f[i].GetString(); }

void FormatUmtsServingCell(const CStringArray& f, CStringW& out) {
  CStringW inner;
  inner.Format(L"PLMN     : %s\r\nCell ID  : %s\r\nFrequency: %s\r\nBand     : %s\r\nSNR      : %s",
               FormatPlmn(f[2], f[3]).GetString(), F(f, 5), F(f, 6), BandCodeToName(f[8]).GetString(), F(f, 9));
  AppendBlock(out, L"-----UMTS Service Cell:\r\n%s\r\n", inner);
}

void FormatLteServingCell(const CStringArray& f, CStringW& out) {
  CStringW inner;
  inner.Format(
      L"PLMN     : %s\r\nTAC      : %s\r\nCell ID  : %s\r\nFrequency: %s\r\nPCI      : %s\r\nBand     : %s\r\n"
      L"Bandwidth: %s\r\nSNR      : %s",
      FormatPlmn(f[2], f[3]).GetString(), F(f, 4), F(f, 5), F(f, 6), F(f, 7), BandCodeToName(f[8]).GetString(),
      LookupBandwidthText(f[9]).GetString(), F(f, 10));
  AppendBlock(out, L"-----LTE Service Cell:\r\n%s\r\n", inner);
}

void FormatNrServingCell(const CStringArray& f, int nrPccBandwidth, CStringW& out) {
  CStringW bandwidth = f[9];
  // The cell line may leave the bandwidth out; the value kept by ParsePccBands then stands in,
  // with 0 meaning none is known. It goes through the same table, so 500 is shown as "100 MHz".
  if (bandwidth.IsEmpty() && nrPccBandwidth != 0) bandwidth.Format(L"%d", nrPccBandwidth);
  CStringW inner;
  inner.Format(
      L"PLMN     : %s\r\nTAC      : %s\r\nCell ID  : %s\r\nFrequency: %s\r\nPCI      : %s\r\nBand     : %s\r\n"
      L"Bandwidth: %s",
      FormatPlmn(f[2], f[3]).GetString(), F(f, 4), F(f, 5), F(f, 6), F(f, 7), BandCodeToName(f[8]).GetString(),
      LookupBandwidthText(bandwidth).GetString());
  AppendBlock(out, L"-----NR Service Cell:\r\n%s\r\n", inner);
}

void FormatUmtsNeighborCell(const CStringArray& f, CStringW& out) {
  // The SNR is field 13, beyond the 11 fields ParseCellInfo guarantees, so a shorter line is left
  // out.
  if (f.GetSize() < 14) return;
  CStringW inner;
  inner.Format(L"Frequency: %s\r\nSNR      : %d\r\n----------------------", F(f, 6), TextToInt(f[13]));
  AppendBlock(out, L"-----UMTS Neighbor Cell:\r\n%s\r\n", inner);
}

void FormatFrequencyPci(const CStringArray& f, const wchar_t* outer, CStringW& out) {
  CStringW inner;
  inner.Format(L"Frequency: %s\r\nPCI      : %s\r\n----------------------", F(f, 6), F(f, 7));
  AppendBlock(out, outer, inner);
}

}  // namespace

// Sorts the reply lines into six texts by role and technology, then joins them into slot 13,
// serving cells first. An empty reply leaves the slot as it was, while a reply with no usable line
// shows both NULL texts.
void moduleInfoRAT::ParseCellInfo(const CStringArray& lines) {
  if (lines.GetSize() == 0) return;
  CTextTools* tools = CTextTools::GetInstance();
  // UMTS, LTE, NR: serving, then neighbours.
  CStringW serving[3], neighbours[3];
  for (const CStringW& line : lines) {
    CStringArray f;
    tools->SplitTrimmed(tools->WideToAnsi(line), ',', f);
    if (f.GetSize() < 11) continue;
    // Codes 2, 4 and 9 become the array indexes 0, 1 and 2; a line with another code is skipped.
    const int rat = f[1] == L"2" ? 0 : f[1] == L"4" ? 1 : f[1] == L"9" ? 2 : -1;
    if (rat < 0) continue;
    // Field 0 is "1" for a serving cell, and every other value counts as a neighbour. The
    // formatters append, so several cells of one kind follow each other in the same text.
    if (f[0] == L"1") {
      if (rat == 0) FormatUmtsServingCell(f, serving[0]);
      if (rat == 1) FormatLteServingCell(f, serving[1]);
      if (rat == 2) FormatNrServingCell(f, m_nNrPccBandwidth, serving[2]);
    } else {
      if (rat == 0) FormatUmtsNeighborCell(f, neighbours[0]);
      if (rat == 1) FormatFrequencyPci(f, L"-----LTE Neighbor Cell:\r\n%s\r\n", neighbours[1]);
      if (rat == 2) FormatFrequencyPci(f, L"-----NR Neighbor Cell:\r\n%s\r\n", neighbours[2]);
    }
  }
  for (CStringW* group : {serving, neighbours}) {
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      if (group[i].IsEmpty()) continue;
      // Ends a filled group with a blank line, so that the next group stands apart once the texts
      // are joined.
      group[i] += L"\r\n";
      any = true;
    }
    // The three texts are empty here, so the placeholder can sit in any of them and still appears
    // once.
    if (!any) group[1] = group == serving ? L"----Service Cell: NULL\r\n\r\n" : L"----Neighbor Cell: NULL\r\n\r\n";
  }
  CStringW text;
  text.Format(L"%s%s%s%s%s%s", serving[0].GetString(), serving[1].GetString(), serving[2].GetString(),
              neighbours[0].GetString(), neighbours[1].GetString(), neighbours[2].GetString());
  SetText(13, text);
}

// Keeps the NR primary carrier's bandwidth for FormatNrServingCell. The cell text is not redrawn
// here, so a new value shows with the next ParseCellInfo; with several matching lines the last one
// wins.
void moduleInfoRAT::ParsePccBands(const CStringArray& lines) {
  CTextTools* tools = CTextTools::GetInstance();
  for (const CStringW& line : lines) {
    CStringW lower = line;
    lower.MakeLower();
    CStringArray f;
    tools->SplitTrimmed(tools->WideToAnsi(lower), ',', f);
    if (f.GetSize() == 0) continue;
    // The name is compared in upper case and with its quotes, which are still part of the field.
    CStringW first = f[0];
    first.MakeUpper();
    // A shorter line names no bandwidth: the one known stays.
    if (first == L"\"NR PCC\"" && f.GetSize() >= 7) m_nNrPccBandwidth = TextToInt(f[6]);
  }
}
