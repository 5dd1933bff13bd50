/*
 * Streams the positions of a recording into a KML document made of a fixed header, one coordinate
 * line per position and a fixed footer. ExportKmlTrack opens the input before the output, so an
 * unreadable recording creates no file. The name is exact to the second, so two exports from one
 * folder within a second share one file.
 */
#include "gnss/KmlTrackExport.h"

#include <cstdio>
#include <cwchar>

#include "gnss/GgaPositionReader.h"
#include "gnss/RecordedFile.h"

namespace {

// The elements left open at the end of this text, down to the coordinates, are closed by kFooter;
// change the two together.
constexpr const char* kHeader =
    "<?xml version='1.0' encoding='utf-8'?>\r\n"
    "<ns0:kml xmlns:ns0=\"http://www.opengis.net/kml/2.2\">"
    "<ns0:Document><ns0:description>Convert by Quvenda</ns0:description><ns0:Placemark>"
    "<ns0:name>route</ns0:name><ns0:Style>\r\n"
    "<ns0:LineStyle><ns0:color>ff00ff00</ns0:color>\r\n"
    "<ns0:width>3 </ns0:width>\r\n"
    "</ns0:LineStyle>\r\n"
    "<ns0:IconStyle>\r\n"
    "<ns0:Icon/></ns0:IconStyle></ns0:Style><ns0:LineString> <ns0:tessellate>1 </ns0:tessellate> "
    "<ns0:altitudeMode>clampedToGround</ns0:altitudeMode><ns0:coordinates>\r\n";

constexpr const char* kFooter = "</ns0:coordinates></ns0:LineString></ns0:Placemark></ns0:Document>\r\n</ns0:kml>\r\n";

}  // namespace

std::wstring KmlTrackFileName(const std::wstring& folder, const SYSTEMTIME& now) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"KML_%04d%02d%02d%02d%02d%02d.kml", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return folder.empty() ? std::wstring(name) : folder + L"\\" + name;
}

KmlTrackExportResult ExportKmlTrack(const std::wstring& nmeaPath, const SYSTEMTIME& now) {
  KmlTrackExportResult result;
  std::FILE* in = OpenRecordedFile(nmeaPath);
  // The status still holds its default, kNoInput.
  if (in == nullptr) return result;

  result.outputPath = KmlTrackFileName(FolderOfPath(nmeaPath), now);
  std::FILE* out = CreateToolOutput(result.outputPath);
  if (out == nullptr) {
    std::fclose(in);
    result.status = KmlTrackExportResult::kOutputFailed;
    return result;
  }
  // The header is written even for a file without positions, so that the
  // output is always a whole document.
  std::fputs(kHeader, out);
  result.counts = ReadGgaPositions(in, [&](const GgaPosition& p) {
    // A zero position would pull the line to 0,0, so it is neither drawn nor counted.
    if (p.zero) return;
    // KML coordinates put longitude before latitude.
    std::fprintf(out, "%lf,%lf\r\n", p.longitude, p.latitude);
    ++result.points;
  });
  std::fclose(in);
  std::fputs(kFooter, out);
  // fclose writes out what is still buffered, so its failure also means an incomplete document.
  const bool written = std::fclose(out) == 0;
  result.status = written ? KmlTrackExportResult::kDone : KmlTrackExportResult::kOutputFailed;
  return result;
}
