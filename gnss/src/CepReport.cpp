/*
 * Measures how far the GGA positions of a recording lie from a reference point and writes a text
 * report beside the recording. WriteCepReport receives the positions through a callback that
 * prints one line and keeps one distance for each. Once the input is read, SummarizeCep ranks the
 * distances and the summary closes the same file.
 */
#include "gnss/CepReport.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "app/GreatCircleDistance.h"
#include "gnss/GgaPositionReader.h"
#include "gnss/RecordedFile.h"

CepSummary SummarizeCep(std::vector<double> distances) {
  CepSummary s;
  s.fixes = static_cast<int>(distances.size());
  // An empty set must leave here, because at() would index the first element.
  if (distances.empty()) return s;
  std::stable_sort(distances.begin(), distances.end());
  // Takes the distance at the 1-based rank n * share, cut to a whole number and raised to at least
  // 1: of 7 distances, cep50 is the 3rd smallest (3.5) and cep90 the 6th (6.3).
  const auto at = [&](double share) {
    int position = static_cast<int>(static_cast<double>(distances.size()) * share);
    if (position < 1) position = 1;
    return distances[static_cast<std::size_t>(position - 1)];
  };
  s.cep50 = at(0.5);
  s.cep90 = at(0.9);
  s.cep95 = at(0.95);
  return s;
}

// The limits themselves are accepted; a NaN fails the comparisons and is refused.
bool IsCepReference(double latitude, double longitude) {
  return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

std::string FormatCepSummary(const CepSummary& summary) {
  if (summary.fixes == 0) return "CEP Summary:\r\nno fix\r\n";
  char text[256];
  std::snprintf(text, sizeof text,
                "CEP Summary:\r\nCEP50: Distance=%0.2f\r\nCEP90: Distance=%0.2f\r\nCEP95: Distance=%0.2f\r\n",
                summary.cep50, summary.cep90, summary.cep95);
  return text;
}

std::wstring CepReportFileName(const std::wstring& folder, const SYSTEMTIME& now) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"CEP_%04d%02d%02d%02d%02d%02d.txt", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return folder.empty() ? std::wstring(name) : folder + L"\\" + name;
}

CepReportResult WriteCepReport(const std::wstring& nmeaPath, double referenceLatitude, double referenceLongitude,
                               const SYSTEMTIME& now) {
  CepReportResult result;
  std::FILE* in = OpenRecordedFile(nmeaPath);
  if (in == nullptr) return result;

  result.outputPath = CepReportFileName(FolderOfPath(nmeaPath), now);
  std::FILE* out = CreateToolOutput(result.outputPath);
  if (out == nullptr) {
    std::fclose(in);
    result.status = CepReportResult::kOutputFailed;
    return result;
  }
  std::vector<double> distances;
  result.counts = ReadGgaPositions(in, [&](const GgaPosition& p) {
    // A zero position gets no line and no distance, so it does not count in fixes either.
    if (p.zero) return;
    const double d = GreatCircleDistance(referenceLatitude, referenceLongitude, p.latitude, p.longitude);
    distances.push_back(d);
    std::fprintf(out, "%f,%f,%f,%f------CEP:Distance=%0.2f\r\n", referenceLatitude, referenceLongitude, p.latitude,
                 p.longitude, d);
  });
  std::fclose(in);
  result.summary = SummarizeCep(std::move(distances));
  std::fputs(FormatCepSummary(result.summary).c_str(), out);
  const bool written = std::fclose(out) == 0;
  result.status = written ? CepReportResult::kDone : CepReportResult::kOutputFailed;
  return result;
}
