// The short name the pages show for a satellite's system.
#pragma once

#include "gnss/NmeaSentenceParser.h"

// Maps a satellite entry's system number to a fixed string literal, so the caller has nothing to
// free; kOther and any number without a case read "NA".
inline const wchar_t* SatelliteSystemName(int system) {
  switch (system) {
    case NmeaSatelliteEntry::kGps: return L"GPS";
    case NmeaSatelliteEntry::kGlonass: return L"GLN";
    case NmeaSatelliteEntry::kBeidou: return L"BDS";
    case NmeaSatelliteEntry::kGalileo: return L"GAL";
    case NmeaSatelliteEntry::kQzss: return L"QZS";
    case NmeaSatelliteEntry::kNavic: return L"NAV";
    case NmeaSatelliteEntry::kSbas: return L"SBAS";
    default: return L"NA";
  }
}
