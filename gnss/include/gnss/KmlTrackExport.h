// Turns the GGA positions of a recorded NMEA file into a KML file that draws
// them as one green line named "route": one "longitude,latitude" line per
// position, in file order.
#pragma once

#include <string>

#include "gnss/GgaPositionReader.h"
#include "win32/types.h"

struct KmlTrackExportResult {
  enum Status { kDone, kNoInput, kOutputFailed };
  Status status = kNoInput;
  std::wstring outputPath;
  int points = 0;  // coordinate lines written
  GgaReadCounts counts;  // the lines of the NMEA file left out
};

// "<folder>\KML_yyyymmddhhmmss.kml" for the given local time.
std::wstring KmlTrackFileName(const std::wstring& folder, const SYSTEMTIME& now);

// Writes the track of `nmeaPath` beside it, named after `now`; the file is
// created or replaced. Only the usable GGA lines count (see
// GgaPositionReader.h). kNoInput when the NMEA file cannot be read or is not a
// regular file (nothing is written), kOutputFailed when the output cannot be
// created.
KmlTrackExportResult ExportKmlTrack(const std::wstring& nmeaPath, const SYSTEMTIME& now);
