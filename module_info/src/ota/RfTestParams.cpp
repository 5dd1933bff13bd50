/*
 * Formats the AT commands of one RF test from fields that the caller has filled in beforehand. The
 * three forced-transmission builders first check ratWord and return an empty text if it names
 * another RAT; their stop forms are fixed texts that ignore the other fields. The antenna code is
 * translated per band while formatting, so the stored field keeps the caller's numbering.
 * LteAntennaDefined and NrAntennaDefined tell whether that translation has a meaning and should be
 * asked before a start command is built.
 */
#include "module_info/ota/RfTestParams.h"

namespace {

bool IsLteTailBand(int band) { return band == 41 || band == 42 || band == 43 || band == 48; }

}  // namespace

CStringW RfTestParams::BuildUmtsCommand(bool start) {
  if (ratWord != L"WCDMA" && ratWord != L"UMTS") return {};
  if (!start) return L"AT+ERFTX = 0, 1";
  CStringW text;
  text.Format(L"AT+ERFTX = 0,0,%d,%d,%d", band, channel, power);
  return text;
}

CStringW RfTestParams::BuildLteCommand(bool start) {
  if (ratWord != L"LTE") return {};
  if (!start) return L"AT+ERFTX = 6,0,0";
  CStringW text;
  // The integer division drops the last two digits, so 1747500 is sent as 17475.
  text.Format(L"AT+ERFTX = 6,0,1,%d,%d,%d,", band, bandwidth, frequency / 100);
  if ((band >= 1 && band <= 32) || band == 66 || band == 71) {
    duplex = 1;
    text += L"1,0,0,";
  } else if (band >= 33 && band <= 53) {
    duplex = 0;
    text += L"0,1,4,";
  } else {
    // A band outside both ranges adds no duplex fields, which makes the command three fields
    // shorter.
    duplex = -1;
  }
  int ant1 = antenna, ant2 = antenna;
  if (IsLteTailBand(band)) {
    // On these bands antenna 0 is sent as 2 and any other code as 0, so a code such as 3 would
    // silently become 0. LteAntennaDefined keeps such codes out.
    ant1 = antenna == 0 ? 2 : 0;
    ant2 = 1;
  }
  text.AppendFormat(L"%d,%d,%d,%d,%d,%d,%d", firstRb, rbCount, modulation, power, 1, ant1, ant2);
  return text;
}

CStringW RfTestParams::BuildNrCommand(bool start) {
  if (ratWord != L"NR" && ratWord != L"5GNR") return {};
  if (!start) return L"AT+EGMC=1,\"NrForcedTx\", 0";
  CStringW text;
  text.Format(L"AT+EGMC=1,\"NrForcedTx\",%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", 1, band, bandwidth, frequency, firstRb, rbCount,
              modulation, scs, power, nrFlag);
  return text;
}

CStringW RfTestParams::BuildTxAntCommand() const {
  CStringW text;
  text.Format(L"AT+ETXANT = 1,2,%d,0,0", antenna);
  return text;
}

CStringW RfTestParams::BuildNrAntCommand() const {
  int value = antenna;
  // Band 41 swaps codes 3 and 4, and band 48 swaps 0 and 2; other codes pass unchanged.
  if (band == 41 && (antenna == 3 || antenna == 4)) value = 7 - antenna;
  if (band == 48 && (antenna == 0 || antenna == 2)) value = 2 - antenna;
  CStringW text;
  text.Format(L"AT+EGMC = 1,\"NrForceTxRx\",1,%d,1", value);
  return text;
}

bool RfTestParams::LteAntennaDefined() const { return !IsLteTailBand(band) || antenna == 0 || antenna == 2; }

bool RfTestParams::NrAntennaDefined() const { return band != 48 || antenna == 0 || antenna == 2; }
