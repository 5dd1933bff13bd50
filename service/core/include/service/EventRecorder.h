// The event recorder "Event_Recorder.txt" in the log root: one timestamped
// line per modem, device, power or scenario event of a host-logging run. It
// is open only between `InitHistoryEvent` and `CloseHistoryEvent`; outside a
// run every write is dropped. Callable from any thread.
#pragma once

#include <string>

// Opens {root}\Event_Recorder.txt anew (truncated). 0 on success and also
// when the recorder is open already (its file stays); -1 when the file
// cannot be opened or its path would exceed 259 characters.
int InitHistoryEvent(const std::wstring& root);

// Formats the text into the file and flushes it: 0, or -1 when the recorder
// is closed or the flush failed. Wide strings go in as "%ls".
int WriteHistoryEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One recorder line: the local-time prefix "%d-%d-%d\t%02d:%02d:%02d.%03d\t"
// and the formatted text, written under one hold of the recorder lock, so
// that lines of concurrent writers never mix.
void WriteHistoryLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the close banner and closes the file.
void CloseHistoryEvent();

// The local time's offset from UTC in minutes without daylight saving (480
// for UTC+8), as the recorder's "TIME ZONE" line gives it.
int LocalTimeZoneMinutes();

// The recorder's banners.
inline constexpr const char* kInitialStateBanner =
    "************************** Initial state *******************************\n";
inline constexpr const char* kInitialStateEndBanner =
    "************************************************************************\n";
inline constexpr const char* kCloseHistoryBanner =
    "*************************** CLOSE History Event ***************************\n";
