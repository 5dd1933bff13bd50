// Time: the 32-bit millisecond tick count (it wraps after 49.7 days, as on
// Windows), sleeps, and wall-clock times with milliseconds.
#pragma once

#include "win32/types.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

namespace win32 {
// Shifts the tick count, so that a test can place it just before the wrap or
// move it on: window and thread timers follow the tick count, so a test can
// make a long timer fall due at once.
void SetTickOffsetForTesting(DWORD offset);
DWORD TickOffsetForTesting();
// Windows file time (100 ns since 1601) from and to Unix time in nanoseconds.
ULONGLONG UnixNanosToFileTime(long long unixNanos);
long long FileTimeToUnixNanos(ULONGLONG fileTime);
}  // namespace win32
