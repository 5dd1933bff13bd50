// RfTestParams: the values of the RF test mode's last start or stop, and the
// module commands built from them ("AT+ERFTX" for UMTS and LTE, "AT+EGMC"
// with "NrForcedTx" for NR).
#pragma once

#include "mfc/cstring.h"

struct RfTestParams {
  int duplex = -1;     // LTE: 1 FDD, 0 TDD, -1 neither
  int band = -1;
  int channel = -1;    // UMTS channel number
  int frequency = -1;  // LTE and NR, kHz
  int power = -1;
  int bandwidth = -1;  // LTE code, NR kHz
  int firstRb = -1;
  int rbCount = -1;
  int modulation = -1;
  int scs = -1;
  int nrFlag = -1;
  int antenna = -1;
  CStringW ratWord;  // "WCDMA", "LTE" or "NR"

  void Reset() { *this = RfTestParams(); }

  // The start or stop text, empty when the RAT word is not the builder's.
  CStringW BuildUmtsCommand(bool start);
  CStringW BuildLteCommand(bool start);
  CStringW BuildNrCommand(bool start);

  // "AT+ETXANT = 1,2,<antenna>,0,0".
  CStringW BuildTxAntCommand() const;
  // "AT+EGMC = 1,"NrForceTxRx",1,<n>,1" with the antenna mapped for the band.
  CStringW BuildNrAntCommand() const;
  // Whether the LTE tail and the NR antenna command have numbers for this
  // band and antenna code.
  bool LteAntennaDefined() const;
  bool NrAntennaDefined() const;
};
