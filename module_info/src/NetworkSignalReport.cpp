// The signal report of the network page (+CESQ): the summary line, the seven
// value labels and the LTE and NR level bars.
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoRAT.h"

namespace {

// The level (0 to 5) of a power in dBm.
int SignalLevel(int dbm) {
  if (dbm >= -90) return 5;
  if (dbm >= -102) return 4;
  if (dbm >= -111) return 3;
  if (dbm >= -119) return 2;
  return 1;
}

// The highest value +CESQ defines for each field; anything above it, below 0,
// or saturated by the text conversion is not a measurement.
constexpr int kRxlevMax = 63;
constexpr int kRscpMax = 96;
constexpr int kRsrqMax = 34;
constexpr int kRsrpMax = 97;
constexpr int kNrMax = 127;  // ss_rsrq, ss_rsrp and ss_sinr

bool InRange(int raw, int max) { return raw >= 0 && raw <= max; }

// A value label reads as not known when its field holds the "none" value, 0,
// or a value outside the field's range; only a known value is ever offset or
// scaled.
bool Unavailable(int raw, int none, int max) { return raw == none || raw == 0 || !InRange(raw, max); }

struct Measure {
  CStringW piece;  // the summary piece
  CStringW label;  // the value label
};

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

// A field in half steps above `floor`: value = raw * 0.5 + floor.
Measure Halved(int raw, int max, double floor, const wchar_t* name, const wchar_t* format) {
  Measure m;
  if (Unavailable(raw, 255, max)) {
    m.piece.Format(L"%s(NULL)", name);
    m.label = L"NULL";
  } else {
    const double value = static_cast<float>(raw) * 0.5f + floor;
    m.piece.Format(format, value);
    m.label.Format(L"%0.1f", value);
  }
  return m;
}

}  // namespace

void moduleInfoRAT::ParseSignal(const CStringArray& fields) {
  if (fields.GetSize() != 9) return;
  const int rxlev = TextToInt(fields[0]);
  const int rscp = TextToInt(fields[2]);
  const int rsrq = TextToInt(fields[4]);
  const int rsrp = TextToInt(fields[5]);
  const int ssRsrq = TextToInt(fields[6]);
  const int ssRsrp = TextToInt(fields[7]);
  const int ssSinr = TextToInt(fields[8]);

  const Measure measures[7] = {
      Whole(rxlev, 99, kRxlevMax, 111, L"rssi", L"   rssi-(%d dBm)      "),
      Whole(rscp, 255, kRscpMax, 121, L"rscp", L"   rscp-(%d dBm)   "),
      Halved(rsrq, kRsrqMax, -19.5, L"rsrq", L"   rsrq-(%0.1f dBm)   "),
      Whole(rsrp, 255, kRsrpMax, 141, L"rsrp", L"   rsrp-(%d dBm)   "),
      Halved(ssRsrq, kNrMax, -43.0, L"ss_rsrq", L"   ss_rsrq-(%0.1f dBm)   "),
      Whole(ssRsrp, 255, kNrMax, 157, L"ss_rsrp", L"   ss_rsrp-(%d dBm)   "),
      Halved(ssSinr, kNrMax, -23.0, L"ss_sinr", L"   ss_sinr-(%0.1f dBm)   "),
  };
  CStringW summary;
  for (int i = 0; i < 7; ++i) {
    summary += measures[i].piece + L"  ";
    SetText(29 + i, measures[i].label);
  }

  const bool attached = m_strPsAttached == L"YES";
  CStringW text;
  if (m_strRatMode.Find(L"LTE") >= 0 && InRange(rsrp, kRsrpMax) && attached) {
    text.Format(L"4G %ddbm", rsrp - 141);
    SetText(26, text);
    SetNumber(24, SignalLevel(rsrp - 141));
  } else {
    SetText(26, L"*G *dbm");
    SetNumber(24, 0);
  }
  if (m_strRatMode.Find(L"NR") >= 0 && InRange(ssRsrp, kNrMax) && attached) {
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
