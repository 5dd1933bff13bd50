// INmeaFixReceiver: the GNSS information page's side of the NMEA worker. While
// that page is shown, the worker hands it every chunk of NMEA text together
// with the fix the sentence parser decoded from it; the page updates its live
// values and sends them to the UI thread itself.
#pragma once

#include "gnss/NmeaSentenceParser.h"
#include "mfc/cstring.h"

class INmeaFixReceiver {
 public:
  virtual ~INmeaFixReceiver() = default;
  // Runs on the NMEA worker's thread.
  virtual void UpdateNmeaInfo(const CStringA& text, const NmeaFixRecord& fix) = 0;
};
