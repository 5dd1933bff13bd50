// KML export and CEP report of a recorded 24-hour 1 Hz NMEA file (86,400 GGA
// fixes among RMC and GSV lines), in a fresh host root. Prints the time of
// each in milliseconds.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gnss/CepReport.h"
#include "gnss/KmlTrackExport.h"
#include "win32/host.h"

namespace {

// Writes one NMEA sentence: the checksum is the XOR of all characters between "$" and "*", as two
// hex digits. The body "AB" gives 0x41 ^ 0x42 = 0x03 and so "$AB*03".
void Add(std::FILE* out, const char* body) {
  unsigned char sum = 0;
  for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
  std::fprintf(out, "$%s*%02X\r\n", body, sum);
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  std::string root = (std::filesystem::temp_directory_path() / "kt590-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so root holds the real folder name from here on.
  if (!::mkdtemp(root.data())) return 1;
  ::setenv(win32::host::kRootVariable, root.c_str(), 1);
  std::filesystem::create_directories(std::filesystem::path(root) / "C" / "rec");
  const std::wstring nmea = L"C:\\rec\\day.txt";
  // The path is translated for fopen, while the exports below take the Windows form; the host root
  // must already be set.
  std::FILE* out = std::fopen(win32::host::ToNative(nmea).c_str(), "wb");
  if (out == nullptr) return 1;
  for (int s = 0; s < 86400; ++s) {
    char body[160];
    const int hh = s / 3600, mm = s / 60 % 60, ss = s % 60;
    // Degrees and minutes in one number: 3107.1234 is 31 degrees 7.1234 minutes, about 31.1187
    // degrees. The offsets restart every 1000 and 700 seconds, so the track stays within 0.1
    // minute of its start.
    const double lat = 3107.1234 + 0.0001 * (s % 1000), lon = 12128.5678 + 0.0001 * (s % 700);
    std::snprintf(body, sizeof body, "GNGGA,%02d%02d%02d.00,%.4f,N,%.4f,E,1,24,0.6,12.0,M,8.0,M,,", hh, mm, ss, lat,
                  lon);
    Add(out, body);
    std::snprintf(body, sizeof body, "GNRMC,%02d%02d%02d.00,A,%.4f,N,%.4f,E,0.1,0.0,271226,,,A", hh, mm, ss, lat, lon);
    Add(out, body);
    Add(out, "GPGSV,3,1,12,01,10,100,30,02,20,110,31,03,30,120,32,04,40,130,33");
  }
  // Flushes the buffered lines, so the exports read the complete file.
  std::fclose(out);

  const SYSTEMTIME now{2026, 12, 0, 27, 12, 0, 0, 0};
  auto start = std::chrono::steady_clock::now();
  const KmlTrackExportResult kml = ExportKmlTrack(nmea, now);
  const double kmlMs = Ms(start);
  start = std::chrono::steady_clock::now();
  // The position is in decimal degrees, unlike the sentences above, and lies close to the
  // generated track.
  const CepReportResult cep = WriteCepReport(nmea, 31.12, 121.48, now);
  const double cepMs = Ms(start);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  // Each second wrote one GGA line, so any other count means the times cover different work and
  // are not reported.
  if (kml.points != 86400 || cep.summary.fixes != 86400) {
    std::printf("unexpected fix counts: kml=%d cep=%d\n", kml.points, cep.summary.fixes);
    return 1;
  }
  std::printf("cep_report kml_ms=%.0f cep_ms=%.0f fixes=%d\n", kmlMs, cepMs, cep.summary.fixes);
  return 0;
}
