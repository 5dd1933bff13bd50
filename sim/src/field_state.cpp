/*
 * Supplies the starting values of the module's fields and keeps its clock. ParseClockText stores
 * the set time as seconds together with the steady-clock moment of setting, and FormatClockNow
 * adds the time passed since then. The zone is stored and printed but not applied to the time.
 * timegm and gmtime_r are used as a pair, so the host's own time zone has no effect.
 */
#include "sim/field_state.h"

#include <cstdio>
#include <ctime>

namespace sim {

namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; ParseClockText tests it earlier in the same
// condition.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Leaves out unchanged when the two characters are not digits or lie past the end.
bool TwoDigits(const std::string& s, std::size_t at, int& out) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

}  // namespace

FieldState FieldState::Default() {
  FieldState s;
  s.attached = 1;
  s.dnsLines = {"+XDNS: 1,\"8.8.8.8\",\"8.8.4.4\"", "+XDNS: 2,\"2409:8088::a\",\"2409:8088::b\""};
  s.qosLines = {"+CGEQOS: 1,9,0,0,0,0", "+CGEQOS: 2,5,0,0,0,0"};
  s.authLine = "+MGAUTH: 1,0,\"\",\"\"";
  // The clock starts to run from this call. The zone counts quarter hours: +32 is eight hours.
  ParseClockText("24/03/07,09:05:03+32", s.clock);
  s.functionality = 1;
  return s;
}

bool ParseClockText(const std::string& text, ModuleClock& out) {
  // yy/MM/dd,hh:mm:ss±zz: 20 characters, the separators at fixed places.
  if (text.size() != 20 || text[2] != '/' || text[5] != '/' || text[8] != ',' || text[11] != ':' ||
      text[14] != ':' || (text[17] != '+' && text[17] != '-'))
    return false;
  int yy, month, day, hour, minute, second, zone;
  if (!TwoDigits(text, 0, yy) || !TwoDigits(text, 3, month) || !TwoDigits(text, 6, day) ||
      !TwoDigits(text, 9, hour) || !TwoDigits(text, 12, minute) || !TwoDigits(text, 15, second) ||
      !TwoDigits(text, 18, zone))
    return false;
  const int year = 2000 + yy;
  // Years run from 2000 to 2099, so 29 February passes for "24" and fails for "23". A zone of 96
  // quarters is 24 hours.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59 || zone > 96)
    return false;
  std::tm tm{};
  // tm counts years from 1900 and months from 0: "24/03" becomes 124 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  out.setSeconds = static_cast<long long>(timegm(&tm));
  out.zoneQuarters = text[17] == '-' ? -zone : zone;
  // The steady clock is used so that a change of the host's date does not move the module's time.
  out.setAt = std::chrono::steady_clock::now();
  return true;
}

std::string FormatClockNow(const ModuleClock& clock) {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clock.setAt).count();
  const std::time_t now = static_cast<std::time_t>(clock.setSeconds + elapsed);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // The sign is printed by itself, so the number must be positive: -8 is written as "-08".
  const int zone = clock.zoneQuarters < 0 ? -clock.zoneQuarters : clock.zoneQuarters;
  char text[96];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", tm.tm_year % 100, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, clock.zoneQuarters < 0 ? '-' : '+', zone);
  return text;
}

}  // namespace sim
