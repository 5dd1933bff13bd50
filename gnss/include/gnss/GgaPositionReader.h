// Reads the positions of the GGA lines of a recorded NMEA file, for the KML
// track and the CEP report. A usable line starts with "$GPGGA", "$GNGGA",
// "$BDGGA", "$GAGGA" or "$PQGGA", carries a right checksum, reports a fix
// (its fix-quality field 6 is neither empty nor 0) and has non-empty latitude
// (field 2) and longitude (field 4) fields; the hemisphere fields 3 and 5
// give the signs (S and W negative). A line over 255 characters (its line end
// not counted) or holding a NUL byte is skipped and counted; reading goes on
// after it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

struct GgaPosition {
  double latitude;      // decimal degrees, south negative
  double longitude;     // decimal degrees, west negative
  bool zero;            // both position fields read 0: the receiver had no position
};

// What a reading left out, for the message that shows its result.
struct GgaReadCounts {
  int skippedLines = 0;  // over 255 characters or holding a NUL byte
  int badChecksums = 0;  // GGA lines whose checksum is missing or wrong
  int noFix = 0;         // GGA lines whose fix quality is empty or 0
};

inline constexpr std::size_t kMaxGgaFileLine = 255;

// Calls `onPosition` for every usable line of the open file, in file order,
// and returns what was left out.
GgaReadCounts ReadGgaPositions(std::FILE* file, const std::function<void(const GgaPosition&)>& onPosition);

// The same for a file by its path; false when it cannot be opened (see
// OpenRecordedFile).
bool ReadGgaPositions(const std::wstring& path, const std::function<void(const GgaPosition&)>& onPosition,
                      GgaReadCounts* counts = nullptr);

// "<n> lines skipped (over 255 characters or holding a NUL byte)" and the
// like, one sentence a kind of line left out, each on its own line; empty
// when nothing was left out.
std::wstring DescribeGgaReadCounts(const GgaReadCounts& counts);

// An NMEA ddmm.mmmm (or dddmm.mmmm) value in decimal degrees.
double NmeaToDegrees(double value);

// The folder part of a Windows path, without its last separator; empty when
// the path has no folder part.
std::wstring FolderOfPath(const std::wstring& path);
