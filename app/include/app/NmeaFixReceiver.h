// INmeaFixReceiver: the GNSS information page's side of the NMEA worker. While
// that page is shown, the worker hands it every chunk of NMEA text together
// with the fix the sentence parser decoded from it; the page updates its live
// values and sends them to the UI thread itself. The worker also tells it
// when the GNSS port is lost and when it is back.
#pragma once

#include "gnss/NmeaSentenceParser.h"
#include "mfc/cstring.h"

class INmeaFixReceiver {
 public:
  virtual ~INmeaFixReceiver() = default;
  // These run on the NMEA worker's thread.
  virtual void UpdateNmeaInfo(const CStringA& text, const NmeaFixRecord& fix) = 0;
  // The GNSS port was lost: no data comes until it returns, so what the page
  // shows of the last chunk is no longer live. Told whether or not the page
  // is shown, after every chunk of the lost port.
  virtual void NmeaStopped() {}
  // The GNSS port is open again after a loss.
  virtual void GnssPortReturned() {}
};
