// The process's time zone in the Windows form: the bias is minutes to add to
// local time to get UTC, without daylight saving (-480 for UTC+8).
#pragma once

#include "win32/types.h"

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

// Fills `info` from the TZ setting (or the system's zone) at the moment of
// the call; the result says whether daylight saving is in force now.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
