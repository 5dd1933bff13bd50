/*
 * Gives Win32 clocks, sleeps and time conversions on top of POSIX time calls. Wall-clock functions
 * read CLOCK_REALTIME, while tick counts and the performance counter read CLOCK_MONOTONIC, so
 * setting the system clock does not make them jump. File times count 100 ns units from 1601 and
 * pass through one epoch constant on their way to and from Unix time. The only shared state is an
 * atomic tick offset, which affects GetTickCount alone.
 */
#include "win32/systime.h"

#include <time.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <thread>

#include "win32/errors.h"

namespace {

std::atomic<DWORD> g_tickOffset{0};

// In 100 ns units: 11644473600 seconds times 10000000.
constexpr long long kEpochDiff100ns = 116444736000000000LL;  // 1601-01-01 to 1970-01-01

ULONGLONG MonotonicMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000ULL + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

// Shifts the fields that tm counts differently: years from 1900 and months from 0. nanos is the
// part within the second and must be 0 to 999999999, so that the milliseconds stay below 1000.
void FromTm(const tm& t, long nanos, LPSYSTEMTIME st) {
  st->wYear = static_cast<WORD>(t.tm_year + 1900);
  st->wMonth = static_cast<WORD>(t.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st->wDay = static_cast<WORD>(t.tm_mday);
  st->wHour = static_cast<WORD>(t.tm_hour);
  st->wMinute = static_cast<WORD>(t.tm_min);
  st->wSecond = static_cast<WORD>(t.tm_sec);
  st->wMilliseconds = static_cast<WORD>(nanos / 1000000);
}

long long NowUnixNanos() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

namespace win32 {
void SetTickOffsetForTesting(DWORD offset) { g_tickOffset = offset; }
DWORD TickOffsetForTesting() { return g_tickOffset.load(); }
// Divides before adding, so anything finer than 100 ns is dropped. Unix time 0 gives
// 116444736000000000, and one second later gives 116444736010000000.
ULONGLONG UnixNanosToFileTime(long long unixNanos) {
  return static_cast<ULONGLONG>(unixNanos / 100 + kEpochDiff100ns);
}
long long FileTimeToUnixNanos(ULONGLONG fileTime) {
  return (static_cast<long long>(fileTime) - kEpochDiff100ns) * 100;
}
}  // namespace win32

// The cast keeps the low 32 bits, so the count wraps about every 49.7 days, and the unsigned
// addition wraps the same way. At 5000 ms an offset of 0xFFFFFFFF gives 4999.
DWORD GetTickCount() { return static_cast<DWORD>(MonotonicMillis()) + g_tickOffset.load(); }
ULONGLONG GetTickCount64() { return MonotonicMillis(); }

void Sleep(DWORD milliseconds) {
  // Zero gives up the rest of the time slice instead of sleeping.
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // INFINITE must be caught before the last line, which would take it as an ordinary number of
  // milliseconds and return in the end.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The alertable flag is ignored, so the wait always runs its full time and the result is 0.
DWORD SleepEx(DWORD milliseconds, BOOL) {
  Sleep(milliseconds);
  return 0;
}

void GetLocalTime(LPSYSTEMTIME st) {
  const long long ns = NowUnixNanos();
  time_t secs = static_cast<time_t>(ns / 1000000000LL);
  tm t{};
  localtime_r(&secs, &t);
  FromTm(t, static_cast<long>(ns % 1000000000LL), st);
}

void GetSystemTime(LPSYSTEMTIME st) {
  const long long ns = NowUnixNanos();
  time_t secs = static_cast<time_t>(ns / 1000000000LL);
  tm t{};
  gmtime_r(&secs, &t);
  FromTm(t, static_cast<long>(ns % 1000000000LL), st);
}

void GetSystemTimeAsFileTime(LPFILETIME ft) {
  const ULONGLONG v = win32::UnixNanosToFileTime(NowUnixNanos());
  ft->dwLowDateTime = static_cast<DWORD>(v);
  ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) return FALSE;
  const ULONGLONG v = (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  // Larger values would turn negative in the signed cast below.
  if (v > static_cast<ULONGLONG>(LLONG_MAX)) return FALSE;
  // In 100 ns units first: a time long before 1970 (a driver's date of 0,
  // 1601) does not fit in nanoseconds.
  const long long units = static_cast<long long>(v) - kEpochDiff100ns;
  long long secs = units / 10000000LL;
  long long frac = units % 10000000LL;
  // Division rounds towards zero, so a time before 1970 can leave a negative fraction; one second
  // is borrowed to make it positive. One unit before 1970 gives secs 0 and frac -1, which become
  // -1 and 9999999, that is 23:59:59.999 on 31 December 1969.
  if (frac < 0) {
    frac += 10000000LL;
    --secs;
  }
  const long rem = static_cast<long>(frac * 100);
  time_t t0 = static_cast<time_t>(secs);
  tm t{};
  if (!gmtime_r(&t0, &t)) return FALSE;
  FromTm(t, rem, st);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  // The day of the week is neither checked nor used.
  if (!st || !ft || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tm t{};
  t.tm_year = st->wYear - 1900;
  t.tm_mon = st->wMonth - 1;
  t.tm_mday = st->wDay;
  t.tm_hour = st->wHour;
  t.tm_min = st->wMinute;
  t.tm_sec = st->wSecond;
  // timegm reads the fields as UTC; mktime would apply the host's time zone.
  const long long secs = static_cast<long long>(timegm(&t));
  const ULONGLONG v = win32::UnixNanosToFileTime(secs * 1000000000LL + st->wMilliseconds * 1000000LL);
  ft->dwLowDateTime = static_cast<DWORD>(v);
  ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
  return TRUE;
}

namespace {
// The zone's offset east of UTC at the given moment, daylight saving included, in file time units.
// One hour east is 3600 seconds, or 36000000000 units.
long long LocalOffset100ns(long long unixSecs) {
  time_t t0 = static_cast<time_t>(unixSecs);
  tm t{};
  localtime_r(&t0, &t);
  return static_cast<long long>(t.tm_gmtoff) * 10000000LL;
}
}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) return FALSE;
  const long long v = static_cast<long long>((static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime);
  const long long out = v + LocalOffset100ns(win32::FileTimeToUnixNanos(static_cast<ULONGLONG>(v)) / 1000000000LL);
  local->dwLowDateTime = static_cast<DWORD>(out);
  local->dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(out) >> 32);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
  if (!ft || !local) return FALSE;
  const long long v =
      static_cast<long long>((static_cast<ULONGLONG>(local->dwHighDateTime) << 32) | local->dwLowDateTime);
  const long long out = v - LocalOffset100ns(win32::FileTimeToUnixNanos(static_cast<ULONGLONG>(v)) / 1000000000LL);
  ft->dwLowDateTime = static_cast<DWORD>(out);
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(out) >> 32);
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Counts nanoseconds, so it must stay in step with the fixed frequency of 1000000000 reported
  // below.
  count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}
