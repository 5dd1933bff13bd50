// Measures the GGA fixes of a recorded NMEA file against a reference point:
// one line per fix with its distance, then the circular error probable at 50,
// 90 and 95 percent taken from the sorted distances.
#pragma once

#include <string>
#include <vector>

#include "gnss/GgaPositionReader.h"
#include "win32/types.h"

struct CepSummary {
  int fixes = 0;
  double cep50 = 0;
  double cep90 = 0;
  double cep95 = 0;
};

struct CepReportResult {
  enum Status { kDone, kNoInput, kOutputFailed };
  Status status = kNoInput;
  std::wstring outputPath;
  CepSummary summary;
  GgaReadCounts counts;  // the lines of the NMEA file left out
};

// The distance at the 1-based position int(n x share) of the sorted list, at
// least the first, so that even a single fix reports its distance.
CepSummary SummarizeCep(std::vector<double> distances);

// Whether a typed reference point is one: latitude -90..90 and longitude
// -180..180 degrees, the bounds included.
bool IsCepReference(double latitude, double longitude);

// The summary block of the report; "no fix" when there was none.
std::string FormatCepSummary(const CepSummary& summary);

// "<folder>\CEP_yyyymmddhhmmss.txt" for the given local time.
std::wstring CepReportFileName(const std::wstring& folder, const SYSTEMTIME& now);

// Writes the report of `nmeaPath` against the reference point beside the
// NMEA file, named after `now`; the file is created or replaced. Only the
// usable GGA lines count (see GgaPositionReader.h), and of those positions
// that read 0,0 (no position) are left out. kNoInput when the NMEA file
// cannot be read or is not a regular file (nothing is written),
// kOutputFailed when the output cannot be created.
CepReportResult WriteCepReport(const std::wstring& nmeaPath, double referenceLatitude, double referenceLongitude,
                               const SYSTEMTIME& now);
