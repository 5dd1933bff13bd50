/*
 * Reads a recorded NMEA file line by line and hands the position of each usable GGA sentence to a
 * callback, in file order and before the read returns. ReadGgaPositions cuts fixed-size blocks
 * into lines, and TakeLine filters them by tag, checksum and fix quality before it converts the
 * coordinates to signed degrees. The tallies of refused lines travel back in GgaReadCounts, which
 * DescribeGgaReadCounts turns into text.
 */
#include "gnss/GgaPositionReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "gnss/NmeaChecksum.h"
#include "gnss/RecordedFile.h"

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

// The tag must open the line. A GGA sentence of a talker not listed here, such as "$GLGGA", is
// passed over without being counted.
bool HasGgaTag(std::string_view line) {
  static constexpr std::string_view kTags[] = {"$GPGGA", "$GNGGA", "$BDGGA", "$GAGGA", "$PQGGA"};
  for (std::string_view tag : kTags)
    if (line.substr(0, tag.size()) == tag) return true;
  return false;
}

// Field n of a comma-separated line, or nothing when the line has fewer.
bool FieldAt(std::string_view line, int n, std::string_view& field) {
  // Fields count from 0, the tag itself: in "$GPGGA,1,2" field 2 is "2", and asking for field 3
  // returns false.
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
  // strtod needs a terminated string, which a view into the line is not. An empty or non-numeric
  // field reads as 0.
  char scratch[kMaxGgaFileLine + 1];
  const std::size_t n = field.size() < kMaxGgaFileLine ? field.size() : kMaxGgaFileLine;
  std::memcpy(scratch, field.data(), n);
  scratch[n] = '\0';
  return std::strtod(scratch, nullptr);
}

// One whole line without its line end.
void TakeLine(std::string_view line, GgaReadCounts& counts, const std::function<void(const GgaPosition&)>& onPosition) {
  if (!HasGgaTag(line)) return;
  if (!NmeaChecksumGood(line)) {
    ++counts.badChecksums;
    return;
  }
  // The checksum test comes first because it needs the '*'; cutting there afterwards keeps the
  // digits out of the last field.
  line = line.substr(0, line.find('*'));
  std::string_view quality;
  if (!FieldAt(line, 6, quality) || quality.empty() || quality == "0") {
    ++counts.noFix;
    return;
  }
  std::string_view lat, latHemisphere, lon, lonHemisphere;
  if (!FieldAt(line, 2, lat) || !FieldAt(line, 3, latHemisphere) || !FieldAt(line, 4, lon)) return;
  // Lines with missing fields or an empty coordinate are dropped without touching a counter.
  if (lat.empty() || lon.empty()) return;
  FieldAt(line, 5, lonHemisphere);
  const double rawLat = ReadNumber(lat);
  const double rawLon = ReadNumber(lon);
  GgaPosition p;
  p.zero = std::fabs(rawLat) < 0.000001 && std::fabs(rawLon) < 0.000001;
  // Only 'S' and 'W' negate; an empty or unknown hemisphere leaves the value positive.
  p.latitude = NmeaToDegrees(rawLat) * (latHemisphere.substr(0, 1) == "S" ? -1.0 : 1.0);
  p.longitude = NmeaToDegrees(rawLon) * (lonHemisphere.substr(0, 1) == "W" ? -1.0 : 1.0);
  onPosition(p);
}

}  // namespace

// The hundreds are degrees and the rest is minutes: 4807.038 gives 48 + 7.038 / 60 = 48.1173. The
// value must be unsigned, since floor would move a negative one to the next lower degree; TakeLine
// applies the sign afterwards.
double NmeaToDegrees(double value) {
  const double degrees = std::floor(value / 100);
  return degrees + (value - 100 * degrees) / 60;
}

// A path without a separator gives an empty folder, which the output name builders take as no
// prefix.
std::wstring FolderOfPath(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

GgaReadCounts ReadGgaPositions(std::FILE* file, const std::function<void(const GgaPosition&)>& onPosition) {
  GgaReadCounts counts;
  // The line so far; a line that grows past the bound is only counted, its
  // bytes are not kept.
  std::string line;
  bool tooLong = false;
  bool holdsNul = false;
  const auto endLine = [&] {
    // The '\r' goes before the length test, so a line of exactly the bound passes with either line
    // end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxGgaFileLine) tooLong = true;
    if (tooLong || holdsNul)
      ++counts.skippedLines;
    else
      TakeLine(line, counts, onPosition);
    line.clear();
    tooLong = holdsNul = false;
  };
  auto block = std::make_unique<char[]>(kReadBlock);
  bool pending = false;  // bytes of an unfinished line were seen
  for (;;) {
    const std::size_t n = std::fread(block.get(), 1, kReadBlock, file);
    if (n == 0) break;
    std::string_view rest(block.get(), n);
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      const std::string_view piece = rest.substr(0, newline);
      pending = true;
      // Once a line is too long, its further pieces are ignored until endLine clears the flag, so
      // memory stays bounded even without any '\n'.
      if (!tooLong) {
        if (piece.find('\0') != std::string_view::npos) holdsNul = true;
        // One byte over the bound is kept for a '\r' of the line end.
        if (line.size() + piece.size() > kMaxGgaFileLine + 1) {
          tooLong = true;
          line.clear();
        } else {
          line.append(piece);
        }
      }
      // The unfinished piece stays in line, and the next block continues it.
      if (newline == std::string_view::npos) break;
      endLine();
      pending = false;
      rest.remove_prefix(newline + 1);
    }
  }
  // The last line may end without a line end.
  if (pending) endLine();
  return counts;
}

bool ReadGgaPositions(const std::wstring& path, const std::function<void(const GgaPosition&)>& onPosition,
                      GgaReadCounts* counts) {
  std::FILE* file = OpenRecordedFile(path);
  if (file == nullptr) return false;
  const GgaReadCounts read = ReadGgaPositions(file, onPosition);
  // The overload that takes a FILE leaves it open, so closing it falls to the caller, here.
  std::fclose(file);
  if (counts) *counts = read;
  return true;
}

std::wstring DescribeGgaReadCounts(const GgaReadCounts& counts) {
  std::wstring text;
  const auto add = [&](int n, const wchar_t* what) {
    // Zero counts add nothing, so the text is empty when no line was counted.
    if (n <= 0) return;
    if (!text.empty()) text += L"\n";
    text += std::to_wstring(n) + (n == 1 ? L" line " : L" lines ") + what;
  };
  add(counts.skippedLines, L"skipped (over 255 characters or holding a NUL byte)");
  add(counts.badChecksums, L"of GGA left out (checksum missing or wrong)");
  add(counts.noFix, L"of GGA without a fix left out");
  return text;
}
