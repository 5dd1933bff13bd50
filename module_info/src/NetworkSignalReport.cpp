// The signal report of the network page (+CESQ): the summary line, the seven
// value labels and the LTE and NR level bars.
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoRAT.h"

namespace {

// The level (0 to 5) of a power in dBm.
int SignalLevel(int dbm) {
  // The limits are inclusive and tried from the strongest down: -90 gives 5, -91 gives 4 and -120
  // gives 1. Level 0 does not come from here; ParseSignal writes it when a bar has no value to
  // show.
  if (dbm >= -90) return 5;
  if (dbm >= -102) return 4;
  if (dbm >= -111) return 3;
  if (dbm >= -119) return 2;
  return 1;
}

// The highest value of each +CESQ field (3GPP TS 27.007); a field beyond its
// range, or below 0, is not known, like its "none" value.
constexpr int kMaxRxlev = 63, kMaxRscp = 96, kMaxRsrq = 34, kMaxRsrp = 97, kMaxSsValue = 127;

bool InRange(int raw, int max) { return raw >= 0 && raw <= max; }
// A raw 0 counts as no value here, although InRange accepts it.
bool Unavailable(int raw, int none, int max) { return raw == none || raw == 0 || !InRange(raw, max); }

struct Measure {
  CStringW piece;  // the summary piece
  CStringW label;  // the value label
};

// The shown power is raw minus offset: a raw rsrp of 50 with offset 141 gives -91. The format must
// take exactly one int.
Measure Whole(int raw, int none, int max, int offset, const wchar_t* name, const wchar_t* format) {
  Measure m;
  if (Unavailable(raw, none, max)) {
    m.piece.Format(L"%s(NULL)", name);
    m.label = L"NULL";
  } else {
    m.piece.Format(format, raw - offset);
    m.label.Format(L"%d", raw - offset);
  }
  return m;
}

// The caller computes the value before the raw field is checked, so it is used only in the branch
// where raw is available. A raw rsrq of 20 gives 20 * 0.5 - 19.5 = -9.5.
Measure Halved(int raw, int max, double value, const wchar_t* name, const wchar_t* format) {
  Measure m;
  if (Unavailable(raw, 255, max)) {
    m.piece.Format(L"%s(NULL)", name);
    m.label = L"NULL";
  } else {
    m.piece.Format(format, value);
    m.label.Format(L"%0.1f", value);
  }
  return m;
}

}  // namespace

void moduleInfoRAT::ParseSignal(const CStringArray& fields) {
  // Any other field count leaves all slots and the recorded text as they were.
  if (fields.GetSize() != 9) return;
  const int rxlev = TextToInt(fields[0]);
  const int rscp = TextToInt(fields[2]);
  const int rsrq = TextToInt(fields[4]);
  const int rsrp = TextToInt(fields[5]);
  const int ssRsrq = TextToInt(fields[6]);
  const int ssRsrp = TextToInt(fields[7]);
  const int ssSinr = TextToInt(fields[8]);

  // The order matters: entry i fills slot 29 + i, and entry 6 is the one recorded at the end.
  const Measure measures[7] = {
      Whole(rxlev, 99, kMaxRxlev, 111, L"rssi", L"   rssi-(%d dBm)      "),
      Whole(rscp, 255, kMaxRscp, 121, L"rscp", L"   rscp-(%d dBm)   "),
      Halved(rsrq, kMaxRsrq, static_cast<float>(rsrq) * 0.5f - 19.5, L"rsrq", L"   rsrq-(%0.1f dBm)   "),
      Whole(rsrp, 255, kMaxRsrp, 141, L"rsrp", L"   rsrp-(%d dBm)   "),
      Halved(ssRsrq, kMaxSsValue, static_cast<float>(ssRsrq) * 0.5f - 43.0f, L"ss_rsrq", L"   ss_rsrq-(%0.1f dBm)   "),
      Whole(ssRsrp, 255, kMaxSsValue, 157, L"ss_rsrp", L"   ss_rsrp-(%d dBm)   "),
      Halved(ssSinr, kMaxSsValue, static_cast<float>(ssSinr) * 0.5f - 23.0f, L"ss_sinr", L"   ss_sinr-(%0.1f dBm)   "),
  };
  CStringW summary;
  for (int i = 0; i < 7; ++i) {
    summary += measures[i].piece + L"  ";
    SetText(29 + i, measures[i].label);
  }

  const bool attached = m_strPsAttached == L"YES";
  CStringW text;
  // The two bars are decided separately, so a mode text that holds both "LTE" and "NR" can fill
  // both. A raw rsrp of 97 gives -44 dBm and level 5.
  if (m_strRatMode.Find(L"LTE") >= 0 && InRange(rsrp, kMaxRsrp) && attached) {
    text.Format(L"4G %ddbm", rsrp - 141);
    SetText(26, text);
    SetNumber(24, SignalLevel(rsrp - 141));
  } else {
    SetText(26, L"*G *dbm");
    SetNumber(24, 0);
  }
  if (m_strRatMode.Find(L"NR") >= 0 && InRange(ssRsrp, kMaxSsValue) && attached) {
    text.Format(L"5G %ddbm", ssRsrp - 157);
    SetText(27, text);
    SetNumber(25, SignalLevel(ssRsrp - 157));
  } else {
    SetText(27, L"*G *dbm");
    SetNumber(25, 0);
  }
  SetText(0, summary);
  m_strRecordSignal = L"Signal Strength:" + measures[6].piece + L"\r\n";
}
