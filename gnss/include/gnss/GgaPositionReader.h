// Reads the positions of the GGA lines of a recorded NMEA file, for the KML
// track and the CEP report. A usable line starts with "$GPGGA", "$GNGGA",
// "$BDGGA", "$GAGGA" or "$PQGGA" and has non-empty latitude (field 2) and
// longitude (field 4) fields; the hemisphere fields 3 and 5 give the signs
// (S and W negative). Lines are at most 255 characters: reading ends at the
// first longer one.
#pragma once

#include <functional>
#include <string>

struct GgaPosition {
  double latitude;      // decimal degrees, south negative
  double longitude;     // decimal degrees, west negative
  bool zero;            // both position fields read 0: the receiver had no position
};

// Calls `onPosition` for every usable line, in file order. Returns false when
// the file cannot be opened.
bool ReadGgaPositions(const std::wstring& path, const std::function<void(const GgaPosition&)>& onPosition);

// An NMEA ddmm.mmmm (or dddmm.mmmm) value in decimal degrees.
double NmeaToDegrees(double value);

// The folder part of a Windows path, without its last separator; empty when
// the path has no folder part.
std::wstring FolderOfPath(const std::wstring& path);
