#include "gnss/GgaPositionReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "win32/host.h"

namespace {

constexpr std::size_t kMaxLine = 255;

bool HasGgaTag(std::string_view line) {
  static constexpr std::string_view kTags[] = {"$GPGGA", "$GNGGA", "$BDGGA", "$GAGGA", "$PQGGA"};
  for (std::string_view tag : kTags)
    if (line.substr(0, tag.size()) == tag) return true;
  return false;
}

// Field n of a comma-separated line, or nothing when the line has fewer.
bool FieldAt(std::string_view line, int n, std::string_view& field) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
  const std::size_t end = line.find(',', start);
  field = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  return true;
}

double ReadNumber(std::string_view field) {
  char scratch[kMaxLine + 1];
  const std::size_t n = field.size() < kMaxLine ? field.size() : kMaxLine;
  std::memcpy(scratch, field.data(), n);
  scratch[n] = '\0';
  return std::strtod(scratch, nullptr);
}

}  // namespace

double NmeaToDegrees(double value) {
  const double degrees = std::floor(value / 100);
  return degrees + (value - 100 * degrees) / 60;
}

std::wstring FolderOfPath(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool ReadGgaPositions(const std::wstring& path, const std::function<void(const GgaPosition&)>& onPosition) {
  std::FILE* file = std::fopen(win32::host::ToNative(path).c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[kMaxLine + 2];
  while (std::fgets(buffer, sizeof buffer - 1, file) != nullptr) {
    std::string_view line(buffer);
    // A line that does not fit whole ends the reading.
    if (line.size() > kMaxLine || (line.back() != '\n' && !std::feof(file))) break;
    if (!HasGgaTag(line)) continue;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::string_view lat, latHemisphere, lon, lonHemisphere;
    if (!FieldAt(line, 2, lat) || !FieldAt(line, 3, latHemisphere) || !FieldAt(line, 4, lon)) continue;
    if (lat.empty() || lon.empty()) continue;
    FieldAt(line, 5, lonHemisphere);
    const double rawLat = ReadNumber(lat);
    const double rawLon = ReadNumber(lon);
    GgaPosition p;
    p.zero = std::fabs(rawLat) < 0.000001 && std::fabs(rawLon) < 0.000001;
    p.latitude = NmeaToDegrees(rawLat) * (latHemisphere.substr(0, 1) == "S" ? -1.0 : 1.0);
    p.longitude = NmeaToDegrees(rawLon) * (lonHemisphere.substr(0, 1) == "W" ? -1.0 : 1.0);
    onPosition(p);
  }
  std::fclose(file);
  return true;
}
