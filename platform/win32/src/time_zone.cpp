#include "win32/time_zone.h"

#include <time.h>

#include <cstring>

namespace {

void CopyName(WCHAR (&out)[32], const char* name) {
  std::size_t i = 0;
  for (; name && name[i] && i + 1 < 32; ++i) out[i] = static_cast<unsigned char>(name[i]);
  out[i] = 0;
}

}  // namespace

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (!info) return TIME_ZONE_ID_INVALID;
  std::memset(info, 0, sizeof *info);
  tzset();
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // `timezone` holds the zone's standard offset west of UTC in seconds,
  // whatever part of the year it is now.
  const long standardWest = timezone;
  info->Bias = static_cast<LONG>(standardWest / 60);
  info->StandardBias = 0;
  if (local.tm_isdst > 0)
    info->DaylightBias = static_cast<LONG>(-(local.tm_gmtoff + standardWest) / 60);
  else
    info->DaylightBias = daylight ? -60 : 0;
  CopyName(info->StandardName, tzname[0]);
  CopyName(info->DaylightName, tzname[1]);
  if (!daylight && local.tm_isdst <= 0) return TIME_ZONE_ID_UNKNOWN;
  return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
