// Measures the GGA fixes of a recorded NMEA file against a reference point:
// one line per fix with its distance, then the circular error probable at 50,
// 90 and 95 percent taken from the sorted distances.
#pragma once

#include <string>
#include <vector>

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
};

// The distance at the 1-based position int(n x share) of the sorted list, at
// least the first, so that even a single fix reports its distance.
CepSummary SummarizeCep(std::vector<double> distances);

// The summary block of the report; "no fix" when there was none.
std::string FormatCepSummary(const CepSummary& summary);

// "<folder>\CEP_yyyymmddhhmmss.txt" for the given local time.
std::wstring CepReportFileName(const std::wstring& folder, const SYSTEMTIME& now);

// Writes the report of `nmeaPath` against the reference point beside the
// NMEA file, named after `now`; the file is created or replaced. Positions
// that read 0,0 (no position) are left out. kNoInput when the NMEA file
// cannot be read (nothing is written), kOutputFailed when the output cannot
// be created.
CepReportResult WriteCepReport(const std::wstring& nmeaPath, double referenceLatitude, double referenceLongitude,
                               const SYSTEMTIME& now);
